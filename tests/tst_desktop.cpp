// What a screen reader and a keyboard user get: names and roles of every
// control, and the whole program driven by keys alone.

#include "support.h"

#include "player/ControlBar.h"
#include "player/MediaPlayer.h"
#include "player/MpvCore.h"
#include "player/VideoView.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

namespace {

// Holds copies of the name and role, so a list of these keeps what was read at the time of the
// walk. The object pointer is not owned and can be null, since an accessible element need not have
// a QObject behind it; searches must check it before use.
struct Node {
    QString name;
    QAccessible::Role role;
    QObject* object;
};

// Goes depth first and records a parent before its children, so a search from the front meets the
// outer element first. A null child is skipped with whatever would be below it. The root is at
// depth 0, so elements down to depth 30 are recorded and deeper ones dropped, which also ends the
// walk if a tree ever leads back into itself.
void walk(QAccessibleInterface* node, QList<Node>& out, int depth = 0)
{
    if (!node || depth > 30)
        return;
    out << Node{node->text(QAccessible::Name), node->role(), node->object()};
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), out, depth + 1);
}

// The result is a snapshot: a name that changes afterwards is not seen, so call this once the
// window is in the state to be checked. A window without an accessible interface gives an empty
// list, and the lookups below then fail instead of crashing.
QList<Node> treeOf(QWidget* window)
{
    QList<Node> nodes;
    walk(QAccessible::queryAccessibleInterface(window), nodes);
    return nodes;
}

} // namespace

class DesktopTest : public FormsFixture {
    Q_OBJECT

    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Keys go to whichever widget holds the focus, not to one named by the test, so a test
        // that uses this also proves the focus is where a keyboard user needs it. A failed check
        // here returns from this helper only; the calling test goes on.
        QWidget* target = QApplication::focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, k, mods);
    }
    // The focus is checked before each Tab, so a widget that already has it gets no key. Thirty
    // steps bound the search, and the comparison at the end reports a widget that Tab never
    // reaches.
    void tabTo(QWidget* w)
    {
        for (int i = 0; i < 30 && QApplication::focusWidget() != w; ++i)
            key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w);
    }

