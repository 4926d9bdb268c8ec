#pragma once

#include "Floor.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

class Countdown;
class QCheckBox;
class QLabel;
class QPushButton;

// What the idle player area says: which film plays when, with a countdown,
// or what is left to do. It only shows what it is given; the scheduler's
// tick brings each new reading, so it needs no timer of its own.
class ArmedPanel : public QWidget {
    Q_OBJECT
public:
    explicit ArmedPanel(QWidget* parent = nullptr);

    // Nothing armed: a hint of what to do next.
    void showNotArmed(const QString& film);
    // Armed for hour:minute, as of the clock reading now; missed says the
    // last such minute went by between two ticks, shownOn the day whose
    // showing is over, so the next one is on a later day.
    void showArmed(const QString& film, int hour, int minute, const QDateTime& now, bool missed,
                   const QDate& shownOn = {});
    // The player is muted: said under the time while armed.
    void setMuted(bool muted);

    // A warning about the chosen film under its name (empty: none), kept
    // until replaced.
    void setFilmNote(const QString& note);

    QPushButton* cancelButton() const { return m_cancel; }
    // The showing's choices, beside "Otkaži"; both off unless the user
    // turns them on.
    QCheckBox* fullScreenBox() const { return m_fullScreenBox; }
    QCheckBox* dailyBox() const { return m_dailyBox; }
    bool fullScreenChosen() const;
    bool dailyChosen() const;
    // The texts shown, top to bottom.
    QStringList lines() const;

    // The first instant, at or after the minute that holds now, whose local
    // time shows hour:minute; null for a time that no clock shows.
    static QDateTime nextStart(const QDateTime& now, int hour, int minute);
    // "za 1 h 2 min 3 s", "za 2 min 3 s", "za 3 s".
    static QString countdownText(qint64 seconds);
    // Whether hour:minute came and went on the local clock after previous,
    // up to now, with no reading inside it.
    static bool minuteMissed(const QDateTime& previous, const QDateTime& now, int hour, int minute);
    static QString clockText(int hour, int minute);

signals:
    void cancelClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setFilmName(const QString& film, bool warning);
    void showChoices(bool armed);
    void finish();

    QLabel* m_notice;
    QLabel* m_film;
    QLabel* m_filmNote;
    QLabel* m_caption;
    QLabel* m_when;
    QLabel* m_choices;
    Countdown* m_countdown;
    QLabel* m_muted;
    QLabel* m_hint;
    QPushButton* m_cancel;
    QCheckBox* m_fullScreenBox;
    QCheckBox* m_dailyBox;
    bool m_mutedNow = false;
    QString m_filmPath;
    bool m_filmWarning = false;
    QString m_filmName;
    // The next start as last worked out (no date: never), from when, at
    // which offset from UTC, and for which time.
    QDate m_startDate;
    qint64 m_startMsecs = 0;
    qint64 m_startFromMsecs = 0;
    int m_startOffset = 0;
    int m_startFor = -1;
    // What the panel shows as armed, beside the countdown; empty when not.
    struct Shown {
        QString film;
        int time = -1;
        bool missed = false;
        QDate day;
        QDate shownOn;
        bool operator==(const Shown&) const = default;
    };
    Shown m_shown;
    QDate m_startAfter;
};
