#pragma once

#include "windows/Floor.h"

#include "ui_Unit1.h"

#include <QMargins>
#include <QPointer>
#include <QDateTime>
#include <QElapsedTimer>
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
    // or once a day while "Svaki dan" is on.
    void armScheduler();
    bool isArmed() const { return m_armed; }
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
    void tick();
    void onTick(const QDateTime& now);
    void scheduleNextTick(const QDateTime& now);
    int msecsToNextWakeUnseen(const QDateTime& now) const;
    void seenChanged(bool seen);
    int filterIndexOf(const QString& selected) const;
    bool isSetMinute(const QTime& time) const;
    bool isShownOn(const QDateTime& time) const;
    void startShowing();
    void prepareIfDue(const QDateTime& now);
    void fitOuterSize();
    void keepOnScreen();
    void bringToFront();
    void setUpArmedPanel();
    void updateArmedPanel();
    void noteTick(const QDateTime& now);
    void takeDroppedFilms(const QList<QUrl>& urls);
    // What the idle area warns of the chosen film, or empty text.
    QString filmNote() const;

    QStringList m_nameFilters;
    int m_filterIndex = 0;
    bool m_armed = false;
    bool m_shownBefore = false;
    bool m_fitted = false;
    QMargins m_fittedFrame;
    QSize m_fittedSize;
    QSize m_layoutOuterSize;
    QElapsedTimer m_shownAt;
    QPointer<QWidget> m_focusBeforeDisabled;
    ArmedPanel* m_armedPanel = nullptr;
    Inhibitor* m_inhibitor = nullptr;
    Sight* m_sight = nullptr;
    ClockWatch* m_clockWatch = nullptr;
    // The scheduler's last clock reading, to tell a minute gone by unseen.
    QDateTime m_lastReading;
    bool m_missed = false;
    // The local day whose showing is over, played or missed, while the time
    // stays armed for the next day.
    QDate m_shownOn;
};

extern TForm1* Form1;
