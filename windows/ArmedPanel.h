#pragma once

#include "Floor.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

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
    // Armed for hour:minute, as of the clock reading now: it starts at
    // start (null: no clock shows that time); missed says the last such
    // minute went by unseen.
    void showArmed(const QString& film, int hour, int minute, const QDateTime& now, const QDateTime& start,
                   bool missed);
    // The film ends at the set minute: start is when it begins, null with
    // lengthKnown false while its length is still being read.
    void showEnding(const QString& film, int hour, int minute, const QDateTime& now, const QDateTime& start,
                    bool missed, bool lengthKnown);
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
    // The showing written for the session's start, so it survives a
    // restart; off unless the user turns it on.
    QCheckBox* loginBox() const { return m_loginBox; }
    // The set minute is the film's end; off unless the user turns it on.
    QCheckBox* endBox() const { return m_endBox; }
    bool fullScreenChosen() const;
    bool dailyChosen() const;
    // The texts shown, top to bottom.
    QStringList lines() const;

    // "za 1 h 2 min 3 s", "za 2 min 3 s", "za 3 s".
    static QString countdownText(qint64 seconds);
    static QString clockText(int hour, int minute);

signals:
    void cancelClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void present(const QString& film, int hour, int minute, const QDateTime& now, const QDateTime& start,
                 bool missed, bool ending, bool lengthKnown);
    void setFilmName(const QString& film, bool warning);
    void showChoices(bool armed);
    void finish();

    QLabel* m_notice;
    QLabel* m_film;
    QLabel* m_filmNote;
    QLabel* m_caption;
    QLabel* m_when;
    QLabel* m_choices;
    QLabel* m_countdown;
    QLabel* m_muted;
    QLabel* m_hint;
    QPushButton* m_cancel;
    QCheckBox* m_fullScreenBox;
    QCheckBox* m_dailyBox;
    QCheckBox* m_loginBox;
    QCheckBox* m_endBox;
    bool m_mutedNow = false;
    QString m_filmPath;
    bool m_filmWarning = false;
    QString m_filmName;
    // What the panel shows as armed, beside the countdown; empty when not.
    struct Shown {
        QString film;
        int time = -1;
        bool missed = false;
        QDate day;
        QDateTime start;
        bool ending = false;
        bool lengthKnown = true;
        bool operator==(const Shown&) const = default;
    };
    Shown m_shown;
};
