#pragma once

#include "windows/Floor.h"

#include "ui_Unit2.h"

#include <QPointer>
#include <QWidget>

class QWindow;

// The time-setting window: the hour and minute to start the film at, the
// stored schedule, and the confirmation message.
class TForm2 : public QWidget, public Ui::TForm2 {
    Q_OBJECT
public:
    explicit TForm2(QWidget* parent = nullptr);
    ~TForm2() override;

    int sat = 0;
    int minut = 0;

    void FormActivate();
    void Button1Click();
    void FormClose(QCloseEvent& action);

    // The confirmation text for a time, e.g. "... podešeno na 7:05 h".
    static QString confirmationText(int hour, int minute);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void focusWindowChanged(QWindow* window);

    QPointer<QWindow> m_previousFocus;
};

extern TForm2* Form2;
