// The windows as a window manager (openbox) and the X server see them,
// checked from outside with xprop, xwininfo and xdotool: where they stand,
// how big they are, which is above which, where the keyboard goes. Run
// under openbox and on a bare X server, where only what needs no window
// manager is checked.

#include "support.h"

#include "player/MediaPlayer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

namespace {

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(guardMsecs))
        qWarning("%s did not finish", qPrintable(program));
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QString xprop(WId window, const QString& property)
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-notype"), QStringLiteral("-id"), QString::number(window),
                                         property});
}

QString rootProperty(const QString& property)
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-notype"), QStringLiteral("-root"), property});
}

bool hasValue(const QString& output)
{
    return !output.contains(QLatin1String("not found")) && !output.contains(QLatin1String("no such"))
           && (output.contains(QLatin1Char('=')) || output.contains(QLatin1Char('#')));
}

// The windows an xprop line names, in order.
QList<WId> windowsIn(const QString& output)
{
    QList<WId> ids;
    static const QRegularExpression hex(QStringLiteral("0x[0-9a-fA-F]+"));
    for (const auto& m : hex.globalMatch(output.mid(output.indexOf(QLatin1Char('#')) + 1)))
        ids << m.captured().toULongLong(nullptr, 16);
    return ids;
}

// The numbers after "=" in an xprop line.
QList<int> numbersIn(const QString& output)
{
    QList<int> numbers;
    for (const QString& n : output.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        numbers << n.trimmed().toInt();
    return numbers;
}

QString windowManagerName()
{
    const QList<WId> check = windowsIn(rootProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK")));
    if (check.isEmpty())
        return {};
    const QString name = xprop(check.constFirst(), QStringLiteral("_NET_WM_NAME"));
    return name.section(QLatin1Char('"'), 1, 1);
}

bool windowManagerRunning() { return hasValue(rootProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK"))); }

// The client area in root coordinates, as the X server has it.
QRect clientRect(WId window)
{
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)});
    const auto field = [&](const char* name) {
        const QRegularExpression re(QString::fromLatin1(name) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    return QRect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"));
}

// The frame the window manager put round the window; none without one.
QMargins frameOf(WId window)
{
    const QList<int> e = numbersIn(xprop(window, QStringLiteral("_NET_FRAME_EXTENTS")));
    return e.size() == 4 ? QMargins(e[0], e[2], e[1], e[3]) : QMargins();
}

QRect outerRect(WId window) { return clientRect(window).marginsAdded(frameOf(window)); }

QStringList statesOf(WId window)
{
    const QString line = xprop(window, QStringLiteral("_NET_WM_STATE"));
    QStringList states = line.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& state : states)
        state = state.trimmed();
    return states;
}

bool isHidden(WId window) { return statesOf(window).contains(QLatin1String("_NET_WM_STATE_HIDDEN")); }
bool isMapped(WId window)
{
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)})
        .contains(QLatin1String("IsViewable"));
}
WId activeWindow()
{
    const QList<WId> ids = windowsIn(rootProperty(QStringLiteral("_NET_ACTIVE_WINDOW")));
    return ids.isEmpty() ? 0 : ids.constFirst();
}
// Bottom to top.
QList<WId> stacking() { return windowsIn(rootProperty(QStringLiteral("_NET_CLIENT_LIST_STACKING"))); }

void xdotool(const QStringList& args) { run(QStringLiteral("xdotool"), args); }

} // namespace

class WindowManagerTest : public FormsFixture {
    Q_OBJECT

    bool m_wm = false;

    // On screen, framed where a window manager frames it, and active both
    // for the window manager and for the program, which learns of it only
    // when it has handled the X server's events: a user answers what the
    // program shows, never sooner.
    bool waitUntilActive(QWidget* w)
    {
        return QTest::qWaitFor([&] {
            return w->isActiveWindow() && isMapped(w->winId())
                   && (!m_wm || (!frameOf(w->winId()).isNull() && activeWindow() == w->winId()));
        }, guardMsecs);
    }
    QPoint openTimeWindow()
    {
        click(Form1->Button2);
        if (!waitUntilActive(Form2))
            return {};
        return outerRect(Form2->winId()).topLeft();
    }
    // Confirms the shown time window with OK or its close box, setting the
    // hour first (by default one the clock does not show, so the scheduler
    // stays quiet), and dismisses the message once it is on screen.
    void closeTimeWindow(bool viaCloseBox, int hour = -1)
    {
        Form2->satSpin->setValue(hour >= 0 ? hour : (fakeClock.time.time().hour() + 1) % 24);
        auto seen = onNextModal<QMessageBox>([this](QMessageBox* box) {
            if (waitUntilActive(box))
                box->button(QMessageBox::Ok)->click();
        });
        if (viaCloseBox) {
            // The window manager's own close: Alt+F4 on the focused window.
            QVERIFY(waitUntilActive(Form2));
            xdotool({QStringLiteral("key"), QStringLiteral("alt+F4")});
        } else {
            click(Form2->Button1);
        }
        QTRY_VERIFY(seen->seen && Form1->isEnabled());
        QVERIFY(!Form2->isVisible());
        if (m_wm)
            QVERIFY(waitUntilActive(Form1));
    }

private slots:
    void initTestCase()
    {
        m_wm = windowManagerRunning();
        qInfo("%s", m_wm ? "under a window manager" : "no window manager");
    }

