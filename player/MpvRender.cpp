// MpvCore's rendering: a frame told apart from another film's, held back
// until its colours are known, and drawn into the caller's pixels.

#include "MpvCore.h"
#include "MpvShared.h"

#include "ToneMap.h"

#include <QCoreApplication>
#include <QImage>
#include <QPointer>
#include <QtConcurrent>

#include <mpv/render.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace {

// The fourth byte of the renderer's pixels is undefined; shown on a surface
// with alpha, it would make them see-through.
void makeOpaque(QImage& image)
{
    auto* row = const_cast<uchar*>(image.constBits());
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y, row += image.bytesPerLine()) {
        auto* pixel = reinterpret_cast<quint32*>(row);
        for (int x = 0; x < width; ++x)
            pixel[x] |= 0xff000000u;
    }
}

} // namespace

bool MpvCore::nextIsNew()
{
    mpv_render_frame_info next{};
    mpv_render_context_get_info(m_render, {MPV_RENDER_PARAM_NEXT_FRAME_INFO, &next});
    return (next.flags & MPV_RENDER_FRAME_INFO_PRESENT) && !(next.flags & MPV_RENDER_FRAME_INFO_REDRAW);
}

bool MpvCore::skipOtherFilm()
{
    const bool fresh = nextIsNew();
    // Once the latest film has started, a new frame is its own; until then
    // the output shows what the one before left.
    if (m_ownPicture)
        return false;
    // Until the latest film has started, what comes may still be the one
    // before's; once it has, the output's picture is its first frame, held
    // there by the pause (a mapped film's: its next new frame).
    if (m_startedLoad != m_lastLoad || (!fresh && m_colour != Colour::Plain)) {
        discard(fresh);
        return true;
    }
    // None is shown before its colours are known and, for HDR, mapped.
    return !colourSettled(fresh);
}

MpvCore::Rendered MpvCore::render(QImage& image, bool opaque)
{
    if (skipOtherFilm())
        return Rendered::OtherFilm;
    const bool fresh = nextIsNew();
    if (!renderInto(image))
        return Rendered::Nothing;
    m_ownPicture = true;
    if (opaque)
        makeOpaque(image);
    return fresh ? Rendered::NewFrame : Rendered::SameFrame;
}

void MpvCore::pictureChanged(const void* params)
{
    m_picture = {};
    const auto* map = static_cast<const mpv_node*>(params);
    if (!map || map->format != MPV_FORMAT_NODE_MAP)
        return;
    for (int i = 0; i < map->u.list->num; ++i) {
        const mpv_node& value = map->u.list->values[i];
        if (value.format != MPV_FORMAT_INT64)
            continue;
        const int number = int(std::clamp<std::int64_t>(value.u.int64, 0, INT_MAX));
        const QByteArray key(map->u.list->keys[i]);
        if (key == "w")
            m_picture.width = number;
        else if (key == "h")
            m_picture.height = number;
        else if (key == "dw")
            m_picture.shownWidth = number;
        else if (key == "dh")
            m_picture.shownHeight = number;
    }
}

