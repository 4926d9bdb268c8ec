// Start-up: which windows exist and show, and the layout values users see.

#include "layout.h"
#include "support.h"

#include "support/Charset.h"
#include "player/MediaPlayer.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

// The next widget in the focus chain that is not inside w.
static QWidget* nextOutside(QWidget* w)
{
    // In Qt the focus chain is a ring through the widgets of a window, inner ones included, such
    // as the line edit inside a spin box. The loop steps over those. It always ends: isAncestorOf
    // is false for w itself, so in a window holding nothing else the walk comes round and returns
    // w.
    QWidget* next = w->nextInFocusChain();
    while (w->isAncestorOf(next))
        next = next->nextInFocusChain();
    return next;
}

// Layout values are compared exactly, in pixels relative to the parent widget, so moving a control
// means changing its rectangle here or in the shared layout rows as well.
class StartupTest : public FormsFixture {
    Q_OBJECT
private slots:
    void onlyTheMainWindowShows()
    {
        // Checked first because a failed QVERIFY leaves the slot, so the lines below never follow
        // a null form.
        QVERIFY(Form1 && Form2);
        QVERIFY(Form1->isVisible());
        QVERIFY(!Form2->isVisible());
        QCOMPARE(Form2->sat, 0);
        QCOMPARE(Form2->minut, 0);
        QVERIFY(Form1->film.isEmpty());
        QVERIFY(!Form1->isArmed());
        QVERIFY(!Form1->Timer1->isActive());
        // Counts the visible top-level widgets of the whole application, each adding 0 or 1, so a
        // stray dialog or popup fails the test even though neither form owns up to it.
        const auto shown = [] {
            int n = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                n += w->isVisible();
            return n;
        };
        QCOMPARE(shown(), 1);
    }