    // The layout's outer size and place: with the frame under a window
    // manager, the bare window without one.
    void mainWindowHasTheLayoutsOuterGeometry()
    {
        const WId main = Form1->winId();
        QVERIFY(QTest::qWaitFor([&] { return isMapped(main) && (!m_wm || !frameOf(main).isNull()); }, guardMsecs));
        QTRY_COMPARE(outerRect(main), QRect(222, 113, 545, 335));
        if (m_wm) {
            const QMargins frame = frameOf(main);
            QCOMPARE(clientRect(main).size(), QSize(545, 335).shrunkBy(frame));
            // The program hears of the frame and the place some time after
            // the X server has them.
            QTRY_COMPARE(Form1->frameGeometry(), QRect(222, 113, 545, 335));
        } else {
            QCOMPARE(clientRect(main), QRect(222, 113, 545, 335));
        }
        // The client area is large enough for the controls: no scroll bars.
        QVERIFY(!Form1->clientArea->horizontalScrollBar()->isVisible());
        QVERIFY(!Form1->clientArea->verticalScrollBar()->isVisible());
    }

    // Wherever the layout's place lets the whole window fit, it stands
    // there; else (as at twice the scale on a 1280 × 800 screen) it is
    // moved just inside the screen's free area, all of it in reach.
    void mainWindowStaysOnScreen()
    {
        const WId main = Form1->winId();
        QVERIFY(QTest::qWaitFor([&] { return isMapped(main) && (!m_wm || !frameOf(main).isNull()); }, guardMsecs));
        // In the X server's pixels.
        const qreal scale = Form1->devicePixelRatioF();
        const QRect layout(QPoint(222, 113) * scale, QSize(545, 335) * scale);
        const QList<int> work = numbersIn(rootProperty(QStringLiteral("_NET_WORKAREA")));
        const QSize screenPixels = (QSizeF(Form1->screen()->geometry().size()) * scale).toSize();
        const QRect area = work.size() >= 4 ? QRect(work[0], work[1], work[2], work[3]) : QRect(QPoint(0, 0), screenPixels);
        if (area.contains(layout)) {
            QTRY_COMPARE(outerRect(main), layout);
            return;
        }
        // Off the screen at its layout place: moved in, whole.
        const auto where = [&] {
            const QRect r = outerRect(main);
            return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        };
        // Its outer size is the layout's, give or take the rounding of a
        // frame of odd pixels at this scale, once the program has fitted it
        // to the frame the window manager gave it.
        const auto inPlace = [&] {
            const QRect r = outerRect(main);
            return area.contains(r) && qAbs(r.width() - layout.width()) <= 2 && qAbs(r.height() - layout.height()) <= 2;
        };
        QTRY_VERIFY2(inPlace(), qPrintable(where()));
        // Its buttons are in reach: a click on "Pronađi film" opens the dialog.
        // Where the X server has it: Qt may not have heard of the move yet.
        const QPoint button = clientRect(main).topLeft() + Form1->Button1->mapTo(Form1, Form1->Button1->rect().center()) * scale;
        QVERIFY(area.contains(button));
        bool opened = false;
        onNextModal<QFileDialog>([&](QFileDialog* d) { opened = true; d->reject(); });
        xdotool({QStringLiteral("mousemove"), QString::number(button.x()), QString::number(button.y()), QStringLiteral("click"),
                 QStringLiteral("1")});
        QTRY_VERIFY(opened);
    }