private slots:
    void everyControlHasANameAndARole_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::newRow("film button") << "main" << "Button1" << "Pronađi film" << int(QAccessible::Button);
        QTest::newRow("time button") << "main" << "Button2" << "Podesi vreme puštanja" << int(QAccessible::Button);
        QTest::newRow("player") << "main" << "plejer" << "Plejer" << -1;
        QTest::newRow("hour field") << "time" << "satSpin" << "sati" << int(QAccessible::SpinBox);
        QTest::newRow("minute field") << "time" << "minutSpin" << "minuti" << int(QAccessible::SpinBox);
        QTest::newRow("hour label") << "time" << "Label1" << "sati" << int(QAccessible::StaticText);
        QTest::newRow("minute label") << "time" << "Label2" << "minuti" << int(QAccessible::StaticText);
        QTest::newRow("OK") << "time" << "Button1" << "OK" << int(QAccessible::Button);
    }
    void everyControlHasANameAndARole()
    {
        QFETCH(QString, window);
        QFETCH(QString, object);
        QFETCH(QString, name);
        QFETCH(int, role);
        QWidget* top = window == QLatin1String("main") ? static_cast<QWidget*>(Form1) : Form2;
        if (top == Form2)
            click(Form1->Button2);
        const QList<Node> nodes = treeOf(top);
        const auto it = std::find_if(nodes.begin(), nodes.end(), [&](const Node& n) { return n.object && n.object->objectName() == object; });
        QVERIFY2(it != nodes.end(), qPrintable(object));
        QCOMPARE(it->name, name);
        if (role >= 0)
            QCOMPARE(int(it->role), role);
        // Nothing a user can operate is left without a name.
        for (const Node& n : nodes)
            if (n.role == QAccessible::Button || n.role == QAccessible::PushButton || n.role == QAccessible::Slider
                || n.role == QAccessible::SpinBox || n.role == QAccessible::EditableText)
                QVERIFY2(!n.name.isEmpty(), n.object ? n.object->metaObject()->className() : "?");
        if (top == Form2) {
            // Not the clock's hour, so nothing is due behind the message.
            Form2->satSpin->setValue(3);
            dismissNextMessage();
            click(Form2->Button1);
        }
    }

    void playerBarNamesAndRoles()
    {
        ControlBar* bar = playerPart<ControlBar>(Form1->plejer);
        const QList<Node> nodes = treeOf(Form1);
        const auto roleOf = [&](QObject* o) {
            for (const Node& n : nodes)
                if (n.object == o)
                    return std::pair{n.name, n.role};
            return std::pair{QString(), QAccessible::NoRole};
        };
        QCOMPARE(roleOf(barPart<QToolButton>(bar, "play")), std::pair(QStringLiteral("Pusti"), QAccessible::Button));
        QCOMPARE(roleOf(barPart<QToolButton>(bar, "stop")), std::pair(QStringLiteral("Zaustavi"), QAccessible::Button));
        QCOMPARE(roleOf(barPart<QToolButton>(bar, "mute")), std::pair(QStringLiteral("Isključi zvuk"), QAccessible::Button));
        QCOMPARE(roleOf(barPart<QToolButton>(bar, "fullScreen")), std::pair(QStringLiteral("Ceo ekran"), QAccessible::Button));
        QCOMPARE(roleOf(barPart<QSlider>(bar, "seek")), std::pair(QStringLiteral("Položaj u filmu"), QAccessible::Slider));
        QCOMPARE(roleOf(barPart<QSlider>(bar, "volume")), std::pair(QStringLiteral("Jačina zvuka"), QAccessible::Slider));
        QCOMPARE(roleOf(barPart<QLabel>(bar, "time")).first, QStringLiteral("0:00 / 0:00"));
    }

    // A screen reader reads the time itself, as it goes, and where it
    // stands on screen (at twice the scale too, tst_desktop_2x).
    void theTimeIsReadAsItGoes()
    {
        QLabel* time = barPart<QLabel>(playerPart<ControlBar>(Form1->plejer), "time");
        Form1->plejer->setURL(QStringLiteral(TEST_MEDIA_DIR "/long.avi"));
        QTRY_VERIFY(Form1->plejer->position() >= 2);
        QAccessibleInterface* label = QAccessible::queryAccessibleInterface(time);
        QVERIFY(label);
        QTRY_COMPARE(label->text(QAccessible::Name), time->text());
        QVERIFY2(label->text(QAccessible::Name).endsWith(QStringLiteral(" / 0:40")), qPrintable(label->text(QAccessible::Name)));
        QVERIFY(!label->text(QAccessible::Name).startsWith(QStringLiteral("0:00")));
        QCOMPARE(label->text(QAccessible::Description), QStringLiteral("Proteklo i ukupno vreme"));
        QCOMPARE(label->role(), QAccessible::StaticText);
        // Where it is, in the screen's own pixels, as a reader draws it.
        const QRect shown(time->mapToGlobal(QPoint(0, 0)), time->size());
        QCOMPARE(label->rect(), shown);
        const qreal scale = time->devicePixelRatioF();
        QVERIFY(QRect(QPoint(0, 0), time->screen()->geometry().size() * scale).contains(QRect(shown.topLeft() * scale, shown.size() * scale)));
    }

    // The player's keys work wherever the focus is in the main window, but
    // for a text field, and Space on a focused button presses the button.
    void windowWideKeys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("effect");
        const QStringList everywhere{"player", "film button", "seek slider", "volume slider", "play button"};
        for (const QString& focus : everywhere) {
            const auto row = [&](const char* what, Qt::Key key, const char* effect) {
                QTest::addRow("%s on the %s", what, qPrintable(focus)) << focus << int(key) << QString::fromLatin1(effect);
            };
            row("F", Qt::Key_F, "fullscreen");
            row("M", Qt::Key_M, "mute");
            row("Right", Qt::Key_Right, "+5 s");
            row("Left", Qt::Key_Left, "-5 s");
            row("Up", Qt::Key_Up, "+5 volume");
            row("Down", Qt::Key_Down, "-5 volume");
        }
        QTest::newRow("Space on the player") << "player" << int(Qt::Key_Space) << "play";
        QTest::newRow("Space on the seek slider") << "seek slider" << int(Qt::Key_Space) << "play";
        QTest::newRow("Space on the film button") << "film button" << int(Qt::Key_Space) << "button";
        QTest::newRow("Space on the play button") << "play button" << int(Qt::Key_Space) << "button";
        QTest::newRow("F in a text field") << "text field" << int(Qt::Key_F) << "typed";
        QTest::newRow("Left in a text field") << "text field" << int(Qt::Key_Left) << "typed";
        QTest::newRow("Space in a text field") << "text field" << int(Qt::Key_Space) << "typed";
    }
    void windowWideKeys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(QString, effect);
        MediaPlayer* player = Form1->plejer;
        ControlBar* bar = playerPart<ControlBar>(player);
        Form1->activateWindow();
        QTRY_VERIFY(Form1->isActiveWindow());
        player->setURL(QStringLiteral(TEST_MEDIA_DIR "/long.avi"));
        QTRY_VERIFY(player->isPlaying() && player->duration() > 30);
        // Paused at 20 s, so every step is seen whole.
        click(barPart<QToolButton>(bar, "play"));
        QTRY_VERIFY(!player->isPlaying());
        click(barPart<QSlider>(bar, "seek"));
        barPart<QSlider>(bar, "seek")->setValue(20);
        QTRY_COMPARE(qRound(player->position()), 20);
        player->settings().setVolume(50);

        QLineEdit field(Form1->clientContents);
        QWidget* target = player;
        if (focus == QLatin1String("film button"))
            target = Form1->Button1;
        else if (focus == QLatin1String("seek slider"))
            target = barPart<QSlider>(bar, "seek");
        else if (focus == QLatin1String("volume slider"))
            target = barPart<QSlider>(bar, "volume");
        else if (focus == QLatin1String("play button"))
            target = barPart<QToolButton>(bar, "play");
        else if (focus == QLatin1String("text field")) {
            field.show();
            target = &field;
        }
        if (target == player) {
            // A click on the picture gives the player the focus.
            QTest::mouseClick(playerPart<VideoView>(player), Qt::LeftButton);
        } else if (target != &field) {
            // The buttons and the bar take the focus by Tab only.
            target->setFocus();
            tabTo(target);
        } else {
            field.setFocus();
        }
        QCOMPARE(QApplication::focusWidget(), target);

        bool dialogOpened = false;
        if (effect == QLatin1String("button") && target == Form1->Button1)
            onNextModal<QFileDialog>([&](QFileDialog* d) { dialogOpened = true; d->reject(); });
        QTest::keyClick(target, Qt::Key(key));
        if (effect == QLatin1String("fullscreen")) {
            QVERIFY(player->isFullScreenMode());
            player->setFullScreenMode(false);
        } else if (effect == QLatin1String("mute")) {
            QTRY_COMPARE(barPart<QToolButton>(bar, "mute")->accessibleName(), QStringLiteral("Uključi zvuk"));
        } else if (effect == QLatin1String("+5 s") || effect == QLatin1String("-5 s")) {
            QTRY_COMPARE(qRound(player->position()), effect.startsWith(QLatin1Char('+')) ? 25 : 15);
        } else if (effect.endsWith(QLatin1String("volume"))) {
            const int expected = effect.startsWith(QLatin1Char('+')) ? 55 : 45;
            QCOMPARE(player->settings().volume(), expected);
            QCOMPARE(barPart<QSlider>(bar, "volume")->value(), expected);
        } else if (effect == QLatin1String("play")) {
            QTRY_VERIFY(player->isPlaying());
        } else if (effect == QLatin1String("button")) {
            // The button pressed: the dialog opened, or the film plays again
            // by its own play button.
            if (target == Form1->Button1)
                QTRY_VERIFY(dialogOpened);
            else
                QTRY_VERIFY(player->isPlaying());
        } else {
            // A key the player took would have acted as it came: fullscreen
            // and the pause at once, a seek by the player's next report.
            QVERIFY(!player->isFullScreenMode());
            QVERIFY(!player->isPlaying());
            QCOMPARE(field.text().isEmpty(), key != Qt::Key_F && key != Qt::Key_Space);
            // Played again, its first report of the position is from where
            // it stood, not from a seek the key asked for.
            QSignalSpy positions(playerPart<MpvCore>(player), &MpvCore::positionChanged);
            click(barPart<QToolButton>(bar, "play"));
            QTRY_VERIFY(!positions.isEmpty());
            QVERIFY2(positions.constFirst().value(0).toDouble() > 19.5, qPrintable(positions.constFirst().value(0).toString()));
        }
        // Nothing else changed (a use of the film button sets 100).
        if (!effect.endsWith(QLatin1String("volume")) && effect != QLatin1String("button"))
            QCOMPARE(player->settings().volume(), 50);
        if (effect != QLatin1String("fullscreen"))
            QVERIFY(!player->isFullScreenMode());
    }

    // A click on a button, as on "Pronađi film" while a film plays, leaves
    // the focus with the player, and its keys go on working.
    void aClickLeavesTheFocusWithThePlayer_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Pronađi film") << "Button1";
        QTest::newRow("the play button") << "play";
        QTest::newRow("the seek slider") << "seek";
    }
    void aClickLeavesTheFocusWithThePlayer()
    {
        QFETCH(QString, button);
        MediaPlayer* player = Form1->plejer;
        Form1->activateWindow();
        QTRY_VERIFY(Form1->isActiveWindow());
        player->setURL(QStringLiteral(TEST_MEDIA_DIR "/long.avi"));
        QTRY_VERIFY(player->isPlaying());
        QTest::mouseClick(playerPart<VideoView>(player), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), player);
        if (button == QLatin1String("Button1")) {
            answerFileDialog({});
            click(Form1->Button1);
        } else if (button == QLatin1String("play")) {
            click(barPart<QToolButton>(playerPart<ControlBar>(player), "play"));
            QTRY_VERIFY(!player->isPlaying());
        } else {
            click(barPart<QSlider>(playerPart<ControlBar>(player), "seek"));
        }
        QTRY_COMPARE(QApplication::focusWidget(), player);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F);
        QVERIFY(player->isFullScreenMode());
        player->setFullScreenMode(false);
        const bool playing = player->isPlaying();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_COMPARE(player->isPlaying(), !playing);
    }

    // Keys alone: choose the film, set the time, confirm, and play.
    void theWholeProgramByKeyboard()
    {
        Form1->activateWindow();
        QTRY_VERIFY(Form1->isActiveWindow());
        Form1->plejer->setFocus();

        tabTo(Form1->Button1);
        onNextModal<QFileDialog>([](QFileDialog* d) {
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setFocus();
            name->selectAll();
            // At a typist's pace, so the completion list keeps up.
            QTest::keyClicks(name, QStringLiteral(TEST_MEDIA_DIR "/clip.avi"), Qt::NoModifier, 5);
            // Enter, where the keyboard's keys go (the completion list,
            // when it shows), opens the typed name. The list shows or not as
            // the last key left it, had the folder been read by then: it is
            // never opened later.
            QWidget* keys = QApplication::activePopupWidget() ? QApplication::activePopupWidget() : name;
            QTest::keyClick(keys, Qt::Key_Return);
            QVERIFY(!d->isVisible());
        });
        key(Qt::Key_Space);
        QTRY_COMPARE(Form1->film, QStringLiteral(TEST_MEDIA_DIR "/clip.avi"));

        fakeClock.set(20, 14, 30);
        // A window manager gives the focus back when the dialog closes; here
        // there is none.
        Form1->activateWindow();
        QTRY_VERIFY(Form1->isActiveWindow());
        tabTo(Form1->Button2);
        key(Qt::Key_Space);
        QTRY_VERIFY(Form2->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), Form2->satSpin);
        QTest::keyClicks(Form2->satSpin, QStringLiteral("21"));
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Form2->minutSpin);
        key(Qt::Key_Up);
        key(Qt::Key_Up);
        key(Qt::Key_Down);
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Form2->Button1);
        auto seen = onNextModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
        // Enter presses the focused button, as Space does.
        key(Qt::Key_Return);
        QVERIFY(seen->seen);
        QCOMPARE(seen->text, QStringLiteral("Vreme puštanja filma je podešeno na 21:15 h"));
        QCOMPARE(Form2->sat, 21);
        QCOMPARE(Form2->minut, 15);

        fakeClock.set(21, 15, 0, 1);
        deliverTick();
        QTRY_VERIFY(Form1->plejer->isPlaying());

        // The player's keys.
        Form1->plejer->setFocus();
        QTest::keyClick(Form1->plejer, Qt::Key_Space);
        QTRY_VERIFY(!Form1->plejer->isPlaying());
        QTest::keyClick(Form1->plejer, Qt::Key_Space);
        QTRY_VERIFY(Form1->plejer->isPlaying());
        QTest::keyClick(Form1->plejer, Qt::Key_F);
        QVERIFY(Form1->plejer->isFullScreenMode());
        QTest::keyClick(Form1->plejer, Qt::Key_Escape);
        QVERIFY(!Form1->plejer->isFullScreenMode());
        QTest::keyClick(Form1->plejer, Qt::Key_M);
        QTRY_COMPARE(barPart<QToolButton>(playerPart<ControlBar>(Form1->plejer), "mute")->accessibleName(), QStringLiteral("Uključi zvuk"));
    }
};

PUSTIFILM_TEST_MAIN(DesktopTest)
#include "tst_desktop.moc"
