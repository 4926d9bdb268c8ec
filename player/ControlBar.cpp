#include "ControlBar.h"

#include "Icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A button's picture and the name a screen reader and its tooltip give it.
void setLook(QToolButton* b, Icons::Kind icon, const QString& name)
{
    // The enabled look's colour, whatever the button's state now: Qt greys
    // the icon itself while the button is disabled, and a look changed
    // then would stay grey after.
    b->setIcon(Icons::icon(icon, b->palette().color(QPalette::Active, QPalette::ButtonText)));
    b->setAccessibleName(name);
    b->setToolTip(name);
}

QToolButton* toolButton(QWidget* parent, Icons::Kind icon, const QString& name)
{
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::TabFocus);
    setLook(b, icon, name);
    return b;
}

// A click on a slider puts its handle under the pointer, as in every
// player, rather than moving it a page towards it; dragging goes on from
// there.
class ClickToPointStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton | Qt::MiddleButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// How often a dragged handle seeks: often enough for the picture to follow
// it, seldom enough not to queue seeks faster than the player does them.
constexpr int dragSeekMsecs = 100;

} // namespace

QString ControlBar::clockText(double seconds)
{
    const qint64 s = std::isfinite(seconds) && seconds > 0 ? qint64(seconds) : 0;
    if (s >= 3600)
        return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

ControlBar::ControlBar(QWidget* parent) : QWidget(parent)
{
    m_play = toolButton(this, Icons::Kind::Play, QStringLiteral("Pusti"));
    m_stop = toolButton(this, Icons::Kind::Stop, QStringLiteral("Zaustavi"));
    m_mute = toolButton(this, Icons::Kind::Volume, QStringLiteral("Isključi zvuk"));
    m_fullScreen = toolButton(this, Icons::Kind::FullScreen, QStringLiteral("Ceo ekran"));
    m_tracks = toolButton(this, Icons::Kind::Tracks, QStringLiteral("Zvuk i titl"));
    m_tracks->setPopupMode(QToolButton::InstantPopup);
    // Named for whoever looks for them in the widget tree.
    for (auto [control, name] : {std::pair<QWidget*, const char*>{m_play, "play"}, {m_stop, "stop"}, {m_mute, "mute"},
                                 {m_fullScreen, "fullScreen"}, {m_tracks, "tracks"}})
        control->setObjectName(QString::fromLatin1(name));
    m_tracks->setEnabled(false);

    m_seek = new QSlider(Qt::Horizontal, this);
    m_seek->setObjectName(QStringLiteral("seek"));
    m_seek->setAccessibleName(QStringLiteral("Položaj u filmu"));
    m_seek->setRange(0, 0);
    m_seek->setFocusPolicy(Qt::TabFocus);

    m_time = new QLabel(this);
    m_time->setObjectName(QStringLiteral("time"));
    // Its name is its text, so a screen reader reads the time; what the
    // time is, it says as the description.
    m_time->setAccessibleDescription(QStringLiteral("Proteklo i ukupno vreme"));
    m_time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setObjectName(QStringLiteral("volume"));
    m_volume->setAccessibleName(QStringLiteral("Jačina zvuka"));
    m_volume->setRange(0, 100);
    m_volume->setFocusPolicy(Qt::TabFocus);

    auto* clickToPoint = new ClickToPointStyle;
    clickToPoint->setParent(this);
    m_seek->setStyle(clickToPoint);
    m_volume->setStyle(clickToPoint);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(4, 0, 4, 0);
    top->addWidget(m_seek, 1);
    top->addWidget(m_time);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    bottom->addWidget(m_play);
    bottom->addWidget(m_stop);
    bottom->addStretch(1);
    bottom->addWidget(m_tracks);
    bottom->addWidget(m_mute);
    bottom->addWidget(m_volume, 2);
    bottom->addWidget(m_fullScreen);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 2, 0, 0);
    rows->setSpacing(0);
    rows->addLayout(top);
    rows->addLayout(bottom);

    connect(m_play, &QToolButton::clicked, this, &ControlBar::playPauseClicked);
    connect(m_stop, &QToolButton::clicked, this, &ControlBar::stopClicked);
    connect(m_mute, &QToolButton::clicked, this, &ControlBar::muteClicked);
    connect(m_fullScreen, &QToolButton::clicked, this, &ControlBar::fullScreenClicked);
    connect(m_volume, &QSlider::valueChanged, this, &ControlBar::volumeRequested);
    // The seek slider counts seconds. The time shown follows the handle
    // while it is held; dragging seeks as it goes, spaced out, and where
    // it is let go; clicks and keys seek at once.
    m_dragSeek.setSingleShot(true);
    m_dragSeek.setInterval(dragSeekMsecs);
    connect(&m_dragSeek, &QTimer::timeout, this, &ControlBar::dragSeekDue);
    connect(m_seek, &QSlider::sliderPressed, this, &ControlBar::showTime);
    connect(m_seek, &QSlider::sliderMoved, this, &ControlBar::dragged);
    connect(m_seek, &QSlider::sliderReleased, this, [this] {
        m_dragSeek.stop();
        m_dragSeekPending = false;
        emit seekRequested(m_seek->value());
        showTime();
    });
    connect(m_seek, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && action != QAbstractSlider::SliderNoAction)
            emit seekRequested(m_seek->sliderPosition());
    });
    showTime();
}

