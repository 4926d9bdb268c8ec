// The time-setting window: presetting, the fields' rules, the message and
// the order of hiding, confirming, storing and enabling.

#include "support.h"

#include "windows/SpinEdit.h"
#include "support/TimeText.h"

#include <QClipboard>
#include <QLineEdit>

// Drives the time-setting window through real clicks and keys, with fakeClock standing in for the
// time of day. A round opens Form2 with Form1's Button2, edits the fields satSpin and minutSpin,
// and leaves by Button1 or by closing; the values then land in sat and minut and appear in a
// message. That message is modal, so whatever answers it must be set up before the click or close
// that raises it. Each field is read by a lenient rule that clamps or falls back to 0, and the
// table in readingRule_data() checks that rule without a window.
class TimeWindowTest : public FormsFixture {
    Q_OBJECT

    QLineEdit* editOf(SpinEdit* spin) { return spin->findChild<QLineEdit*>(); }

private slots:
    void opensWithTheCurrentTimeWhateverWasStored()
    {
        confirmTime(9, 0);
        // The last millisecond of a minute: the preset must cut off to 14:37, not round up to
        // 14:38.
        fakeClock.set(14, 37, 59, 999);
        click(Form1->Button2);
        QCOMPARE(Form2->satSpin->readValue(), 14);
        QCOMPARE(Form2->minutSpin->readValue(), 37);
        // Opening presets the fields only; the stored 9:00 stays until the window is confirmed.
        QCOMPARE(Form2->sat, 9);
        QCOMPARE(Form2->minut, 0);
        // Not the clock's hour, so nothing is due behind the message.
        Form2->satSpin->setValue(3);
        dismissNextMessage();
        click(Form2->Button1);
    }

    // However the window was left last time, it opens on the hour, its
    // text selected, and digits typed at once become the hour.
    void everyShowingFocusesTheHourWithItsTextSelected_data()
    {
        QTest::addColumn<QString>("leftBy");
        QTest::newRow("first showing") << "";
        QTest::newRow("OK clicked") << "click";
        QTest::newRow("Tab to OK, then Space") << "tab";
        QTest::newRow("closed from the minute field") << "close";
    }
    void everyShowingFocusesTheHourWithItsTextSelected()
    {
        QFETCH(QString, leftBy);
        // The row "first showing" skips this round. The others open the window and leave it once,
        // so the showing checked below is a repeated one.
        if (!leftBy.isEmpty()) {
            click(Form1->Button2);
            // QApplication::focusWidget() is null until a window of the program is active, and the
            // Tab keys below are sent to it.
            QTRY_VERIFY(Form2->isActiveWindow());
            // Not the clock's hour, so nothing is due.
            Form2->satSpin->setValue(3);
            dismissNextMessage();
            if (leftBy == QLatin1String("click")) {
                click(Form2->Button1);
            } else if (leftBy == QLatin1String("tab")) {
                // Two Tabs lead from the hour field to OK. The focus widget is asked for again
                // before the second, since the first has moved it.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), Form2->Button1);
                QTest::keyClick(Form2->Button1, Qt::Key_Space);
            } else {
                // Leaves the focus on the minute, so a window that merely kept its old focus would
                // fail the check below.
                Form2->minutSpin->setFocus();
                Form2->close();
            }
            // Button2 sits on the main window, and a disabled window takes no clicks.
            QTRY_VERIFY(Form1->isEnabled());
        }
        click(Form1->Button2);
        QVERIFY(Form2->isVisible());
        // The window's own focus, whenever it is activated (with no window
        // manager here, a slow build may see that late).
        QCOMPARE(Form2->focusWidget(), Form2->satSpin);
        QCOMPARE(editOf(Form2->satSpin)->selectedText(), Form2->satSpin->text());
        // Sent to whatever holds the window's focus, without choosing a field. Were the preset not
        // selected, the 7 would be added to its digits instead of replacing them.
        QTest::keyClicks(Form2->focusWidget(), QStringLiteral("7"));
        QCOMPARE(Form2->satSpin->text(), QStringLiteral("7"));
        dismissNextMessage();
        click(Form2->Button1);
        QCOMPARE(Form2->sat, 7);
        Form1->cancelSchedule();
    }

