#pragma once

#include "windows/Floor.h"

#include "support/Showing.h"

#include "ui_Unit1.h"

#include <QMargins>
#include <QPointer>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QWidget>

class ArmedPanel;
class Inhibitor;
class QFileDialog;
class QTimer;
class ClockWatch;
class Sight;
class QUrl;

// The main window: the player, the film choice, the time-setting button and
// the scheduler that starts the film at the set minute.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* openDialog();
    QTimer* Timer1;
    QString film;

    void Button1Click();
    void Button2Click();
    void FormClose(QCloseEvent& action);
    void Timer1Timer();

    // Arms the scheduler for the time just stored in Form2; it fires once,
    // or once a day while "Svaki dan" is on. join: a minute gone by less
    // than the film's length ago is joined where it would be by now.
    void armScheduler(bool join = false);
    bool isArmed() const { return m_showing.isArmed(); }
    // Armed from outside the windows (the command line, the session's
    // start) as the time window arms, without its message. A local film
    // that cannot be played now is kept, and said in the area.
    // endAt: the minute is the film's end.
    void armFor(const QUrl& film, int hour, int minute, bool fullScreen, bool daily, bool join, bool endAt = false);
    // "Otkaži": the armed time is dropped; nothing plays.
    void cancelSchedule();
    // A film named outside the dialog (the command line, a drop) becomes
    // film as a choice in the dialog does; a bad one raises Error.
    void takeFilm(const QUrl& url);
    ArmedPanel* armedPanel() const { return m_armedPanel; }

    // Qt's name filters for a "description|pattern|..." list. The patterns
    // stay in the shown text; "*.*" means every file.
    static QStringList nameFiltersFor(const QString& filterList);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void onTick(const QDateTime& now);
    void scheduleNextTick(const QDateTime& now);
    void seenChanged(bool seen);
    int filterIndexOf(const QString& selected) const;
    // atMsecs into the film; zeroMsecs: the instant its start stands for
    // (milliseconds since 1970 UTC), which the clock holds it to.
    void startShowing(qint64 atMsecs, qint64 zeroMsecs);
    void joinShowing();
    void joinWithLength();
    void fitOuterSize();
    void keepOnScreen();
    void placeTimeWindow();
    void bringToFront();
    void setUpArmedPanel();
    void updateArmedPanel();
    void takeDroppedFilms(const QList<QUrl>& urls);
    // The autostart entry kept in step with the showing while its box is on.
    void keepLoginEntry();
    // For a film that is to end at the minute: its length, read from the
    // film opened out of sight while nothing else plays.
    void readFilmLength();
    void filmLengthRead(bool readable);
    // The film opened out of sight let go, unless its length is being read.
    void dropPrepared();
    // What the idle area warns of the chosen film, or empty text.
    QString filmNote() const;

    QStringList m_nameFilters;
    int m_filterIndex = 0;
    Showing m_showing;
    // The clock's last reading, for the area.
    QDateTime m_lastReading;
    // Joining a showing in progress: waiting for the film's length.
    QMetaObject::Connection m_joinLength;
    // The length of the film that is to end at the minute, as read for
    // m_lengthOf (-1: not read), and the read under way.
    qint64 m_lengthMsecs = -1;
    QString m_lengthOf;
    QMetaObject::Connection m_lengthRead;
    QTimer* m_lengthGuard = nullptr;
    // The autostart entry as this run last wrote it (empty: none), whether
    // this run wrote or found it (only then is it removed), and why it could
    // not be written.
    QByteArray m_loginEntry;
    bool m_loginOwned = false;
    QString m_loginProblem;
    bool m_shownBefore = false;
    bool m_fitted = false;
    QMargins m_fittedFrame;
    QSize m_fittedSize;
    QSize m_layoutOuterSize;
    // Framed by the window manager and seen wholly on the screen.
    bool m_placed = false;
    QPointer<QWidget> m_focusBeforeDisabled;
    ArmedPanel* m_armedPanel = nullptr;
    Inhibitor* m_inhibitor = nullptr;
    Sight* m_sight = nullptr;
    ClockWatch* m_clockWatch = nullptr;
};

extern TForm1* Form1;