void ControlBar::dragged()
{
    showTime();
    if (m_dragSeek.isActive()) {
        m_dragSeekPending = true;
        return;
    }
    emit seekRequested(m_seek->sliderPosition());
    m_dragSeek.start();
}

void ControlBar::dragSeekDue()
{
    if (!m_dragSeekPending || !m_seek->isSliderDown())
        return;
    m_dragSeekPending = false;
    emit seekRequested(m_seek->sliderPosition());
    m_dragSeek.start();
}

void ControlBar::setPlaying(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    setLook(m_play, playing ? Icons::Kind::Pause : Icons::Kind::Play, playing ? QStringLiteral("Pauza") : QStringLiteral("Pusti"));
}

void ControlBar::setPosition(double seconds)
{
    m_position = seconds;
    if (!m_seek->isSliderDown()) {
        const QSignalBlocker block(m_seek);
        m_seek->setValue(int(seconds));
    }
    showTime();
}

void ControlBar::setDuration(double seconds)
{
    m_duration = seconds;
    const QSignalBlocker block(m_seek);
    m_seek->setRange(0, std::isfinite(seconds) && seconds > 0 ? int(seconds) : 0);
    showTime();
}

void ControlBar::setVolume(int volume)
{
    const QSignalBlocker block(m_volume);
    m_volume->setValue(volume);
}

int ControlBar::volume() const { return m_volume->value(); }

void ControlBar::setMuted(bool muted)
{
    setLook(m_mute, muted ? Icons::Kind::Muted : Icons::Kind::Volume, muted ? QStringLiteral("Uključi zvuk") : QStringLiteral("Isključi zvuk"));
}

void ControlBar::setFullScreen(bool on)
{
    setLook(m_fullScreen, on ? Icons::Kind::LeaveFullScreen : Icons::Kind::FullScreen,
            on ? QStringLiteral("Izađi iz celog ekrana") : QStringLiteral("Ceo ekran"));
}

void ControlBar::setTracksMenu(QMenu* menu) { m_tracks->setMenu(menu); }

void ControlBar::setTracksAvailable(bool available) { m_tracks->setEnabled(available); }

void ControlBar::showTime()
{
    // While the handle is held it shows where the film will go on from.
    const double elapsed = m_seek->isSliderDown() ? m_seek->sliderPosition() : m_position;
    const QString text = clockText(elapsed) + QStringLiteral(" / ") + clockText(m_duration);
    if (text != m_time->text())
        m_time->setText(text);
}