    // The hour is written without a leading zero and the minute with two digits: 7 and 5 give
    // 7:05, 0 and 0 give 0:00.
    void confirmingHidesStoresArmsShowsThenEnables_data()
    {
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<QString>("text");
        QTest::newRow("07:05") << 7 << 5 << "Vreme puštanja filma je podešeno na 7:05 h";
        QTest::newRow("09:00") << 9 << 0 << "Vreme puštanja filma je podešeno na 9:00 h";
        QTest::newRow("10:01") << 10 << 1 << "Vreme puštanja filma je podešeno na 10:01 h";
        QTest::newRow("23:59") << 23 << 59 << "Vreme puštanja filma je podešeno na 23:59 h";
        QTest::newRow("00:00") << 0 << 0 << "Vreme puštanja filma je podešeno na 0:00 h";
    }
    void confirmingHidesStoresArmsShowsThenEnables()
    {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(QString, text);
        // -1 is outside both fields' ranges, so a match can come only from this confirmation. A
        // leftover 0 would otherwise let the 00:00 row pass by itself.
        Form2->sat = Form2->minut = -1;
        click(Form1->Button2);
        Form2->satSpin->setValue(hour);
        Form2->minutSpin->setValue(minute);
        // Recorded inside the callback and checked after it, because a failing QVERIFY there would
        // return from the lambda only, not from the test.
        bool hidden = false, stillDisabled = false, storedAndArmed = false;
        // The time counts from "OK": stored and armed while the message is
        // still open.
        auto seen = onNextModal<QMessageBox>([&](QMessageBox* box) {
            hidden = !Form2->isVisible();
            stillDisabled = !Form1->isEnabled();
            storedAndArmed = Form2->sat == hour && Form2->minut == minute && Form1->isArmed();
            // The click on Button1 does not return while the box is open, so the callback has to
            // close it.
            QTest::keyClick(box, Qt::Key_Return);
        });
        click(Form2->Button1);
        QVERIFY(seen->seen);
        QCOMPARE(seen->text, text);
        QCOMPARE(seen->title, application()->title());
        QCOMPARE(seen->icon, QMessageBox::NoIcon);
        QVERIFY(hidden);
        QVERIFY(stillDisabled);
        QVERIFY(storedAndArmed);
        QCOMPARE(Form2->sat, hour);
        QCOMPARE(Form2->minut, minute);
        // Was disabled while the box was open, so enabling comes after the message is gone.
        QVERIFY(Form1->isEnabled());
        QVERIFY(!Form2->isVisible());
    }

    // Escape closes the message but does not undo the confirmation: 6 is stored all the same.
    void escapeDismissesTheMessage()
    {
        click(Form1->Button2);
        Form2->satSpin->setValue(6);
        auto seen = onNextModal<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
        click(Form2->Button1);
        QVERIFY(seen->seen);
        QCOMPARE(Form2->sat, 6);
        QVERIFY(Form1->isEnabled());
    }

    void closingTheWindowCountsAsOk()
    {
        click(Form1->Button2);
        Form2->satSpin->setValue(21);
        Form2->minutSpin->setValue(15);
        auto seen = dismissNextMessage();
        Form2->close();
        QVERIFY(seen->seen);
        QCOMPARE(seen->text, QStringLiteral("Vreme puštanja filma je podešeno na 21:15 h"));
        QCOMPARE(Form2->sat, 21);
        QCOMPARE(Form2->minut, 15);
        QVERIFY(!Form2->isVisible());
        QVERIFY(Form1->isEnabled());
        // The main window takes input again.
        bool opened = false;
        // Rejecting the dialog at once lets the click below return; that it opened at all shows
        // the button works again.
        onNextModal<QFileDialog>([&](QFileDialog* d) { opened = true; d->reject(); });
        click(Form1->Button1);
        QVERIFY(opened);
    }