void MpvCore::fitScaler(int width, int height)
{
    // A mapped HDR picture has zimg for its film alone (setToneMap).
    if (m_colour == Colour::Mapping || m_colour == Colour::Mapped)
        return;
    // Fitted into the target as the renderer fits it, by its shown shape.
    // A picture not known yet is taken as enlarged: its first frame may
    // stay a while, paused.
    const Picture& p = m_picture;
    Scaling scaling = Scaling::Enlarging;
    if (p.width > 0 && p.height > 0 && p.shownWidth > 0 && p.shownHeight > 0) {
        const double fit = std::min(double(width) / p.shownWidth, double(height) / p.shownHeight);
        const double across = fit * p.shownWidth / p.width, down = fit * p.shownHeight / p.height;
        const auto same = [](double factor) { return std::abs(factor - 1) < 1e-9; };
        if (same(across) && same(down))
            scaling = Scaling::Fast;
        else if (across < 0.5 && down < 0.5)
            scaling = Scaling::Shrinking;
    }
    if (scaling == m_scaling)
        return;
    // zimg's lanczos enlarges best, and shrinks best to half; shrinking
    // further, its bilinear (widened to the step, as zimg does) is as close
    // to ffmpeg's lanczos and costs less, lanczos's taps growing with the
    // step: measured, 2027-01-02 (README).
    if ((scaling == Scaling::Shrinking) != (m_scaling == Scaling::Shrinking)) {
        char bilinear[] = "bilinear", lanczos[] = "lanczos";
        char* scaler = scaling == Scaling::Shrinking ? bilinear : lanczos;
        mpv_set_property_async(m_handle, 0, "zimg-scaler", MPV_FORMAT_STRING, &scaler);
    }
    if ((scaling == Scaling::Fast) != (m_scaling == Scaling::Fast)) {
        // Asked for without waiting: the player's core may be waiting on
        // this very render. The next frame has it.
        char yes[] = "yes", no[] = "no";
        char* allow = scaling == Scaling::Fast ? no : yes;
        mpv_set_property_async(m_handle, 0, "sws-allow-zimg", MPV_FORMAT_STRING, &allow);
    }
    m_scaling = scaling;
}

bool MpvCore::renderInto(QImage& image)
{
    fitScaler(image.width(), image.height());
    int size[2] = {image.width(), image.height()};
    size_t stride = size_t(image.bytesPerLine());
    char format[] = "bgr0";
    int block = 0;
    // Not bits(): the image may be a view of the window's own pixels.
    void* pixels = const_cast<uchar*>(image.constBits());
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SW_SIZE, size},
        {MPV_RENDER_PARAM_SW_FORMAT, format},
        {MPV_RENDER_PARAM_SW_STRIDE, &stride},
        {MPV_RENDER_PARAM_SW_POINTER, pixels},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    return mpv_render_context_render(m_render, params) >= 0;
}

void MpvCore::restarted()
{
    // The latest film has started, held at its first frame, which its
    // output now has as its picture (rendered by us or not): what it is is
    // asked, and then it is shown. A later start is a seek's.
    if (m_startedLoad != m_lastLoad || m_ownPicture || m_colour != Colour::Unknown)
        return;
    m_colour = Colour::Asked;
    if (!askColour("video-dec-params/gamma"))
        colourKnown(QString(), true);
}

void MpvCore::release() noexcept
{
    if (!m_holding || m_clockHolding)
        return;
    m_holding = false;
    int flag = m_paused ? 1 : 0;
    const QString what = QStringLiteral("Plejer ne prihvata naredbu");
    const quint64 id = queue({Pending::Property, 0, "pause", MPV_FORMAT_FLAG, what});
    if (int status = mpv_set_property_async(m_handle, id, "pause", MPV_FORMAT_FLAG, &flag); status < 0) {
        m_pending.remove(id);
        // Said once out of the paint this may be called from.
        QMetaObject::invokeMethod(this, [this, message = QStringLiteral("%1: %2").arg(what, reasonText(status))] {
            emit failed(message);
        }, Qt::QueuedConnection);
        return;
    }
    ++m_setsPending["pause"];
}

bool MpvCore::colourSettled(bool fresh)
{
    switch (m_colour) {
    case Colour::Unknown:
    case Colour::Asked:
        discard(fresh);
        return false;
    case Colour::Mapping:
        // Frames from before the tone mapping.
        discard(fresh);
        askMapped();
        return false;
    case Colour::Plain:
    case Colour::Mapped:
        break;
    }
    return true;
}

bool MpvCore::askColour(const char* property)
{
    m_colourQuery = ++m_lastReply;
    return mpv_get_property_async(m_handle, m_colourQuery, property, MPV_FORMAT_STRING) >= 0;
}

