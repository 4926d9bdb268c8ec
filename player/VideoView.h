#pragma once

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
    // rendering. Valid until the next call or clear().
    QImage& frameBuffer();
    // Shows what was rendered into the buffer.
    void present();
    void clear();

    int framesDrawn() const { return m_framesDrawn; }

signals:
    void doubleClicked();
    void frameDrawn();
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct FreeAligned {
        void operator()(uchar* p) const { std::free(p); }
    };
    std::unique_ptr<uchar, FreeAligned> m_pixels;
    QImage m_frame;
    bool m_hasFrame = false;
    bool m_fresh = false;
    int m_framesDrawn = 0;
};