    void mainWindowLayout_data() { mainWindowLayoutRows(); }
    void mainWindowLayout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, layout);
        // Found by object name at any depth; a name that matches nothing gives null and stops the
        // row before the geometry is read.
        auto* w = Form1->findChild<QWidget*>(name);
        QVERIFY(w);
        QCOMPARE(w->geometry(), layout);
        QVERIFY(w->isVisible());
    }

    void mainWindowLooks()
    {
        QCOMPARE(Form1->windowTitle(), QStringLiteral("Form1"));
        QCOMPARE(Form1->frameGeometry().size(), QSize(545, 335));
        QCOMPARE(Form1->pos(), QPoint(222, 113));
        QCOMPARE(Form1->Button1->text(), QStringLiteral("Pronađi film"));
        QCOMPARE(Form1->Button2->text(), QStringLiteral("Podesi vreme puštanja"));
        QCOMPARE(Form1->Button1->font().pointSize(), 10);
        // No default button: Enter presses only the button that has the focus.
        QVERIFY(!Form1->Button1->isDefault() && !Form1->Button2->isDefault() && !Form2->Button1->isDefault());
        QCOMPARE(Form1->openDialog()->windowTitle(), QStringLiteral("Ucitavanje filma"));
        QVERIFY(!Form1->windowIcon().isNull());
        // Tab order as the layout gives it.
        QCOMPARE(nextOutside(Form1->plejer), Form1->Button1);
        // Compared through nextOutside, so focusable children inside a control don't count as the
        // next stop.
        QCOMPARE(nextOutside(Form1->Button1), Form1->Button2);
    }

    void timeWindowLayout()
    {
        QCOMPARE(Form2->windowTitle(), QStringLiteral("Podešavanje vremena"));
        QCOMPARE(Form2->size(), QSize(231, 121));
        // Equal minimum and maximum sizes mean the user cannot resize this window.
        QCOMPARE(Form2->minimumSize(), Form2->maximumSize());
        QCOMPARE(Form2->satSpin->geometry(), QRect(42, 21, 41, 26));
        QCOMPARE(Form2->minutSpin->geometry(), QRect(132, 21, 41, 26));
        QCOMPARE(Form2->Label1->geometry(), QRect(88, 31, 20, 16));
        QCOMPARE(Form2->Label2->geometry(), QRect(178, 31, 35, 16));
        QCOMPARE(Form2->Button1->geometry(), QRect(75, 75, 75, 25));
        QCOMPARE(Form2->Label1->text(), QStringLiteral("sati"));
        QCOMPARE(Form2->Label2->text(), QStringLiteral("minuti"));
        QCOMPARE(Form2->Button1->text(), QStringLiteral("OK"));
        QCOMPARE(Form2->satSpin->minimum(), 0);
        QCOMPARE(Form2->satSpin->maximum(), 23);
        QCOMPARE(Form2->minutSpin->minimum(), 0);
        QCOMPARE(Form2->minutSpin->maximum(), 59);
        QCOMPARE(nextOutside(Form2->satSpin), Form2->minutSpin);
        QCOMPARE(nextOutside(Form2->minutSpin), Form2->Button1);
    }

    void captionsFitTheirControls()
    {
        // Measured in the font actually in use, so a wider substitute font fails here: "sati" has
        // only 20 pixels.
        for (QLabel* label : {Form2->Label1, Form2->Label2})
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
        for (QAbstractButton* b : {static_cast<QAbstractButton*>(Form1->Button1), static_cast<QAbstractButton*>(Form1->Button2)})
            QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) < b->width());
    }

    void smallWindowScrollsAndNothingFollowsTheEdges()
    {
        auto* area = Form1->findChild<QScrollArea*>();
        QVERIFY(area);
        Form1->resize(400, 200);
        // Scroll bars may follow the resize only after events are handled, hence the wait; once
        // one has settled the other is read directly.
        QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
        QVERIFY(area->verticalScrollBar()->isVisible());
        // The position is relative to the scrolled content, so it stays the same whether the
        // window is smaller or larger than the layout.
        QCOMPARE(Form1->plejer->geometry(), QRect(35, 30, 245, 240));
        Form1->resize(900, 700);
        QTRY_VERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY(!area->verticalScrollBar()->isVisible());
        QCOMPARE(Form1->Button2->geometry(), QRect(300, 70, 215, 22));
    }

    void charsetMapping_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("charset");
        QTest::addColumn<QString>("shown");
        // The letter ð is byte 0xF0 in Windows-1252, and the same byte reads as đ in Windows-1250.
        QTest::newRow("central european") << "Pronaði film" << 238 << "Pronađi film";
        QTest::newRow("ansi keeps it") << "Pronaði film" << 0 << "Pronaði film";
        QTest::newRow("default keeps it") << "Pronaði film" << 1 << "Pronaði film";
        QTest::newRow("š is the same in both") << "Podesi vreme puštanja" << 238 << "Podesi vreme puštanja";
        // Windows-1252 has no byte for ć, while € is 0x80 in both code pages, so the text is
        // expected back unchanged.
        QTest::newRow("not in the code page stays") << "ćevapi €" << 238 << "ćevapi €";
    }
    void charsetMapping()
    {
        QFETCH(QString, layout);
        QFETCH(int, charset);
        QFETCH(QString, shown);
        QCOMPARE(textInCharset(layout, charset), shown);
    }

    void applicationTitle_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("installed") << "/usr/bin/pustifilm" << "Pustifilm";
        QTest::newRow("renamed") << "/opt/x/MojFilm.bin" << "Mojfilm";
        // Pins the cut at the first dot, not the last: "pusti.film.exe" gives "Pusti", not
        // "Pusti.film". The other rows cover dropping the directory and lowering every letter
        // after the first, as in "MojFilm" to "Mojfilm".
        QTest::newRow("dots") << "pusti.film.exe" << "Pusti";
        QTest::newRow("upper") << "PUSTIFILM" << "Pustifilm";
    }
    void applicationTitle()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(Application::titleFor(path), title);
    }
};

PUSTIFILM_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