    // A whole number, with a sign or blanks around it allowed, is clamped to 0..maximum; any other
    // text reads as 0 and not as its leading digits, so "12a" gives 0, not 12.
    void readingRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "17" << 23 << 17;
        QTest::newRow("leading zero") << "07" << 59 << 7;
        QTest::newRow("plus sign") << "+5" << 59 << 5;
        QTest::newRow("blanks") << " 8 " << 59 << 8;
        QTest::newRow("above range clamps") << "75" << 59 << 59;
        QTest::newRow("negative clamps") << "-5" << 23 << 0;
        QTest::newRow("empty") << "" << 23 << 0;
        QTest::newRow("lone sign") << "-" << 23 << 0;
        QTest::newRow("decimal") << "1,5" << 23 << 0;
        QTest::newRow("decimal point") << "1.5" << 23 << 0;
        QTest::newRow("letters") << "12a" << 23 << 0;
        QTest::newRow("beyond 32 bits clamps") << "12345678901" << 23 << 23;
        // Too long for any built-in integer conversion, yet still a number: it must give the
        // maximum, 59, and not the 0 of unreadable text.
        QTest::newRow("beyond 64 bits clamps") << "123456789012345678901234567890" << 59 << 59;
        QTest::newRow("negative beyond 64 bits clamps") << "-123456789012345678901234567890" << 59 << 0;
        QTest::newRow("32-bit max clamps") << "2147483647" << 59 << 59;
        QTest::newRow("32-bit min clamps") << "-2147483648" << 59 << 0;
        QTest::newRow("other digits") << "١٢" << 23 << 0;
    }
    void readingRule()
    {
        QFETCH(QString, text);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QCOMPARE(readClampedInteger(text, 0, maximum), value);
    }

    void typingIsFilteredPastingIsNot()
    {
        click(Form1->Button2);
        QLineEdit* edit = editOf(Form2->minutSpin);
        Form2->minutSpin->setFocus();
        edit->clear();
        // Taken from the field's locale, so the test holds whether that is a comma or a point.
        const QChar point = Form2->minutSpin->locale().decimalPoint().front();
        // The letter and the blank are dropped, while the digits, the decimal point and the minus
        // get through.
        QTest::keyClicks(Form2->minutSpin, QStringLiteral("1x2 ") + point + QStringLiteral("-"));
        QCOMPARE(edit->text(), QStringLiteral("12") + point + QStringLiteral("-"));
        // "12" followed by a point and a minus is no whole number, so it reads as 0.
        QCOMPARE(Form2->minutSpin->readValue(), 0);
        edit->clear();
        // Return in the field, even an empty one, does not confirm the window.
        QTest::keyClick(Form2->minutSpin, Qt::Key_Return);
        QVERIFY(Form2->isVisible());
        QApplication::clipboard()->setText(QStringLiteral("ab"));
        // Pasting goes around the key filter, so reading must cope with text that could not be
        // typed.
        edit->paste();
        QCOMPARE(edit->text(), QStringLiteral("ab"));
        QCOMPARE(Form2->minutSpin->readValue(), 0);
        dismissNextMessage();
        click(Form2->Button1);
        QCOMPARE(Form2->minut, 0);
    }

    void arrowsStepFromTheTextAndStopAtTheEnds()
    {
        click(Form1->Button2);
        Form2->satSpin->setFocus();
        editOf(Form2->satSpin)->setText(QStringLiteral("22"));
        QTest::keyClick(Form2->satSpin, Qt::Key_Up);
        QCOMPARE(Form2->satSpin->text(), QStringLiteral("23"));
        QTest::keyClick(Form2->satSpin, Qt::Key_Up);
        QCOMPARE(Form2->satSpin->text(), QStringLiteral("23"));
        editOf(Form2->satSpin)->setText(QStringLiteral("0"));
        QTest::keyClick(Form2->satSpin, Qt::Key_Down);
        QCOMPARE(Form2->satSpin->text(), QStringLiteral("0"));
        // Unreadable text counts as 0, and one step up from there gives 1.
        editOf(Form2->satSpin)->setText(QStringLiteral("abc"));
        QTest::keyClick(Form2->satSpin, Qt::Key_Up);
        QCOMPARE(Form2->satSpin->text(), QStringLiteral("1"));
        dismissNextMessage();
        click(Form2->Button1);
    }

    // A typed value out of range is clamped before it is shown and stored,
    // on every way out of the window.
    void outOfRangeValueIsClamped_data()
    {
        QTest::addColumn<bool>("viaCloseBox");
        QTest::newRow("closed while typing") << true;
        QTest::newRow("OK") << false;
    }
    void outOfRangeValueIsClamped()
    {
        QFETCH(bool, viaCloseBox);
        click(Form1->Button2);
        Form2->minutSpin->setFocus();
        editOf(Form2->minutSpin)->selectAll();
        QTest::keyClicks(Form2->minutSpin, QStringLiteral("75"));
        // Set while the focus is in the minute field, so the clamping of -5 cannot come from the
        // hour field losing focus.
        editOf(Form2->satSpin)->setText(QStringLiteral("-5"));
        // Nothing is clamped in the middle of typing; 75 stays until the window is left.
        QCOMPARE(editOf(Form2->minutSpin)->text(), QStringLiteral("75"));
        auto seen = dismissNextMessage();
        if (viaCloseBox)
            Form2->close();
        else
            click(Form2->Button1);
        // -5 becomes 0 and 75 becomes 59, in the message as well as in the stored values.
        QCOMPARE(seen->text, QStringLiteral("Vreme puštanja filma je podešeno na 0:59 h"));
        QCOMPARE(Form2->sat, 0);
        QCOMPARE(Form2->minut, 59);
    }

    void focusGoingToAnotherControlClampsTheText()
    {
        click(Form1->Button2);
        // Focus changes reach the fields only in an active window, and the clamping tested here
        // hangs on one.
        QTRY_VERIFY(Form2->isActiveWindow());
        Form2->minutSpin->setFocus();
        editOf(Form2->minutSpin)->selectAll();
        QTest::keyClicks(Form2->minutSpin, QStringLiteral("99"));
        QTest::keyClick(Form2->minutSpin, Qt::Key_Tab);
        // The text itself is corrected from 99 to 59 as the focus leaves, before any confirmation.
        QCOMPARE(editOf(Form2->minutSpin)->text(), QStringLiteral("59"));
        dismissNextMessage();
        click(Form2->Button1);
    }

    void focusBackFromTheProgramsOwnWindowPresets()
    {
        fakeClock.set(10, 10);
        click(Form1->Button2);
        QTRY_VERIFY(Form2->isActiveWindow());
        // Differs from both clock minutes, 10 and 12, so finding 12 later proves the edited value
        // was overwritten by a new preset.
        Form2->minutSpin->setValue(44);
        // Another window of the program takes the focus and gives it back.
        fakeClock.set(11, 12);
        QWidget other;
        other.show();
        other.activateWindow();
        // Without this wait the window might never lose activation, and getting it back would then
        // be no event at all.
        QTRY_VERIFY(other.isActiveWindow());
        Form2->activateWindow();
        QTRY_VERIFY(Form2->isActiveWindow());
        QTRY_COMPARE(Form2->minutSpin->readValue(), 12);
        QCOMPARE(Form2->satSpin->readValue(), 11);
        // Not the clock's hour, so nothing is due behind the message.
        Form2->satSpin->setValue(3);
        dismissNextMessage();
        click(Form2->Button1);
    }
};

PUSTIFILM_TEST_MAIN(TimeWindowTest)
#include "tst_timewindow.moc"
