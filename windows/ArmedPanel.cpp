#include "ArmedPanel.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace {

constexpr int margin = 8;

const QColor textColour(0xe6, 0xe6, 0xe6);
const QColor quietColour(0xa8, 0xa8, 0xa8);
const QColor warningColour(0xff, 0xc1, 0x4d);
const QColor disabledColour(0x6e, 0x6e, 0x6e);

// Each tick sets every text again; only a change costs a layout and a paint.
void setText(QLabel* label, const QString& text)
{
    if (label->text() != text)
        label->setText(text);
}

// Dimmed in a disabled window, as the buttons beside it are.
void setColour(QWidget* w, const QColor& colour)
{
    if (w->palette().color(QPalette::Active, QPalette::WindowText) == colour)
        return;
    QPalette p = w->palette();
    p.setColor(QPalette::Active, QPalette::WindowText, colour);
    p.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledColour);
    w->setPalette(p);
}

QLabel* addLabel(QVBoxLayout* layout, const char* name, qreal points, bool bold, const QColor& colour, bool wrap)
{
    auto* label = new QLabel(layout->parentWidget());
    label->setObjectName(QLatin1String(name));
    QFont f = label->font();
    f.setPointSizeF(points);
    f.setBold(bold);
    label->setFont(f);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setWordWrap(wrap);
    label->setTextFormat(Qt::PlainText);
    setColour(label, colour);
    label->hide();
    layout->addWidget(label);
    return label;
}

} // namespace

