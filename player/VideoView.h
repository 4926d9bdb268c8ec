#pragma once

#include "Inside.h"

#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <memory>

// The surface the film is drawn on: a frame buffer the player renders into
// and a widget that paints it. Black when there is nothing to show.
class VideoView : public QWidget {
    Q_OBJECT
public:
    explicit VideoView(QWidget* parent = nullptr);

    // A buffer of the widget's size in device pixels, rows aligned for fast
    // rendering. Valid until the next call or clear(); a new one holds no
    // frame.
    QImage& frameBuffer();
    const QImage& frame() const { return m_frame; }
    // The buffer holds a frame rendered at the widget's present size.
    void keep();
    bool holdsFrame() const;
    // Shows what was rendered into the buffer; newFrame when it is the
    // player's next frame, not the same one again.
    void present(bool newFrame);
    void clear();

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

    struct FreeAligned {
        void operator()(uchar* p) const { std::free(p); }
    };
    std::unique_ptr<uchar, FreeAligned> m_pixels;
    QImage m_frame;
    // The buffer holds a rendered frame; it is shown; a present not yet
    // painted; a new frame not yet painted.
    bool m_rendered = false;
    bool m_shown = false;
    bool m_fresh = false;
    bool m_newPending = false;
    int m_framesDrawn = 0;
    int m_framesDropped = 0;
};