    void timeWindowBelongsToTheMainWindow()
    {
        QVERIFY(!openTimeWindow().isNull());
        const WId time = Form2->winId();
        QCOMPARE(windowsIn(xprop(time, QStringLiteral("WM_TRANSIENT_FOR"))), QList<WId>{Form1->winId()});
        QVERIFY(xprop(time, QStringLiteral("_NET_WM_WINDOW_TYPE"))
                    .contains(QLatin1String("_NET_WM_WINDOW_TYPE_DIALOG")));
        // No taskbar entry of its own, on every showing: told so, where a
        // taskbar does not leave out a dialog transient for a window it shows.
        QVERIFY2(statesOf(time).contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")), qPrintable(statesOf(time).join(' ')));
        QVERIFY(!statesOf(Form1->winId()).contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")));
        if (m_wm) {
            // Above the main window.
            const QList<WId> order = stacking();
            QVERIFY(order.contains(Form1->winId()));
            QVERIFY(order.indexOf(time) > order.indexOf(Form1->winId()));
            QTRY_COMPARE(activeWindow(), time);
        }
        closeTimeWindow(false);
    }

    void timeWindowOpensAtItsPlaceEveryTime_data()
    {
        QTest::addColumn<bool>("viaCloseBox");
        QTest::newRow("OK") << false;
        QTest::newRow("close box") << true;
    }
    void timeWindowOpensAtItsPlaceEveryTime()
    {
        QFETCH(bool, viaCloseBox);
        if (viaCloseBox && !m_wm)
            QSKIP("the close box is the window manager's");
        for (int showing = 1; showing <= 3; ++showing) {
            const QPoint at = openTimeWindow();
            QCOMPARE(at, QPoint(804, 115));
            QTRY_COMPARE(Form2->frameGeometry().topLeft(), QPoint(804, 115));
            QVERIFY(statesOf(Form2->winId()).contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")));
            closeTimeWindow(viaCloseBox);
        }
    }

    // Minimising the time window minimises the pair; bringing the main
    // window back brings the time window with it, ready for keys.
    void minimisedTimeWindowIsNeverLost()
    {
        if (!m_wm)
            QSKIP("needs a window manager");
        if (windowManagerName().startsWith(QLatin1String("IceWM")))
            QSKIP("icewm minimises the dialog alone, and marks it only as hidden, which Qt does not read");
        QVERIFY(!openTimeWindow().isNull());
        xdotool({QStringLiteral("windowminimize"), QString::number(Form2->winId())});
        QTRY_VERIFY(isHidden(Form2->winId()));
        QTRY_VERIFY(isHidden(Form1->winId()));
        // As a taskbar does when the user picks the main window.
        xdotool({QStringLiteral("windowactivate"), QString::number(Form1->winId())});
        QTRY_VERIFY(!isHidden(Form1->winId()) && !isHidden(Form2->winId()));
        QTRY_COMPARE(activeWindow(), Form2->winId());
        QTRY_VERIFY(Form2->isActiveWindow());
        // Once the window manager's restoring animation is over.
        QTRY_COMPARE(outerRect(Form2->winId()).topLeft(), QPoint(804, 115));
        closeTimeWindow(false);
    }

    // The focus comes back to the button that opened the time window, so
    // its keys work without a Tab.
    void focusReturnsWhereItWas()
    {
        if (!m_wm)
            Form1->activateWindow();
        QVERIFY(waitUntilActive(Form1));
        Form1->Button2->setFocus();
        xdotool({QStringLiteral("key"), QStringLiteral("space")});
        QVERIFY(waitUntilActive(Form2));
        closeTimeWindow(false);
        QCOMPARE(Form1->focusWidget(), Form1->Button2);
        if (!m_wm)
            QSKIP("without a window manager nothing gives the focus back to the window");
        QCOMPARE(QApplication::focusWidget(), Form1->Button2);
        // A real key press reaches it.
        xdotool({QStringLiteral("key"), QStringLiteral("space")});
        QVERIFY(waitUntilActive(Form2));
        closeTimeWindow(false);
    }

    // When the film starts it is seen, and the player takes the keys.
    void filmStartsInFront_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("minimised") << "minimised";
        QTest::newRow("behind another program") << "behind";
        QTest::newRow("in front") << "front";
    }
    void filmStartsInFront()
    {
        QFETCH(QString, before);
        if (!m_wm && before != QLatin1String("front"))
            QSKIP("needs a window manager");
        chooseFilm(QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));
        QCOMPARE(Form1->film, QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));
        if (m_wm)
            QVERIFY(waitUntilActive(Form1));
        fakeClock.set(20, 14, 30);
        QVERIFY(!openTimeWindow().isNull());
        Form2->minutSpin->setValue(15);
        closeTimeWindow(false, 20);
        const WId main = Form1->winId();

        QProcess other;
        if (before == QLatin1String("minimised")) {
            Form1->showMinimized();
            QTRY_VERIFY(isHidden(main) && Form1->isMinimized());
        } else if (before == QLatin1String("behind")) {
            other.start(QStringLiteral("xmessage"), {QStringLiteral("-geometry"), QStringLiteral("900x600+100+50"),
                                                     QStringLiteral("Drugi program")});
            QVERIFY(other.waitForStarted(guardMsecs));
            WId otherWindow = 0;
            QVERIFY(QTest::qWaitFor([&] {
                const QList<WId> order = stacking();
                otherWindow = order.isEmpty() ? 0 : order.constLast();
                return otherWindow && otherWindow != main && activeWindow() == otherWindow && !Form1->isActiveWindow();
            }, guardMsecs));
        }

        fakeClock.set(20, 15, 0, 1);
        Form1->Timer1Timer();
        QTRY_VERIFY(Form1->plejer->isPlaying());
        if (m_wm) {
            QTRY_VERIFY(!isHidden(main));
            QTRY_COMPARE(stacking().constLast(), main);
            QTRY_COMPARE(activeWindow(), main);
        }
        QTRY_VERIFY(Form1->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), Form1->plejer);
        // The player's key, pressed as a user does.
        xdotool({QStringLiteral("key"), QStringLiteral("f")});
        QTRY_VERIFY(Form1->plejer->isFullScreenMode());
        Form1->plejer->setFullScreenMode(false);
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished(guardMsecs);
        }
    }
};

PUSTIFILM_TEST_MAIN(WindowManagerTest)
#include "tst_wm.moc"
