#pragma once

#include "ui_Unit1.h"

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QFileDialog;
class QTimer;
class QDateTime;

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

    // Arms the scheduler for the time just stored in Form2; it fires once.
    void armScheduler();
    bool isArmed() const { return m_armed; }

    // Qt's name filters for a "description|pattern|..." list. The patterns
    // stay in the shown text; "*.*" means every file.
    static QStringList nameFiltersFor(const QString& filterList);

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void tick();
    void scheduleNextTick();
    int filterIndexOf(const QString& selected) const;
    bool isSetMinute(const QTime& time) const;
    void prepareIfDue(const QDateTime& now);
    void fitOuterSize();
    void bringToFront();

    QStringList m_nameFilters;
    int m_filterIndex = 0;
    bool m_armed = false;
    bool m_shownBefore = false;
    bool m_fitted = false;
    QMargins m_fittedFrame;
    QSize m_fittedSize;
    QSize m_layoutOuterSize;
    QPointer<QWidget> m_focusBeforeDisabled;
};

extern TForm1* Form1;
