// MpvCore's rendering: a frame told apart from another film's, held back
// until its colours are known, and drawn into the caller's pixels.

#include "MpvCore.h"
#include "MpvShared.h"

#include "ToneMap.h"

#include <QImage>
#include <QtConcurrent>

#include <mpv/render.h>

#include <cstring>
#include <mutex>
#include <utility>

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
    // A frame held back while its colours were asked about may come again
    // as a redraw: it is still this film's.
    if (m_startedLoad != m_lastLoad || (!fresh && !(m_colour == Colour::Plain && m_heldBack))) {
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
    if (m_colour == Colour::Unknown)
        return holdFirst(image.size());
    if (!m_held.isNull()) {
        const bool fits = m_held.size() == image.size() && m_colour == Colour::Plain;
        const QImage held = std::exchange(m_held, QImage());
        if (fits) {
            copyInto(image, held, opaque);
            m_ownPicture = true;
            // A frame that came meanwhile is taken next.
            if (nextIsNew())
                QMetaObject::invokeMethod(this, &MpvCore::frameReady, Qt::QueuedConnection);
            return Rendered::SameFrame;
        }
    }
    const bool fresh = nextIsNew();
    if (!renderInto(image))
        return Rendered::Nothing;
    m_ownPicture = true;
    if (opaque)
        makeOpaque(image);
    return fresh ? Rendered::NewFrame : Rendered::SameFrame;
}

bool MpvCore::renderInto(QImage& image)
{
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

MpvCore::Rendered MpvCore::holdFirst(const QSize& size)
{
    // Its first decoded frame: what it is is asked, and the frame taken
    // unseen meanwhile.
    if (!askColour("video-dec-params/gamma")) {
        m_colour = Colour::Plain;
        return Rendered::Nothing;
    }
    m_colour = Colour::Asked;
    m_heldBack = true;
    const bool fresh = nextIsNew();
    m_held = QImage(size, QImage::Format_RGB32);
    if (m_held.isNull() || !renderInto(m_held)) {
        m_held = QImage();
        discard(fresh);
        return Rendered::OtherFilm;
    }
    if (fresh)
        reportSwap();
    return Rendered::OtherFilm;
}

void MpvCore::copyInto(QImage& target, const QImage& source, bool opaque)
{
    const qsizetype row = qsizetype(source.width()) * 4;
    auto* to = const_cast<uchar*>(target.constBits());
    for (int y = 0; y < source.height(); ++y)
        std::memcpy(to + y * target.bytesPerLine(), source.constScanLine(y), size_t(row));
    if (opaque)
        makeOpaque(target);
}

bool MpvCore::colourSettled(bool fresh)
{
    switch (m_colour) {
    case Colour::Unknown:
        // Its first frame is decoded: held while what it is is asked.
        return true;
    case Colour::Asked:
        return false;
    case Colour::Mapping:
        // Frames from before the tone mapping.
        m_held = QImage();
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

void MpvCore::colourKnown(const QString& gamma)
{
    m_colourQuery = 0;
    const bool hdr = gamma == u"pq" || gamma == u"hlg";
    if (m_colour == Colour::Mapping) {
        if (hdr) {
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
        // The frame that waited.
        QMetaObject::invokeMethod(this, &MpvCore::frameReady, Qt::QueuedConnection);
        return;
    }
    m_colour = Colour::Mapping;
    m_toneMapSet = false;
    m_held = QImage();
    // The frame that waited was decoded before the filters; the player
    // refreshes the picture through them once they are set.
    if (nextIsNew())
        discard(true);
    // Its table may take a moment to write: off this thread.
    QtConcurrent::run([gamma]() noexcept {
        try {
            return ToneMap::filterFor(gamma, 0);
        } catch (...) {
            return "lavfi=[" + ToneMap::referenceChain() + ']';
        }
    }).then(this, [this, load = m_startedLoad](const QByteArray& toneMap) {
        if (load == m_startedLoad && m_colour == Colour::Mapping)
            setToneMap(toneMap);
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
    // The mapped picture is 16-bit RGB, which libswscale scales slowly
    // (a quarter of the frames at 1080p on a 4K screen); zimg keeps it at
    // the film's rate. SDR films keep libswscale's SIMD paths.
    char zimg[] = "yes";
    char* allow = zimg;
    mpv_set_property_async(m_handle, 0, "file-local-options/sws-allow-zimg", MPV_FORMAT_STRING, &allow);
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
