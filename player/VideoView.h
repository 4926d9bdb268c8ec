#pragma once

#include "Inside.h"

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>

// The surface the film is drawn on. A frame due on screen is rendered
// during the paint, straight into the window's own pixels where they take
// it (an opaque image the view spans the width of, as in fullscreen on
// X11); elsewhere into a buffer of the view's own, which the paint copies.
// Black when there is nothing to show.
class VideoView : public QWidget {
    Q_OBJECT
public:
    enum class Frame { None, Same, New };
    // Renders the player's frame into target (32-bit RGB, any stride);
    // opaque when the fourth byte of each pixel must be set as well.
    using Renderer = std::function<Frame(QImage& target, bool opaque)>;

    explicit VideoView(QWidget* parent = nullptr);

    void setRenderer(Renderer renderer) { m_renderer = std::move(renderer); }
    // The player's frame is due: rendered in the next paint, or now into
    // the view's own buffer when no paint is coming (the window is not on
    // screen).
    void renderOnScreen();

    // A buffer of the widget's size in device pixels, rows aligned for fast
    // rendering. Valid until the next call or clear(); a new one holds no
    // frame.
    QImage& frameBuffer();
    // One of the size the widget will have (ratio: device pixels to its own).
    QImage& frameBuffer(const QSize& pixels, qreal ratio);
    // The buffer holds a frame rendered at its size.
    void keep();
    // ...at the widget's present size.
    bool holdsFrame() const;
    // The size of the frame kept, or none.
    QSize heldSize() const { return m_rendered ? m_frame.size() : QSize(); }
    // Shows what was rendered into the buffer; newFrame when it is the
    // player's next frame, not the same one again.
    void present(bool newFrame);
    void clear();
    // A frame copied onto the window's surface needs its fourth byte set:
    // the surface has alpha.
    bool surfaceHasAlpha() const { return m_surfaceHasAlpha; }

    int framesDrawn() const { return m_framesDrawn; }
    // New frames rendered over before they were ever painted.
    int framesDropped() const { return m_framesDropped; }

signals:
    void doubleClicked();
    void frameDrawn();
    // A new frame reached the screen, or was cleared away before it could.
    void newFrameShown();
    // The size or the pixel ratio changed: the frame wants rendering again.
    void surfaceChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QSize devicePixels() const;
    std::optional<QImage> surfacePixels(const QRegion& painted) const;
    Frame renderInto(QImage& target, bool opaque);
    void shown(Frame frame);

    struct FreeAligned {
        void operator()(uchar* p) const { std::free(p); }
    };
    Renderer m_renderer;
    std::unique_ptr<uchar, FreeAligned> m_pixels;
    QImage m_frame;
    // The buffer holds a rendered frame; a frame is shown; a present not
    // yet painted; a new frame not yet painted; a frame to render in the
    // paint; the frame shown is in the window's pixels only.
    bool m_rendered = false;
    bool m_shown = false;
    bool m_fresh = false;
    bool m_newPending = false;
    bool m_renderDue = false;
    bool m_onSurface = false;
    // Known from the last paint; until then, as if it had.
    bool m_surfaceHasAlpha = true;
    int m_framesDrawn = 0;
    int m_framesDropped = 0;
};