void MpvCore::askMapped()
{
    // Once the filters are set and no answer is awaited: the output takes
    // the new picture once the player has set itself up for it, and has
    // dropped what it held from before.
    if (m_colour == Colour::Mapping && m_toneMapSet && m_colourQuery == 0 && !askColour("video-out-params/gamma"))
        m_colourQuery = 0;
}

void MpvCore::colourKnown(const QString& gamma, bool known)
{
    m_colourQuery = 0;
    const bool hdr = gamma == u"pq" || gamma == u"hlg";
    if (m_colour == Colour::Mapping) {
        // An output not set up yet (a busy machine's) has no answer: that
        // is not yet the new picture either.
        if (hdr || !known) {
            // Not yet: again shortly, or with the next frame.
            QTimer::singleShot(50, this, [this, load = m_startedLoad] {
                if (load == m_startedLoad)
                    askMapped();
            });
            return;
        }
        m_colour = Colour::Mapped;
        // A frame handed over before the output was set up again can still
        // be waiting: the next one is the first of the new picture.
        if (nextIsNew())
            discard(true);
        return;
    }
    if (!hdr) {
        m_colour = Colour::Plain;
        // Without a picture it has nothing to wait for; else its first
        // frame, waiting in the output.
        if (!known)
            release();
        else
            QMetaObject::invokeMethod(this, &MpvCore::frameReady, Qt::QueuedConnection);
        return;
    }
    m_colour = Colour::Mapping;
    m_toneMapSet = false;
    // Its frames from before the filters are not shown: it goes on while
    // they are set.
    if (nextIsNew())
        discard(true);
    release();
    // Its table may take a moment to write: off this thread, answered on
    // the application, which outlives the player (it may have gone by then).
    QtConcurrent::run([gamma]() noexcept {
        try {
            return ToneMap::filterFor(gamma, 0);
        } catch (...) {
            return "lavfi=[" + ToneMap::referenceChain() + ']';
        }
    }).then(qApp, [self = QPointer<MpvCore>(this), load = m_startedLoad](const QByteArray& toneMap) {
        if (self && load == self->m_startedLoad && self->m_colour == Colour::Mapping)
            self->setToneMap(toneMap);
    });
}

void MpvCore::setToneMap(QByteArray filters)
{
    QByteArray turn;
    {
        const std::lock_guard held(m_turns->lock);
        turn = m_turns->byLoad.value(m_startedLoad);
    }
    if (!turn.isEmpty())
        filters += ',' + turn;
    // The mapped picture is planar RGB (it was 16-bit), which libswscale scales slowly
    // (a quarter of the frames at 1080p on a 4K screen); zimg keeps it at
    // the film's rate. SDR films keep libswscale's SIMD paths.
    char zimg[] = "yes";
    char* allow = zimg;
    mpv_set_property_async(m_handle, 0, "file-local-options/sws-allow-zimg", MPV_FORMAT_STRING, &allow);
    // With its threads: the one of SDR films' scaling is too few for it.
    char threads[] = "auto";
    char* count = threads;
    mpv_set_property_async(m_handle, 0, "file-local-options/zimg-threads", MPV_FORMAT_STRING, &count);
    char* text = filters.data();
    const quint64 id = queue({Pending::ToneMap, m_startedLoad, {}, 0, {}});
    if (mpv_set_property_async(m_handle, id, "file-local-options/vf", MPV_FORMAT_STRING, &text) < 0) {
        m_pending.remove(id);
        // Shown as it comes, rather than not at all.
        m_colour = Colour::Plain;
        QMetaObject::invokeMethod(this, &MpvCore::frameReady, Qt::QueuedConnection);
    }
}

void MpvCore::discard() { discard(nextIsNew()); }

void MpvCore::discard(bool fresh)
{
    // Taken and dropped, so the player goes on without waiting for it.
    int skip = 1, block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_render(m_render, params) >= 0 && fresh)
        reportSwap();
}

void MpvCore::reportSwap() noexcept { mpv_render_context_report_swap(m_render); }
