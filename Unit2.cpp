#include "Unit2.h"

#include "support/Clock.h"
#include "support/Guard.h"
#include "Unit1.h"
#include "support/Charset.h"
#include "windows/SkipTaskbar.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QWindow>

TForm2* Form2 = nullptr;

TForm2::TForm2(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    applyLayoutCharsets(this);
    // A dialog of the main window: kept above it, no taskbar entry of its
    // own, minimised and restored with it. The buttons are the layout's;
    // the window manager drops those it does not offer for a fixed size.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    move(property("layoutPosition").toPoint());
    connectGuarded(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &TForm2::focusWindowChanged);
}

TForm2::~TForm2() = default;

QString TForm2::confirmationText(int hour, int minute)
{
    // Two digits of minutes: "10:1" reads as a wrong time.
    return QStringLiteral("Vreme puštanja filma je podešeno na ") + QString::number(hour) + QLatin1Char(':')
           + (minute >= 0 && minute < 10 ? QStringLiteral("0") : QString()) + QString::number(minute)
           + QStringLiteral(" h");
}

void TForm2::FormActivate()
{
    // One reading, so 13:59:59.9 never shows as 13:00.
    const QTime now = localClock().now().time();
    satSpin->setValue(now.hour());
    minutSpin->setValue(now.minute());
}

void TForm2::Button1Click()
{
    hide();
    // Stored and armed before the message: the time counts from "OK", even
    // while nobody is there to dismiss it.
    sat = satSpin->readValue();
    minut = minutSpin->readValue();
    satSpin->setValue(sat);
    minutSpin->setValue(minut);
    {
        // A failure while arming must not lock the user out.
        auto enable = qScopeGuard([] { Form1->setEnabled(true); });
        Form1->armScheduler();
        enable.dismiss();
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), confirmationText(sat, minut),
                    QMessageBox::Ok);
    box.setObjectName(QStringLiteral("confirmationBox"));
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    Form1->setEnabled(true);
}

void TForm2::FormClose(QCloseEvent&)
{
    Button1->click();
}

void TForm2::closeEvent(QCloseEvent* event)
{
    guarded([&] { FormClose(*event); });
    // Hidden already. Accepting would also destroy the native window, and
    // its successor would open away from where this one stood.
    event->ignore();
}

void TForm2::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Qt reads it when it maps the window, which follows this event.
    if (Form1 && Form1->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(Form1->windowHandle());
    if (windowHandle())
        skipTaskbar(windowHandle());
    // Every showing is for typing a time: the hour first, ready to be
    // typed over.
    satSpin->setFocus();
    FormActivate();
    satSpin->selectAll();
}

void TForm2::focusWindowChanged(QWindow* window)
{
    // Focus coming back from another of the program's windows presets the
    // fields; coming back from another program (no focus window between)
    // or from the disabled main window does not.
    QWindow* previous = m_previousFocus;
    m_previousFocus = window;
    if (!window || window != windowHandle() || !isVisible() || !previous || previous == window)
        return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == previous && w->isEnabled()) {
            FormActivate();
            return;
        }
}