ArmedPanel::ArmedPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("armedPanel"));
    setAccessibleName(QStringLiteral("Puštanje filma"));
    auto* layout = new QVBoxLayout(this);
    // Little above and below: with every line shown it is full.
    layout->setContentsMargins(margin, margin / 2, margin, margin / 2);
    layout->setSpacing(1);
    layout->addStretch(1);
    m_notice = addLabel(layout, "notice", 9, true, warningColour, true);
    m_film = addLabel(layout, "film", 10, true, textColour, false);
    m_filmNote = addLabel(layout, "filmNote", 9, true, warningColour, true);
    m_caption = addLabel(layout, "caption", 9, false, quietColour, false);
    m_when = addLabel(layout, "when", 14, true, textColour, false);
    m_choices = addLabel(layout, "choices", 9, false, textColour, true);
    m_countdown = addLabel(layout, "countdown", 11, false, textColour, false);
    // Opaque, so its repaint every second is its own only.
    m_countdown->setAutoFillBackground(true);
    QPalette black = m_countdown->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_countdown->setPalette(black);
    m_muted = addLabel(layout, "muted", 9, true, warningColour, true);
    m_hint = addLabel(layout, "hint", 9, false, quietColour, true);
    layout->addSpacing(1);
    m_cancel = new QPushButton(QStringLiteral("&Otkaži"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_cancel->setAutoDefault(true);
    m_cancel->setToolTip(QStringLiteral("Otkazuje zakazano puštanje"));
    m_cancel->hide();
    // The showing's choices beside it, one under the other: side by side
    // they do not fit the area.
    m_fullScreenBox = new QCheckBox(QStringLiteral("Preko &celog ekrana"), this);
    m_fullScreenBox->setObjectName(QStringLiteral("fullScreenBox"));
    m_fullScreenBox->setToolTip(QStringLiteral("Film počinje preko celog ekrana, bez trake i pokazivača"));
    m_dailyBox = new QCheckBox(QStringLiteral("&Svaki dan"), this);
    m_dailyBox->setObjectName(QStringLiteral("dailyBox"));
    m_dailyBox->setToolTip(QStringLiteral("Film se pušta u ovo vreme svakog dana, dok se ne otkaže"));
    m_loginBox = new QCheckBox(QStringLiteral("Pokreni pri &prijavi"), this);
    m_loginBox->setObjectName(QStringLiteral("loginBox"));
    m_loginBox->setToolTip(QStringLiteral("Program se pokreće pri prijavi na računar, sa ovim filmom i vremenom, "
                                          "i ako je računar bio isključen"));
    // Its text carries the set time, given with it.
    m_endBox = new QCheckBox(QStringLiteral("&Kraj u 00:00"), this);
    m_endBox->setObjectName(QStringLiteral("endBox"));
    m_endBox->setToolTip(QStringLiteral("Film počinje toliko pre ovog vremena da se na njemu završi"));
    // "Otkaži" and the choices in rows of two: one column of five does not
    // fit the area's height with every line shown.
    auto* choices = new QGridLayout;
    choices->setHorizontalSpacing(8);
    choices->setVerticalSpacing(0);
    choices->addWidget(m_cancel, 0, 0, Qt::AlignVCenter);
    choices->addWidget(m_fullScreenBox, 0, 1);
    choices->addWidget(m_dailyBox, 1, 0);
    choices->addWidget(m_loginBox, 1, 1);
    choices->addWidget(m_endBox, 2, 0);
    for (QCheckBox* box : {m_fullScreenBox, m_dailyBox, m_loginBox, m_endBox}) {
        setColour(box, textColour);
        box->hide();
        connect(box, &QCheckBox::toggled, this, [this] {
            showChoices(!m_cancel->isHidden());
            finish();
        });
    }
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addLayout(choices);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    connect(m_cancel, &QPushButton::clicked, this, &ArmedPanel::cancelClicked);
}

bool ArmedPanel::fullScreenChosen() const { return m_fullScreenBox->isChecked(); }

bool ArmedPanel::dailyChosen() const { return m_dailyBox->isChecked(); }

void ArmedPanel::setMuted(bool muted)
{
    if (muted == m_mutedNow)
        return;
    m_mutedNow = muted;
    showChoices(!m_cancel->isHidden());
    finish();
}

void ArmedPanel::showChoices(bool armed)
{
    // What the choices make of the showing, said under its time.
    QStringList chosen;
    if (fullScreenChosen())
        chosen << QStringLiteral("preko celog ekrana");
    if (dailyChosen())
        chosen << QStringLiteral("svaki dan");
    if (m_loginBox->isChecked())
        chosen << QStringLiteral("pri prijavi");
    setText(m_choices, chosen.join(QStringLiteral(", ")));
    m_choices->setVisible(armed && !chosen.isEmpty());
    setText(m_muted, QStringLiteral("Zvuk je isključen."));
    m_muted->setVisible(armed && m_mutedNow);
    m_fullScreenBox->setVisible(armed);
    m_dailyBox->setVisible(armed);
    m_loginBox->setVisible(armed);
    m_endBox->setVisible(armed);
}

void ArmedPanel::showNotArmed(const QString& film)
{
    m_shown = {};
    for (QWidget* w : {static_cast<QWidget*>(m_notice), static_cast<QWidget*>(m_caption),
                       static_cast<QWidget*>(m_when), static_cast<QWidget*>(m_countdown),
                       static_cast<QWidget*>(m_cancel)})
        w->hide();
    showChoices(false);
    if (film.isEmpty()) {
        m_film->hide();
        setText(m_hint, QStringLiteral("Izaberite film i podesite vreme puštanja."));
    } else {
        setFilmName(film, false);
        setText(m_hint, QStringLiteral("Podesite vreme puštanja."));
    }
    m_hint->show();
    finish();
}

void ArmedPanel::showArmed(const QString& film, int hour, int minute, const QDateTime& now, const QDateTime& start,
                           bool missed)
{
    present(film, hour, minute, now, start, missed, false, true);
}

void ArmedPanel::showEnding(const QString& film, int hour, int minute, const QDateTime& now, const QDateTime& start,
                            bool missed, bool lengthKnown)
{
    present(film, hour, minute, now, start, missed, true, lengthKnown);
}

void ArmedPanel::present(const QString& film, int hour, int minute, const QDateTime& now, const QDateTime& start,
                         bool missed, bool ending, bool lengthKnown)
{
    // The tick's usual case: only the countdown moved on. Its own label
    // alone is set, and repainted.
    const Shown shown{film, hour * 60 + minute, missed, now.date(), start, ending, lengthKnown};
    const qint64 msecs = start.isValid() ? std::max<qint64>(0, now.msecsTo(start)) : 0;
    // Whole seconds still to wait, rounded up: the tick lands just after a
    // whole second.
    const QString countdown = countdownText((msecs + 999) / 1000);
    if (shown == m_shown && start.isValid() && !m_countdown->isHidden()) {
        setText(m_countdown, countdown);
        return;
    }
    m_shown = shown;
    const QString at = clockText(hour, minute);
    m_endBox->setText(QStringLiteral("&Kraj u ") + at);
    setText(m_notice, QStringLiteral("Vreme %1 je propušteno.").arg(at));
    m_notice->setVisible(missed);
    setFilmName(film, film.isEmpty());
    // An ending film's start is said with the caption: a line of its own
    // does not fit beside every choice.
    setText(m_caption, ending ? QStringLiteral("Kraj filma:") : QStringLiteral("Vreme puštanja:"));
    m_caption->show();
    if (ending && !lengthKnown) {
        setText(m_caption, QStringLiteral("Čita se dužina filma; kraj:"));
        setText(m_when, at);
        m_countdown->hide();
        m_hint->hide();
    } else if (start.isValid()) {
        // The day of the minute: a film that ends on it may start the day
        // before.
        const bool nextDay = ending && QDateTime(start.date(), QTime(hour, minute)) < start;
        const qint64 days = now.date().daysTo(start.date().addDays(nextDay ? 1 : 0));
        const QString day = days <= 0 ? QStringLiteral("danas") : days == 1 ? QStringLiteral("sutra")
                                                                             : QStringLiteral("prekosutra");
        setText(m_when, day + QStringLiteral(" u ") + at);
        // To the nearest second, as a clock shows it.
        if (ending)
            setText(m_caption, QStringLiteral("Počinje u %1, kraj:").arg(start.addMSecs(500).toString(QStringLiteral("H:mm:ss"))));
        setText(m_countdown, countdown);
        m_countdown->show();
        setText(m_hint, QStringLiteral("Izaberite film pre tog vremena."));
        m_hint->setVisible(film.isEmpty());
    } else {
        setText(m_when, at);
        m_countdown->hide();
        setText(m_hint, QStringLiteral("Ovo vreme ne postoji na satu; podesite drugo."));
        m_hint->show();
    }
    m_when->show();
    m_cancel->show();
    showChoices(true);
    finish();
}

void ArmedPanel::setFilmName(const QString& film, bool warning)
{
    m_film->show();
    if (film == m_filmPath && warning == m_filmWarning)
        return;
    m_filmPath = film;
    m_filmWarning = warning;
    if (warning) {
        m_filmName.clear();
        setText(m_film, QStringLiteral("Film nije izabran!"));
        m_film->setToolTip(QString());
    } else {
        // The name, not the folder: that is what the user recognises.
        const qsizetype slash = film.lastIndexOf(QLatin1Char('/'));
        m_filmName = slash >= 0 && slash + 1 < film.size() ? film.mid(slash + 1) : film;
        m_film->setToolTip(film);
        const int room = width() - 2 * margin;
        setText(m_film, room > 0 ? m_film->fontMetrics().elidedText(m_filmName, Qt::ElideMiddle, room) : m_filmName);
    }
    m_film->setAccessibleDescription(warning ? QString() : film);
    setColour(m_film, warning ? warningColour : textColour);
}

void ArmedPanel::setFilmNote(const QString& note)
{
    if (note == m_filmNote->text() && m_filmNote->isHidden() == note.isEmpty())
        return;
    setText(m_filmNote, note);
    m_filmNote->setVisible(!note.isEmpty());
    finish();
}

void ArmedPanel::finish()
{
    // One text for a screen reader, as the labels read top to bottom; the
    // countdown, which changes every second, it reads from its own label.
    QStringList said = lines();
    if (!m_countdown->isHidden())
        said.removeOne(m_countdown->text());
    // "danas u 20:00, preko celog ekrana": the choices read with the time.
    if (const qsizetype at = m_choices->isHidden() ? -1 : said.indexOf(m_choices->text()); at > 0)
        said[at - 1] += QStringLiteral(", ") + said.takeAt(at);
    if (accessibleDescription() != said.join(QLatin1Char(' ')))
        setAccessibleDescription(said.join(QLatin1Char(' ')));
}

void ArmedPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A fixed size: its text changes every second, and so needs no new
    // layout each time.
    m_countdown->setFixedSize(std::max(0, width() - 2 * margin), m_countdown->sizeHint().height());
    if (!m_filmName.isEmpty()) {
        setText(m_film, m_film->fontMetrics().elidedText(m_filmName, Qt::ElideMiddle, width() - 2 * margin));
        finish();
    }
}

QStringList ArmedPanel::lines() const
{
    QStringList shown;
    for (const QLabel* label : std::initializer_list<const QLabel*>{m_notice, m_film, m_filmNote, m_caption, m_when,
                                                                    m_choices, m_countdown, m_muted, m_hint})
        if (!label->isHidden())
            shown << label->text();
    return shown;
}

QString ArmedPanel::clockText(int hour, int minute)
{
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString ArmedPanel::countdownText(qint64 seconds)
{
    if (seconds <= 0)
        return QStringLiteral("sada");
    // Put together piece by piece, not by arg() passes: it is made every
    // second.
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    QString text;
    text.reserve(24);
    text += QLatin1String("za ");
    if (h > 0) {
        text += QString::number(h);
        text += QLatin1String(" h ");
    }
    if (h > 0 || m > 0) {
        text += QString::number(m);
        text += QLatin1String(" min ");
    }
    text += QString::number(s);
    text += QLatin1String(" s");
    return text;
}
