// What the idle player area says: the film and the time it plays at, today
// or tomorrow, a countdown on the scheduler's tick, no film chosen, a
// minute gone by unseen, the showing's choices (fullscreen, every day),
// a muted player, cancelling, and a film named outside the dialog (the
// command line's rules, a drop). Run at 1x and 2x.

#include "support.h"

#include "windows/ArmedPanel.h"
#include "startup/CommandLine.h"
#include "support/Guard.h"
#include "player/ControlBar.h"
#include "player/MediaPlayer.h"
#include "player/MpvCore.h"
#include "player/VideoView.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QToolButton>

#include <ctime>

namespace {

// TEST_MEDIA_DIR has to be a string literal, since the path is made by joining adjacent literals
// at compile time. The expected error texts in aDroppedFilm_data are built the same way.
const QString clip = QStringLiteral(TEST_MEDIA_DIR "/clip.avi");
const QString other = QStringLiteral(TEST_MEDIA_DIR "/clip.mpeg");
// 40 s long.
const QString longFilm = QStringLiteral(TEST_MEDIA_DIR "/long.avi");

// "za 1 h 2 min 3 s" -> 3723.
int secondsIn(const QString& countdown)
{
    // A number counts only with its unit behind it, so the leading "za" is passed over and a text
    // without numbers, such as "sada", gives 0.
    static const QRegularExpression parts(QStringLiteral("(\\d+) (h|min|s)\\b"));
    int total = 0;
    for (const auto& m : parts.globalMatch(countdown)) {
        const int n = m.captured(1).toInt();
        // For "za 1 h 2 min 3 s" the three matches add 3600, 120 and 3. A unit that is absent adds
        // nothing, so the short forms "za 59 s" and "za 6 min 50 s" need no case of their own.
        total += m.captured(2) == QLatin1String("h") ? n * 3600 : m.captured(2) == QLatin1String("min") ? n * 60 : n;
    }
    return total;
}

// Counts the events of one kind a watched object gets, and runs seen (when
// given) as each comes, before the object has it.
class Events : public QObject {
public:
    // The type and the callback are fixed at construction; count starts at 0 and goes up with each
    // matching event until the filter is removed. The callback may be left out, as it is when only
    // the count matters.
    explicit Events(QEvent::Type type, std::function<void()> seen = {}) : type(type), seen(std::move(seen)) {}
    const QEvent::Type type;
    const std::function<void()> seen;
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type) {
            ++count;
            if (seen)
                seen();
        }
        // Returning false passes the event on to the watched object. Returning true would swallow
        // it, and a filtered timer would no longer tick.
        return false;
    }
};

// The player's word on its volume, last heard: it comes once the player has
// answered the set it follows, after the box its refusal brings.
bool volumeHeard(const QSignalSpy& volumes, double volume)
{
    // The empty check must come first, as constLast() needs at least one element. Only the latest
    // signal counts, so an earlier report of another volume does no harm; the exact comparison
    // holds because a whole number such as 100 has an exact double.
    return !volumes.isEmpty() && volumes.constLast().value(0).toDouble() == volume;
}

// What the X server shows at a widget's place, in its pixels.
QImage onScreen(const QWidget* w, const QRect& place)
{
    // Window 0 means the whole screen, so this reads the pixels really displayed at that place,
    // while QWidget::grab() renders the widget anew. Both helpers convert to RGB32, so that two
    // images can be compared directly with no difference of format between them.
    const QPoint at = w->mapToGlobal(place.topLeft());
    return w->screen()->grabWindow(0, at.x(), at.y(), place.width(), place.height()).toImage().convertToFormat(QImage::Format_RGB32);
}
QImage onScreen(const QWidget* w) { return onScreen(w, w->rect()); }

// What Qt paints there, at the same scale.
QImage asQtPaints(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

} // namespace

// The tests drive the real main form and read back what its idle area says. Most of them set a
// fake clock and call the tick handler themselves, so a wait of hours takes no time. A QVERIFY
// that fails inside a helper returns from that helper only: the calling test goes on unless it
// asks QTest::currentTestFailed().
class ArmedTest : public FormsFixture {
    Q_OBJECT

    ArmedPanel* panel() { return Form1->armedPanel(); }
    // Looks the label up by its object name; the result is null when the area has no label of that
    // name, and callers use it unchecked.
    QLabel* label(const char* name) { return panel()->findChild<QLabel*>(QLatin1String(name)); }

    // "hh:mm:ss.zzz" on the clock's date, "yyyy-MM-dd hh:mm:ss.zzz", or an
    // instant in UTC, "yyyy-MM-ddThh:mm:ssZ", for an hour that comes twice.
    void setClock(const QString& at)
    {
        if (at.endsWith(QLatin1Char('Z'))) {
            // A local time in the repeated autumn hour fits two instants, so such a row names the
            // instant. 2026-10-25T00:20:00Z becomes the first 02:20, at UTC+2; the second 02:10 is
            // 01:10Z, which is where the expected 50 minutes come from.
            fakeClock.time = QDateTime::fromString(at, Qt::ISODate).toLocalTime();
            QVERIFY(fakeClock.time.isValid());
            return;
        }
        const QStringList w = at.split(QLatin1Char(' '));
        // Without a date the clock stays on the day it already shows, so a script names a date
        // only where it needs a certain day or moves to another one. The time is the last word in
        // both forms.
        const QDate date = w.size() > 1 ? QDate::fromString(w[0], Qt::ISODate) : fakeClock.time.date();
        fakeClock.time = QDateTime(date, QTime::fromString(w.last(), QStringLiteral("hh:mm:ss.zzz")));
        // QTime::fromString wants the exact form, with three digits of milliseconds. A mistyped
        // row stops here instead of running on with an invalid clock.
        QVERIFY(fakeClock.time.isValid());
    }
    // One tick of the scheduler at that clock time.
    void tickAt(const QString& at)
    {
        // The handler is called directly, so a tick comes at a chosen clock time without waiting
        // for the timer. The clock must be set first, because the handler works with the time it
        // finds there.
        setClock(at);
        guarded([] { Form1->Timer1Timer(); });
    }
    void confirmAt(const QString& at, const QString& hm)
    {
        // The clock comes before the confirmation, since whether the film is set for today or for
        // tomorrow depends on the time at which it is confirmed.
        setClock(at);
        const QTime t = QTime::fromString(hm, QStringLiteral("hh:mm"));
        confirmTime(t.hour(), t.minute());
        QVERIFY(Form1->isArmed());
    }

    // The countdown of a film armed for hm at the clock's time at, on
    // screen, with what arming asked for done.
    QLabel* armedCountdown(const QString& at, const QString& hm)
    {
        guarded([] { Form1->takeFilm(QUrl::fromLocalFile(clip)); });
        confirmAt(at, hm);
        QLabel* countdown = label("countdown");
        // QTRY_VERIFY and QVERIFY leave by a plain "return;", which a function returning a pointer
        // cannot contain. The void lambda takes that return, so after a failure the pointer is
        // still handed back and the caller has to check currentTestFailed().
        [&] {
            QTRY_VERIFY(countdown->isVisible());
            QVERIFY(!QApplication::activeModalWidget());
        }();
        // Delivers the events that arming posted, layout requests among them. A test that counts
        // such requests afterwards therefore starts from a settled area.
        QCoreApplication::sendPostedEvents();
        return countdown;
    }

    // Every text of the area whole inside it: nothing cut, squeezed or
    // elided. Saves what the area shows, for a person to look at.
    void checkEverythingFits(const QString& name)
    {
        // Works on the area as it stands, so it is called once the texts are final. It goes from
        // the whole to the parts: the area covers the video view, its layout fits the height, each
        // visible label and control has the room it asks for, and no two of them overlap.
        ArmedPanel* p = panel();
        VideoView* view = playerPart<VideoView>(Form1->plejer);
        QVERIFY(p->isVisible());
        QCOMPARE(p->geometry(), view->rect());
        QVERIFY(view->width() >= 245 && view->height() >= 190);
        // Wrapped labels grow taller as the area gets narrower, so the height needed is asked for
        // the present width and not taken from a size hint.
        QVERIFY2(p->layout()->totalHeightForWidth(p->width()) <= p->height(),
                 qPrintable(QStringLiteral("%1 > %2").arg(p->layout()->totalHeightForWidth(p->width())).arg(p->height())));
        for (QLabel* l : p->findChildren<QLabel*>()) {
            if (!l->isVisible())
                continue;
            QVERIFY2(p->rect().contains(l->geometry()), qPrintable(l->text()));
            // A wrapped label is checked by the height it needs at the width it was given. One
            // that does not wrap has a single natural size, so both its width and its height must
            // fit.
            if (l->wordWrap()) {
                QVERIFY2(l->heightForWidth(l->width()) <= l->height(), qPrintable(l->text()));
            } else {
                QVERIFY2(l->sizeHint().width() <= l->width(), qPrintable(l->text()));
                QVERIFY2(l->sizeHint().height() <= l->height(), qPrintable(l->text()));
            }
            // 0x2026 is the ellipsis character. A name shortened in the middle would still fit its
            // label, so the size checks alone would not notice it.
            QVERIFY(!l->text().contains(QChar(0x2026)));
        }
        // The casts give the list one element type; with push buttons and check boxes mixed, it
        // could not be deduced. Hidden controls are skipped, since before arming the button and
        // the choices are not on screen.
        for (QWidget* w : {static_cast<QWidget*>(p->cancelButton()), static_cast<QWidget*>(p->fullScreenBox()),
                           static_cast<QWidget*>(p->dailyBox()), static_cast<QWidget*>(p->loginBox()),
                           static_cast<QWidget*>(p->endBox())}) {
            if (!w->isVisible())
                continue;
            QVERIFY2(p->rect().contains(w->geometry()), qPrintable(w->objectName()));
            QVERIFY2(w->sizeHint().width() <= w->width(), qPrintable(w->objectName()));
            QVERIFY2(w->sizeHint().height() <= w->height(), qPrintable(w->objectName()));
        }
        // Nothing overlaps: the texts, the button and the choices each
        // have their own place.
        QList<QWidget*> shown;
        // Only direct children are compared: a widget nested in another one lies within its
        // parent, and its geometry is in the parent's coordinates, so it would give false
        // overlaps.
        for (QWidget* w : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                shown << w;
        // Starting j at i + 1 tests each pair once and keeps a widget from being compared with
        // itself.
        for (qsizetype i = 0; i < shown.size(); ++i)
            for (qsizetype j = i + 1; j < shown.size(); ++j)
                QVERIFY2(!shown[i]->geometry().intersects(shown[j]->geometry()),
                         qPrintable(shown[i]->objectName() + QLatin1Char('/') + shown[j]->objectName()));
        const qreal scale = Form1->devicePixelRatioF();
        QString file = name;
        // Each run of other characters becomes one dash, so the row "armed today, a tick later" is
        // saved as "armed-today-a-tick-later", with the scale after it. Runs at 1x and 2x thus do
        // not overwrite each other's images.
        file.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        const QImage shot = view->grab().toImage();
        // The picture must have the view's size times the scale: at 2x, a view of 400 by 300 gives
        // 800 by 600 pixels. A plain 1x rendering fails here.
        QCOMPARE(shot.size(), (QSizeF(view->size()) * scale).toSize());
        shot.save(QStringLiteral("armed-%1-%2x.png").arg(file).arg(scale));
    }

private slots:
    void initTestCase() { qInfo("scale %.1f", qApp->devicePixelRatio()); }

    // A script per row: "film PATH" takes a film, "confirm CLOCK HH:MM"
    // confirms a time with the clock at CLOCK, "tick CLOCK" is one tick;
    // "fullscreen", "daily", "login" and "end" turn on a choice (for
    // "end", once the film's length is read), "mute" mutes the player,
    // "stop" stops the film on screen; then the area's texts, top to
    // bottom.
    void whatTheAreaSays_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("lines");
        // The prefix ends in "; " so that further steps can be added straight after it. The test
        // splits scripts at semicolons, so the media path must not contain one.
        const QString film = QStringLiteral("film ") + clip + QStringLiteral("; ");
        QTest::newRow("nothing chosen") << "" << QStringList{"Izaberite film i podesite vreme puštanja."};
        QTest::newRow("film chosen, no time") << film << QStringList{"clip.avi", "Podesite vreme puštanja."};
        QTest::newRow("armed today")
            << film + "confirm 14:30:10.000 14:37"
            << QStringList{"clip.avi", "Vreme puštanja:", "danas u 14:37", "za 6 min 50 s"};
        // At 14:30:11.001 there are 6 min 48.999 s left, and the area shows 49 s: a part of a
        // second counts as a whole one. This is why a tick one millisecond past a second still
        // shows the round number in the rows below.
        QTest::newRow("armed today, a tick later")
            << film + "confirm 14:30:10.000 14:37; tick 14:30:11.001"
            << QStringList{"clip.avi", "Vreme puštanja:", "danas u 14:37", "za 6 min 49 s"};
        QTest::newRow("a time earlier than now is tomorrow")
            << film + "confirm 14:40:00.000 14:37"
            << QStringList{"clip.avi", "Vreme puštanja:", "sutra u 14:37", "za 23 h 57 min 0 s"};
        // The set minute has begun but is not over, so it counts as today's and there is nothing
        // left to wait for. Only a minute that has wholly passed moves to tomorrow, as in the row
        // before.
        QTest::newRow("the minute now")
            << film + "confirm 14:37:20.000 14:37" << QStringList{"clip.avi", "Vreme puštanja:", "danas u 14:37", "sada"};
        QTest::newRow("midnight") << film + "confirm 23:59:30.000 00:00"
                                  << QStringList{"clip.avi", "Vreme puštanja:", "sutra u 00:00", "za 30 s"};
        QTest::newRow("armed without a film")
            << "confirm 14:30:10.000 14:37"
            << QStringList{"Film nije izabran!", "Vreme puštanja:", "danas u 14:37", "za 6 min 50 s",
                           "Izaberite film pre tog vremena."};
        // The last tick before the jump is at 14:31 and the next at 16:00, so no tick falls within
        // 14:37. The time is reported as missed and set for the next day: from 16:00 to 14:37 is
        // 22 h 37 min.
        QTest::newRow("the clock jumps forward over the minute")
            << film + "confirm 14:30:00.000 14:37; tick 14:31:00.001; tick 16:00:00.001"
            << QStringList{"Vreme 14:37 je propušteno.", "clip.avi", "Vreme puštanja:", "sutra u 14:37",
                           "za 22 h 37 min 0 s"};
        // Two ticks 61 seconds apart are enough to miss the minute: one comes 0.999 s before it
        // and the other 1 ms after it has ended.
        QTest::newRow("one tick before the minute, the next after it")
            << film + "confirm 14:30:00.000 14:37; tick 14:36:59.001; tick 14:38:00.001"
            << QStringList{"Vreme 14:37 je propušteno.", "clip.avi", "Vreme puštanja:", "sutra u 14:37",
                           "za 23 h 59 min 0 s"};
        // The missed showing was on the 22nd and the tick is on the 23rd, so the next 23:30 is
        // still "danas". From 08:00 that leaves 15 h 30 min.
        QTest::newRow("slept from the evening to the morning")
            << film + "confirm 2026-12-22 23:00:00.000 23:30; tick 2026-12-23 08:00:00.001"
            << QStringList{"Vreme 23:30 je propušteno.", "clip.avi", "Vreme puštanja:", "danas u 23:30",
                           "za 15 h 30 min 0 s"};
        QTest::newRow("missed and no film")
            << "confirm 14:30:00.000 14:37; tick 16:00:00.001"
            << QStringList{"Vreme 14:37 je propušteno.", "Film nije izabran!", "Vreme puštanja:", "sutra u 14:37",
                           "za 22 h 37 min 0 s", "Izaberite film pre tog vremena."};
        // Once the clock is back before the minute, the note about the missed time goes as well,
        // and the showing is today's again: 14:20 to 14:37 is 17 min.
        QTest::newRow("set back after missing it: today again")
            << film + "confirm 14:30:00.000 14:37; tick 16:00:00.001; tick 14:20:00.001"
            << QStringList{"clip.avi", "Vreme puštanja:", "danas u 14:37", "za 17 min 0 s"};
        // Europe/Belgrade, 29 March 2026: 02:00-02:59 does not exist.
        QTest::newRow("the spring change: 02:30 is tomorrow")
            << film + "confirm 2026-03-29 01:50:00.000 02:30"
            << QStringList{"clip.avi", "Vreme puštanja:", "sutra u 02:30", "za 23 h 40 min 0 s"};
        // The clock goes from 01:59:59 straight to 03:00, so 02:30 counts as missed, and the next
        // one is 23 h 30 min away. In the row before, 01:50 to the next day's 02:30 looks like 24
        // h 40 min on the clock, but the skipped hour makes it 23 h 40 min.
        QTest::newRow("the spring change skips the minute")
            << film + "confirm 2026-03-29 01:50:00.000 02:30; tick 2026-03-29 01:59:59.001; tick 2026-03-29 03:00:00.001"
            << QStringList{"Vreme 02:30 je propušteno.", "clip.avi", "Vreme puštanja:", "sutra u 02:30",
                           "za 23 h 30 min 0 s"};
        // 25 October 2026: 02:00-02:59 comes twice; 02:10, set at the first
        // 02:20, comes again in 50 minutes.
        QTest::newRow("the autumn change repeats the hour")
            << film + "confirm 2026-10-25T00:20:00Z 02:10"
            << QStringList{"clip.avi", "Vreme puštanja:", "danas u 02:10", "za 50 min 0 s"};
        QTest::newRow("fullscreen chosen")
            << film + "confirm 19:30:00.000 20:00; fullscreen"
            << QStringList{"clip.avi", "Vreme puštanja:", "danas u 20:00", "preko celog ekrana", "za 30 min 0 s"};
        QTest::newRow("every day chosen")
            << film + "confirm 20:30:00.000 20:00; daily"
            << QStringList{"clip.avi", "Vreme puštanja:", "sutra u 20:00", "svaki dan", "za 23 h 30 min 0 s"};
        QTest::newRow("both choices")
            << film + "confirm 19:30:00.000 20:00; fullscreen; daily"
            << QStringList{"clip.avi", "Vreme puštanja:", "danas u 20:00", "preko celog ekrana, svaki dan",
                           "za 30 min 0 s"};
        // The tick at 20:00 starts the film and leaves the showing armed for the next day. After
        // the stop, the tick at 20:00:01.001 has 23 h 59 min 58.999 s to go, shown as 59 s.
        QTest::newRow("every day: the next showing once today's has been stopped")
            << film + "confirm 19:59:30.000 20:00; daily; tick 20:00:00.001; stop; tick 20:00:01.001"
            << QStringList{"clip.avi", "Vreme puštanja:", "sutra u 20:00", "svaki dan", "za 23 h 59 min 59 s"};
        QTest::newRow("muted")
            << film + "confirm 14:30:10.000 14:37; mute"
            << QStringList{"clip.avi", "Vreme puštanja:", "danas u 14:37", "za 6 min 50 s", "Zvuk je isključen."};
        const QString longOne = QStringLiteral("film ") + longFilm + QStringLiteral("; ");
        // The film lasts 40 s, so to end at 14:37:00 it starts at 14:36:20. The countdown runs to
        // that start and not to the set time: from 14:30:10 it is 6 min 10 s.
        QTest::newRow("ending at the minute: the start is its length before it")
            << longOne + "confirm 14:30:10.000 14:37; end"
            << QStringList{"long.avi", "Počinje u 14:36:20, kraj:", "danas u 14:37", "za 6 min 10 s"};
        QTest::newRow("ending at the minute, chosen before the time")
            << longOne + "end; confirm 14:30:10.000 14:37"
            << QStringList{"long.avi", "Počinje u 14:36:20, kraj:", "danas u 14:37", "za 6 min 10 s"};
        // The day named belongs to the end, so it says "sutra" although the start, 40 s before
        // midnight, is still today. From 23:59:00 to 23:59:20 leaves 20 s.
        QTest::newRow("ending just after midnight: it starts the day before")
            << longOne + "confirm 23:59:00.000 00:00; end"
            << QStringList{"long.avi", "Počinje u 23:59:20, kraj:", "sutra u 00:00", "za 20 s"};
        QTest::newRow("every choice on")
            << longOne + "confirm 19:30:00.000 20:00; fullscreen; daily; login; end; mute"
            << QStringList{"long.avi", "Počinje u 19:59:20, kraj:", "danas u 20:00",
                           "preko celog ekrana, svaki dan, pri prijavi", "za 29 min 20 s", "Zvuk je isključen."};
        // Fixes the order of the lines when many apply: the missed time, the film or its absence,
        // the time, the choices, the countdown, the muted warning, and last the advice to choose a
        // film.
        QTest::newRow("everything at once")
            << "confirm 14:30:00.000 14:37; fullscreen; daily; mute; tick 16:00:00.001"
            << QStringList{"Vreme 14:37 je propušteno.", "Film nije izabran!", "Vreme puštanja:", "sutra u 14:37",
                           "preko celog ekrana, svaki dan", "za 22 h 37 min 0 s", "Zvuk je isključen.",
                           "Izaberite film pre tog vremena."};
    }
    void whatTheAreaSays()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, lines);
        // Empty parts are skipped, so both an empty script and the "; " that ends the film prefix
        // are harmless. The steps run in the order written, and a few rows depend on that, such as
        // "end" before or after "confirm".
        for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString s = step.trimmed();
            if (s.isEmpty())
                continue;
            const QString verb = s.section(QLatin1Char(' '), 0, 0);
            const QString rest = s.section(QLatin1Char(' '), 1);
            if (verb == QLatin1String("film")) {
                guarded([&] { Form1->takeFilm(QUrl::fromLocalFile(rest)); });
            } else if (verb == QLatin1String("confirm")) {
                // The set time is the last word, and everything before it is the clock, with or
                // without a date. "2026-12-22 23:00:00.000 23:30" gives the clock "2026-12-22
                // 23:00:00.000" and the time "23:30".
                confirmAt(rest.section(QLatin1Char(' '), 0, -2), rest.section(QLatin1Char(' '), -1));
            } else if (verb == QLatin1String("fullscreen") || verb == QLatin1String("daily")
                       || verb == QLatin1String("login") || verb == QLatin1String("end")) {
                QCheckBox* box = verb == QLatin1String("daily") ? panel()->dailyBox()
                                 : verb == QLatin1String("login") ? panel()->loginBox()
                                 : verb == QLatin1String("end")   ? panel()->endBox()
                                                                  : panel()->fullScreenBox();
                // Not armed yet: the box is not on screen, but holds.
                if (box->isVisible())
                    click(box);
                else
                    box->setChecked(true);
                QVERIFY(box->isChecked());
                // The film's length is not known at once, and until then the area shows a line
                // saying that it is being read. The wait also covers the player letting go of the
                // film, so that the following steps and the final comparison meet an idle player.
                if (verb == QLatin1String("end"))
                    QTRY_VERIFY(!panel()->lines().contains(QStringLiteral("Čita se dužina filma; kraj:")) && !Form1->plejer->isShowingFilm()
                                && Form1->plejer->preparedURL().isEmpty());
            } else if (verb == QLatin1String("mute")) {
                click(barPart<QToolButton>(playerPart<ControlBar>(Form1->plejer), "mute"));
                QTRY_VERIFY(Form1->plejer->isMuted());
            } else if (verb == QLatin1String("stop")) {
                // The stop is clicked only once the film is on screen, because the tick merely
                // starts it. Waiting for the area afterwards makes sure the player has really
                // stopped before the next tick.
                QTRY_VERIFY(Form1->plejer->isFilmOnScreen());
                click(barPart<QToolButton>(playerPart<ControlBar>(Form1->plejer), "stop"));
                QTRY_VERIFY(panel()->isVisible());
            } else {
                // Whatever is not a verb named above is taken as a tick. The showing must still be
                // armed after it, so a script may let the minute come only with "daily" on;
                // without it the form disarms itself.
                tickAt(rest);
                QVERIFY(Form1->isArmed());
            }
        }
        QCOMPARE(panel()->lines(), lines);
        // The cancel button is tied to being armed: the rows without a "confirm" expect it hidden,
        // the others visible.
        QCOMPARE(panel()->cancelButton()->isVisible(), Form1->isArmed());
        // A screen reader gets the same, the countdown from its own label,
        // the choices with the time.
        QStringList described = lines;
        // The countdown is taken out of the expected description, which therefore need not change
        // each second. It is found by its text, so it does not matter at which place the row has
        // it.
        if (label("countdown")->isVisible())
            described.removeAt(described.indexOf(label("countdown")->text()));
        if (label("choices")->isVisible()) {
            const qsizetype at = described.indexOf(label("choices")->text());
            // The choices always follow the time in the list, so index at - 1 exists and is the
            // time. "danas u 20:00" and "preko celog ekrana" become the one entry "danas u 20:00,
            // preko celog ekrana".
            described[at - 1] += QStringLiteral(", ") + described.takeAt(at);
        }
        QCOMPARE(panel()->accessibleDescription(), described.join(QLatin1Char(' ')));
        checkEverythingFits(QString::fromLatin1(QTest::currentDataTag()));
    }

    void helpersForTheTimes_data()
    {
        // The column is declared as qint64, and QTest requires the values to have exactly that
        // type, hence the casts in the rows.
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("now") << qint64(0) << "sada";
        QTest::newRow("seconds") << qint64(59) << "za 59 s";
        QTest::newRow("minutes") << qint64(60) << "za 1 min 0 s";
        // 5025 is 3600 + 23 * 60 + 45. Leading units that are zero are left out, but those after
        // the first one shown stay, as in "za 1 h 0 min 0 s" for 3600.
        QTest::newRow("hours") << qint64(5025) << "za 1 h 23 min 45 s";
        QTest::newRow("a whole hour") << qint64(3600) << "za 1 h 0 min 0 s";
        QTest::newRow("a day") << qint64(86399) << "za 23 h 59 min 59 s";
    }
    void helpersForTheTimes()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(ArmedPanel::countdownText(seconds), text);
        QCOMPARE(ArmedPanel::clockText(7, 5), QStringLiteral("07:05"));
        // A time no clock shows never comes.
        QVERIFY(!Showing::nextStart(fakeClock.time, 24, 0).isValid());
        QVERIFY(!Showing::nextStart(fakeClock.time, 7, -5).isValid());
    }

    // On the real timer: the countdown goes down by one second a tick, and
    // the area has no timer of its own.
    void theCountdownMovesWithTheTick()
    {
        OffsetClock offset;
        const QDateTime real = QDateTime::currentDateTime();
        // The clock runs at its real pace, shifted so that it now reads 14:30:00.500 today. Half a
        // second past the full second, 6 min 59.5 s are left, and rounding up shows 7 min 0 s at
        // the most.
        offset.offsetMsecs = real.msecsTo(QDateTime(real.date(), QTime(14, 30, 0, 500)));
        ::setClock(&offset);
        guarded([] { Form1->takeFilm(QUrl::fromLocalFile(clip)); });
        // What the clock says is left, read just before and just after each
        // reading of the program's (the confirmation, then each tick): the
        // countdown shows what lies between. A tick a loaded machine runs
        // late shows as much less.
        const QDateTime start(offset.now().date(), QTime(14, 37));
        // Adding 999 before the division rounds milliseconds up to whole seconds, as the countdown
        // does: 419500 ms gives 420 and 419000 ms gives 419.
        const auto left = [&] { return (offset.now().msecsTo(start) + 999) / 1000; };
        // Each pair holds the seconds left before and after one reading. The first is taken before
        // the confirmation, and its other half is filled in right after it; as the time left only
        // shrinks, the first number is the upper limit and the second the lower.
        QList<std::pair<qint64, qint64>> bounds{{left(), 0}};
        confirmTime(14, 37);
        bounds.back().second = left();
        QVERIFY(panel()->findChildren<QTimer*>().isEmpty());
        QLabel* countdown = label("countdown");
        QList<int> seen{secondsIn(countdown->text())};
        qint64 beforeTick = 0;
        // The filter sees the timer's event before the timer itself does, and so before timeout is
        // emitted. beforeTick is thus read ahead of the work done in that tick.
        Events ticks(QEvent::Timer, [&] { beforeTick = left(); });
        Form1->Timer1->installEventFilter(&ticks);
        // Slots run in the order in which they were connected, so this one comes after the
        // handlers connected earlier and reads the label once they are done. It adds to both
        // lists, which keeps their indexes in step.
        connect(Form1->Timer1, &QTimer::timeout, this, [&] {
            seen << secondsIn(countdown->text());
            bounds.append({beforeTick, left()});
        });
        // Four readings are the one at the confirmation and three real ticks.
        QTRY_VERIFY(seen.size() >= 4);
        Form1->Timer1->removeEventFilter(&ticks);
        for (qsizetype i = 0; i < seen.size(); ++i) {
            QVERIFY2(seen[i] <= bounds[i].first && seen[i] >= bounds[i].second,
                     qPrintable(QStringLiteral("%1 s shown, %2 to %3 s left").arg(seen[i]).arg(bounds[i].first).arg(bounds[i].second)));
            // The number shown must fall with each tick, though not by exactly one, since a late
            // tick may skip a second.
            if (i > 0)
                QVERIFY(seen[i] < seen[i - 1]);
        }
        QVERIFY(seen[0] <= 7 * 60);
    }

    // A tick repaints the countdown alone: its new words show on the
    // screen, centred, and the area is never laid out again.
    void eachSecondRepaintsTheCountdownAlone()
    {
        QLabel* countdown = armedCountdown("14:30:00.001", "14:37");
        if (QTest::currentTestFailed())
            return;
        // Installed only after armedCountdown has delivered the events still waiting, so a request
        // counted from here on was caused by the ticks.
        Events requests(QEvent::LayoutRequest);
        panel()->installEventFilter(&requests);
        QImage shown = onScreen(countdown);
        for (int second = 1; second <= 3; ++second) {
            // The second is padded to two digits, giving "14:30:01.001" for 1. That leaves 6 min
            // 58.999 s, shown as 419 s in words, which is 7 * 60 - 1.
            tickAt(QStringLiteral("14:30:%1.001").arg(second, 2, 10, QLatin1Char('0')));
            QCOMPARE(countdown->text(), ArmedPanel::countdownText(7 * 60 - second));
            const QImage before = shown;
            // The label has its new text at once, but the screen follows only after a repaint, so
            // the test waits for the pixels to change. The lambda keeps the last image it took,
            // and that is the one measured below.
            QVERIFY(QTest::qWaitFor([&] { return (shown = onScreen(countdown)) != before; }, guardMsecs));
            // The ink's columns, on the black fill: as much room each side.
            int left = shown.width(), right = -1;
            // left starts beyond the last column and right before the first, so if no pixel is
            // bright enough, right stays below left and the check after the loop fails.
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    if (qGreen(shown.pixel(x, y)) > 0x60) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            QVERIFY2(right > left, qPrintable(countdown->text()));
            // Compares the empty columns on both sides. In an image 200 wide with ink from 50 to
            // 149, both margins are 50; a difference of up to 3 pixels is allowed.
            QVERIFY2(std::abs(left - (shown.width() - 1 - right)) <= 3,
                     qPrintable(QStringLiteral("%1: ink %2-%3 of %4").arg(countdown->text()).arg(left).arg(right).arg(shown.width())));
        }
        // A layout is asked for by a posted request: any the ticks asked
        // for is delivered here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(requests.count, 0);
    }

    // A disabled window dims the countdown on the screen, as the buttons
    // beside it, and it comes back lit.
    void theCountdownDimsWithTheWindow()
    {
        QLabel* countdown = armedCountdown("14:36:40.000", "14:37");
        if (QTest::currentTestFailed())
            return;
        // The brightest grey of the words as the screen shows them.
        const auto brightest = [&] {
            const QImage shown = onScreen(countdown);
            int most = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    most = std::max(most, qGray(shown.pixel(x, y)));
            return most;
        };
        // The screen lags behind the widget, so the comparison is repeated until both images
        // agree. Only then does the brightness read from the screen belong to the present state.
        QTRY_COMPARE(onScreen(countdown), asQtPaints(countdown));
        QVERIFY2(brightest() > 0xc0, qPrintable(QString::number(brightest())));
        // A failed check returns from the middle of the loop, possibly with the window disabled.
        // The guard enables it again however the test ends.
        const auto enableAgain = qScopeGuard([] { Form1->setEnabled(true); });
        for (const bool enabled : {false, true}) {
            Form1->setEnabled(enabled);
            // Two ticks in each state make the countdown change its text while the window is
            // disabled, and again once it is enabled. The new words must have the right brightness
            // too, not only those drawn when the state changed.
            tickAt(enabled ? "14:36:43.001" : "14:36:41.001");
            tickAt(enabled ? "14:36:44.001" : "14:36:42.001");
            QTRY_COMPARE(onScreen(countdown), asQtPaints(countdown));
            if (enabled)
                QVERIFY2(brightest() > 0xc0, qPrintable(QString::number(brightest())));
            else
                QVERIFY2(brightest() < 0x80, qPrintable(QString::number(brightest())));
        }
    }

    // The same instant in another zone: the set time is local, so the wait
    // changes at the next tick.
    // Minimised, nothing is seen: the tick leaves the area alone, and the
    // area catches up once the window is restored.
    void minimisedTheAreaWaitsForTheWindow()
    {
        guarded([] { Form1->takeFilm(QUrl::fromLocalFile(clip)); });
        confirmAt("14:30:00.001", "14:37");
        QCOMPARE(label("countdown")->text(), QStringLiteral("za 7 min 0 s"));
        Form1->showMinimized();
        QTRY_VERIFY(Form1->isMinimized());
        // The clock is five seconds on, yet the label keeps the text it had when the window was
        // minimised. After restoring, the test makes no tick of its own: the time left, 6 min
        // 54.999 s, has to appear as 55 s.
        tickAt("14:30:05.001");
        QCOMPARE(label("countdown")->text(), QStringLiteral("za 7 min 0 s"));
        Form1->showNormal();
        QTRY_COMPARE(label("countdown")->text(), QStringLiteral("za 6 min 55 s"));
        QVERIFY(Form1->isArmed());
    }

    // The set time is kept as an hour and minute of local time, so the same instant is nearer or
    // farther depending on the zone. The clock here holds UTC and turns it into local time at each
    // reading.
    void aTimeZoneChangeMovesTheCountdown()
    {
        class InstantClock final : public Clock {
        public:
            // 13:30:00.001 UTC is 14:30:00.001 in Belgrade in winter, so 14:37 is 7 min away once
            // rounded up.
            QDateTime utc = QDateTime(QDate(2026, 12, 22), QTime(13, 30, 0, 1), QTimeZone::utc());
            QDateTime now() const override
            {
                // Makes the C library take up the present value of TZ, so a zone changed through
                // the environment between two readings takes effect at the second.
                tzset();
                return utc.toLocalTime();
            }
        } instant;
        ::setClock(&instant);
        guarded([] { Form1->takeFilm(QUrl::fromLocalFile(clip)); });
        confirmTime(14, 37);
        QCOMPARE(label("countdown")->text(), QStringLiteral("za 7 min 0 s"));
        instant.utc = instant.utc.addSecs(1);
        // In London the instant reads 13:30:01.001, an hour earlier than in Belgrade. 14:37 there
        // is 1 h 6 min 58.999 s off, shown as 59 s.
        qputenv("TZ", "Europe/London");
        guarded([] { Form1->Timer1Timer(); });
        // The zone is put back before the comparison: a failing QCOMPARE returns at once and would
        // leave the later tests in London time.
        qputenv("TZ", "Europe/Belgrade");
        tzset();
        QCOMPARE(label("countdown")->text(), QStringLiteral("za 1 h 6 min 59 s"));
        ::setClock(&fakeClock);
    }

    void cancelling_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("choices");
        QTest::newRow("click") << "click" << QStringList{};
        QTest::newRow("Tab from the time button, then Space") << "tab" << QStringList{};
        QTest::newRow("Alt+O") << "mnemonic" << QStringList{};
        QTest::newRow("click, fullscreen on") << "click" << QStringList{"fullscreen"};
        QTest::newRow("Alt+O, every day on") << "mnemonic" << QStringList{"daily"};
        QTest::newRow("Tab, both on") << "tab" << QStringList{"fullscreen", "daily"};
        // "shown" is not a choice in the area. It makes the test play one daily showing first and
        // cancel the one that follows.
        QTest::newRow("click, every day on, after a showing") << "click" << QStringList{"daily", "shown"};
    }
    void cancelling()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, choices);
        guarded([] { Form1->takeFilm(QUrl::fromLocalFile(clip)); });
        confirmAt(QStringLiteral("14:30:00.000"), QStringLiteral("14:37"));
        panel()->fullScreenBox()->setChecked(choices.contains(QStringLiteral("fullscreen")));
        panel()->dailyBox()->setChecked(choices.contains(QStringLiteral("daily")));
        if (choices.contains(QStringLiteral("shown"))) {
            // Played today at 14:37; armed for tomorrow's.
            tickAt(QStringLiteral("14:37:00.001"));
            // With the daily choice on, the tick at the minute both starts the film and arms the
            // next day's showing, so the form stays armed while the film plays.
            QVERIFY(Form1->isArmed());
            QTRY_VERIFY(Form1->plejer->isFilmOnScreen());
            click(barPart<QToolButton>(playerPart<ControlBar>(Form1->plejer), "stop"));
            QTRY_VERIFY(panel()->isVisible());
            QCOMPARE(panel()->lines().value(2), QStringLiteral("sutra u 14:37"));
            tickAt(QStringLiteral("2026-12-23 14:36:57.001"));
        } else {
            tickAt(QStringLiteral("14:36:57.001"));
        }
        // Three seconds before the minute the film is already loaded in the player. Cancelling is
        // tried at this late point so that it has this preparation to undo as well as the armed
        // time.
        QCOMPARE(Form1->plejer->preparedURL(), clip);
        QPushButton* cancel = panel()->cancelButton();
        QVERIFY(cancel->isVisible());
        if (how == QLatin1String("click")) {
            click(cancel);
        } else {
            Form1->activateWindow();
            QTRY_VERIFY(Form1->isActiveWindow());
            if (how == QLatin1String("tab")) {
                Form1->Button2->setFocus();
                QTest::keyClick(Form1->Button2, Qt::Key_Tab);
                QCOMPARE(QApplication::focusWidget(), cancel);
                QTest::keyClick(cancel, Qt::Key_Space);
            } else {
                QTest::keyClick(Form1, Qt::Key_O, Qt::AltModifier);
            }
        }
        // A mnemonic clicks as the mouse does, a moment later.
        QTRY_VERIFY(!Form1->isArmed());
        QVERIFY(!Form1->Timer1->isActive());
        QVERIFY(Form1->plejer->preparedURL().isEmpty());
        QCOMPARE(panel()->lines(), (QStringList{"clip.avi", "Podesite vreme puštanja."}));
        QVERIFY(!cancel->isVisible());
        QVERIFY(!panel()->fullScreenBox()->isVisible());
        QVERIFY(!panel()->dailyBox()->isVisible());
        // The minute comes and nothing plays, today or the next day.
        int started = 0;
        // The signal carries true when a film comes on screen and false when it goes, so adding
        // the flag counts the starts only.
        connect(Form1->plejer, &MediaPlayer::filmOnScreenChanged, this, [&](bool on) { started += on; });
        // The timer is stopped by now, but the handler is called directly at the set minute, on
        // that day and on a later one. It must do nothing by itself, not merely because no tick
        // arrives.
        tickAt(QStringLiteral("14:37:00.001"));
        tickAt(QStringLiteral("2026-12-24 14:37:00.001"));
        QCOMPARE(started, 0);
        // Cancelling leaves the player's film address alone. It is empty if nothing was played and
        // stays set after a showing, hence the comparison with the "shown" choice.
        QCOMPARE(Form1->plejer->URL().isEmpty(), !choices.contains(QStringLiteral("shown")));
        QVERIFY(!Form1->plejer->isShowingFilm());
        QVERIFY(!Form1->plejer->isFullScreenMode());
        // A new time arms again, with the choices as they were.
        confirmAt(QStringLiteral("14:38:00.000"), QStringLiteral("14:40"));
        QCOMPARE(panel()->lines().value(2), QStringLiteral("danas u 14:40"));
        QCOMPARE(panel()->fullScreenBox()->isChecked(), choices.contains(QStringLiteral("fullscreen")));
        QCOMPARE(panel()->dailyBox()->isChecked(), choices.contains(QStringLiteral("daily")));
    }

    // The choices by keyboard: after "Otkaži" in the Tab order, each with
    // its Alt key; they survive a new film and a new time.
    void theChoicesByKeyboard()
    {
        guarded([] { Form1->takeFilm(QUrl::fromLocalFile(clip)); });
        confirmAt(QStringLiteral("14:30:00.000"), QStringLiteral("14:37"));
        Form1->activateWindow();
        QTRY_VERIFY(Form1->isActiveWindow());
        QCheckBox* fullScreen = panel()->fullScreenBox();
        QCheckBox* daily = panel()->dailyBox();
        Form1->Button2->setFocus();
        QTest::keyClick(Form1->Button2, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), panel()->cancelButton());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), fullScreen);
        QTest::keyClick(fullScreen, Qt::Key_Space);
        QVERIFY(fullScreen->isChecked());
        QTest::keyClick(fullScreen, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), daily);
        QTest::keyClick(daily, Qt::Key_Space);
        QVERIFY(daily->isChecked());
        // The lines are the film, the heading, the time and then the choices, so index 3 is the
        // choices. With both turned off that line disappears and the countdown moves up to the
        // same index, which the check further down uses.
        QCOMPARE(panel()->lines().value(3), QStringLiteral("preko celog ekrana, svaki dan"));
        // Alt+C and Alt+S, from anywhere in the window.
        Form1->Button1->setFocus();
        QTest::keyClick(Form1, Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(!fullScreen->isChecked());
        QTest::keyClick(Form1, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(!daily->isChecked());
        QCOMPARE(panel()->lines().value(3), QStringLiteral("za 7 min 0 s"));
        QTest::keyClick(Form1, Qt::Key_C, Qt::AltModifier);
        QTest::keyClick(Form1, Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(fullScreen->isChecked() && daily->isChecked());
        // Each Alt key is the window's only one with its letter.
        QStringList keys;
        // Collects the letter behind the first "&" of each button's text, in lower case, so "&Kraj
        // u 14:37" gives "k". A set drops duplicates, so it is as large as the list only when no
        // letter occurs twice.
        for (QAbstractButton* b : Form1->findChildren<QAbstractButton*>()) {
            const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
            if (amp >= 0 && amp + 1 < b->text().size())
                keys << b->text().mid(amp + 1, 1).toLower();
        }
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
        QVERIFY(keys.contains(QStringLiteral("c")) && keys.contains(QStringLiteral("s")) && keys.contains(QStringLiteral("k")));
        // The film's end at the minute: last in the Tab order, Alt+K, off
        // until turned on, its text with the set time.
        QCheckBox* end = panel()->endBox();
        QVERIFY(!end->isChecked());
        QCOMPARE(end->text(), QStringLiteral("&Kraj u 14:37"));
        panel()->loginBox()->setFocus();
        QTest::keyClick(panel()->loginBox(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), end);
        Form1->Button1->setFocus();
        QTest::keyClick(Form1, Qt::Key_K, Qt::AltModifier);
        QTRY_VERIFY(end->isChecked());
        // The choice is turned off again before the new time below, where the expected heading is
        // the one for a start at the set minute and not for an end.
        QTest::keyClick(Form1, Qt::Key_K, Qt::AltModifier);
        QTRY_VERIFY(!end->isChecked());

        chooseFilm(other);
        confirmAt(QStringLiteral("14:31:00.000"), QStringLiteral("15:00"));
        QVERIFY(fullScreen->isChecked() && daily->isChecked());
        QCOMPARE(panel()->lines(), (QStringList{"clip.mpeg", "Vreme puštanja:", "danas u 15:00",
                                                "preko celog ekrana, svaki dan", "za 29 min 0 s"}));
    }

    // Sound off is said while armed, whichever way it was turned off; a
    // film chosen puts the volume to 100 and leaves the sound off.
    void theMutedWarning_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("the bar's button") << "button";
        QTest::newRow("M") << "key";
    }
    void theMutedWarning()
    {
        QFETCH(QString, how);
        const QString warning = QStringLiteral("Zvuk je isključen.");
        guarded([] { Form1->takeFilm(QUrl::fromLocalFile(clip)); });
        MediaPlayer* player = Form1->plejer;
        // Toggles the sound by the way the row names, so the same lambda turns it off at first and
        // on again at the end. The key needs the window active and the focus in the player to
        // reach it.
        const auto mute = [&] {
            if (how == QLatin1String("button")) {
                click(barPart<QToolButton>(playerPart<ControlBar>(player), "mute"));
            } else {
                Form1->activateWindow();
                QTRY_VERIFY(Form1->isActiveWindow());
                player->setFocus();
                QTest::keyClick(player, Qt::Key_M);
            }
        };
        // Not armed: nothing said.
        mute();
        QTRY_VERIFY(player->isMuted());
        QVERIFY(!panel()->lines().contains(warning));
        confirmAt(QStringLiteral("14:30:10.000"), QStringLiteral("14:37"));
        // While armed with no choice on, the lines are the film, the heading, the time, the
        // countdown and the warning, so the warning is at index 4.
        QCOMPARE(panel()->lines().value(4), warning);
        QVERIFY(panel()->accessibleDescription().endsWith(warning));
        // The volume is moved away from 100 so that the film chosen below visibly raises it. The
        // spy is made after this and before the choice, so that the player's answer to the choice
        // is not lost.
        player->settings().setVolume(40);
        QSignalSpy volumes(playerPart<MpvCore>(player), &MpvCore::volumeChanged);
        chooseFilm(other);
        QCOMPARE(player->settings().volume(), 100);
        // The choice asks the player for the volume alone: once the player
        // has given its word on it, the sound is still off.
        QTRY_VERIFY(volumeHeard(volumes, 100));
        QVERIFY(player->isMuted());
        QCOMPARE(barPart<QToolButton>(playerPart<ControlBar>(player), "mute")->accessibleName(), QStringLiteral("Uključi zvuk"));
        QCOMPARE(panel()->lines().value(4), warning);
        // Sound on: gone at once, with no tick.
        mute();
        QTRY_VERIFY(!player->isMuted());
        QTRY_VERIFY(!panel()->lines().contains(warning));
        QVERIFY(!panel()->accessibleDescription().contains(warning));
    }

    // No film: said at once, and at the minute the error box still comes.
    void noFilmIsSaidAtOnceAndAtTheMinute()
    {
        confirmAt(QStringLiteral("14:30:00.000"), QStringLiteral("14:37"));
        QCOMPARE(panel()->lines().value(0), QStringLiteral("Film nije izabran!"));
        // Choosing one in time puts it in place.
        chooseFilm(clip);
        QCOMPARE(panel()->lines().value(0), QStringLiteral("clip.avi"));
        // Takes the film away while the time stays set. The minute then comes with nothing to
        // play, which is the case the error box is for.
        Form1->film.clear();
        // Has to be set up before the tick: a message box holds up the code that opens it, and a
        // watcher made afterwards would come too late to close it.
        auto error = dismissNextMessage();
        tickAt(QStringLiteral("14:37:00.001"));
        QTRY_VERIFY(error->seen);
        QCOMPARE(error->text, QStringLiteral("Došlo je vreme puštanja, ali film nije izabran."));
        QCOMPARE(panel()->lines(), QStringList{"Izaberite film i podesite vreme puštanja."});
        QVERIFY(panel()->isVisible());
    }

    // The area is out of the way when the prepared film's first frame shows,
    // while it plays, and when the bar's play button starts it again; it is
    // back when the film stops.
    void theAreaGivesWayToTheFilm()
    {
        guarded([] { Form1->takeFilm(QUrl::fromLocalFile(clip)); });
        confirmAt(QStringLiteral("14:36:50.000"), QStringLiteral("14:37"));
        tickAt(QStringLiteral("14:36:57.001"));
        // At 14:36:57.001 the film is loaded in the player, yet the area stays visible and goes on
        // counting, with 2.999 s shown as 3.
        QCOMPARE(Form1->plejer->preparedURL(), clip);
        QVERIFY(panel()->isVisible());
        QCOMPARE(panel()->lines().value(3), QStringLiteral("za 3 s"));
        int framesUnderTheArea = 0;
        // Adds 1 for each frame drawn while the area is still visible, since true counts as 1. It
        // stays at 0 as long as the area leaves before the first frame.
        connect(Form1->plejer, &MediaPlayer::frameDrawn, this, [&] { framesUnderTheArea += panel()->isVisible(); });
        tickAt(QStringLiteral("14:37:00.001"));
        QVERIFY(!Form1->isArmed());
        // Checked directly after the tick, with no wait: the area is hidden within the tick itself
        // and not when the first frame arrives.
        QVERIFY(!panel()->isVisible());
        QTRY_VERIFY(Form1->plejer->framesDrawn() > 5);
        QVERIFY(!panel()->isVisible());
        QCOMPARE(framesUnderTheArea, 0);

        ControlBar* bar = playerPart<ControlBar>(Form1->plejer);
        click(barPart<QToolButton>(bar, "stop"));
        QTRY_VERIFY(panel()->isVisible());
        QCOMPARE(panel()->lines(), (QStringList{"clip.avi", "Podesite vreme puštanja."}));
        // The count of frames drawn is not reset by a stop, so the new playing is measured from
        // the number reached so far.
        const int frames = Form1->plejer->framesDrawn();
        click(barPart<QToolButton>(bar, "play"));
        QVERIFY(!panel()->isVisible());
        QTRY_VERIFY(Form1->plejer->framesDrawn() > frames + 5);
        // The player may still report the stop late, after the new start,
        // and be idle for a moment: the area is back for at most a frame.
        QVERIFY(framesUnderTheArea <= 1);
        QVERIFY(!panel()->isVisible());
        // Its own end (a 3 s film) brings the area back.
        QTRY_VERIFY(panel()->isVisible());
    }

    // Started by the player itself (its keys do this): the file loads
    // before the first frame shows, and the area is gone by then.
    void aFilmStartedInThePlayerHidesTheArea()
    {
        QVERIFY(panel()->isVisible());
        int framesUnderTheArea = 0;
        connect(Form1->plejer, &MediaPlayer::frameDrawn, this, [&] { framesUnderTheArea += panel()->isVisible(); });
        // No message is expected here. The watcher is set up only so that the last line can show
        // that none came while the film was started and closed from within the player.
        auto error = dismissNextMessage();
        Form1->plejer->setURL(clip);
        QTRY_VERIFY(Form1->plejer->framesDrawn() > 5);
        QCOMPARE(framesUnderTheArea, 0);
        QVERIFY(!panel()->isVisible());
        Form1->plejer->close();
        QTRY_VERIFY(panel()->isVisible());
        QVERIFY(!error->seen);
    }

    void screenReadersGetTheTexts()
    {
        guarded([] { Form1->takeFilm(QUrl::fromLocalFile(clip)); });
        confirmAt(QStringLiteral("14:30:10.000"), QStringLiteral("14:37"));
        QAccessibleInterface* area = QAccessible::queryAccessibleInterface(panel());
        QVERIFY(area);
        QCOMPARE(area->text(QAccessible::Name), QStringLiteral("Puštanje filma"));
        // The area's description leaves the countdown out; a screen reader finds it in the
        // countdown's own label, listed among the children below.
        QCOMPARE(area->text(QAccessible::Description), QStringLiteral("clip.avi Vreme puštanja: danas u 14:37"));
        QStringList names;
        // Hidden labels and boxes are still children of the area, so only the visible ones are
        // gathered. Each becomes name/role, and comparing the whole list also fixes the order in
        // which they are read.
        for (int i = 0; i < area->childCount(); ++i)
            if (area->child(i)->object() && static_cast<QWidget*>(area->child(i)->object())->isVisible())
                names << area->child(i)->text(QAccessible::Name) + QLatin1Char('/') + QString::number(area->child(i)->role());
        QCOMPARE(names, (QStringList{"clip.avi/" + QString::number(QAccessible::StaticText),
                                     "Vreme puštanja:/" + QString::number(QAccessible::StaticText),
                                     "danas u 14:37/" + QString::number(QAccessible::StaticText),
                                     "za 6 min 50 s/" + QString::number(QAccessible::StaticText),
                                     "Otkaži/" + QString::number(QAccessible::Button),
                                     "Preko celog ekrana/" + QString::number(QAccessible::CheckBox),
                                     "Svaki dan/" + QString::number(QAccessible::CheckBox),
                                     "Pokreni pri prijavi/" + QString::number(QAccessible::CheckBox),
                                     "Kraj u 14:37/" + QString::number(QAccessible::CheckBox)}));
        // The choices: each box says whether it is on, and the area's text
        // reads them with the time.
        const auto checked = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->state().checked; };
        QVERIFY(!checked(panel()->fullScreenBox()) && !checked(panel()->dailyBox()));
        click(panel()->fullScreenBox());
        QVERIFY(checked(panel()->fullScreenBox()));
        QCOMPARE(area->text(QAccessible::Description),
                 QStringLiteral("clip.avi Vreme puštanja: danas u 14:37, preko celog ekrana"));
        click(panel()->dailyBox());
        QVERIFY(checked(panel()->dailyBox()));
        QCOMPARE(area->text(QAccessible::Description),
                 QStringLiteral("clip.avi Vreme puštanja: danas u 14:37, preko celog ekrana, svaki dan"));
    }

    void aLongNameIsShortenedInTheMiddle()
    {
        QTemporaryDir dir;
        const QString name = QStringLiteral("Veoma-dugacko-ime-filma-koje-ne-staje-u-jedan-red-ni-blizu.avi");
        // The copy gives a real file with a long name, which goes when the temporary directory is
        // deleted at the end of the test. The check on copy() keeps a failed copy from showing up
        // as a fault of the label.
        QVERIFY(QFile::copy(clip, dir.filePath(name)));
        guarded([&] { Form1->takeFilm(QUrl::fromLocalFile(dir.filePath(name))); });
        QLabel* film = label("film");
        // The start of the name and its extension must both survive, with the ellipsis somewhere
        // between. The full path stays available in the tooltip and, for screen readers, in the
        // label's description.
        QVERIFY(film->text().startsWith(QStringLiteral("Veoma")));
        QVERIFY(film->text().endsWith(QStringLiteral(".avi")));
        QVERIFY(film->text().contains(QChar(0x2026)));
        QVERIFY(film->sizeHint().width() <= film->width());
        QCOMPARE(film->toolTip(), dir.filePath(name));
        QCOMPARE(film->accessibleDescription(), dir.filePath(name));
    }

    // Dropped on the main window: one local film is taken as the dialog's
    // choice is; anything else gets an error box and changes nothing.
    void aDroppedFilm_data()
    {
        // An empty error means that the drop must succeed; otherwise the column holds the whole
        // text of the message box.
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("error");
        QTest::newRow("a film") << QList<QUrl>{QUrl::fromLocalFile(clip)} << QString();
        QTest::newRow("a folder") << QList<QUrl>{QUrl::fromLocalFile(TEST_MEDIA_DIR)}
                                  << "Film \"" TEST_MEDIA_DIR "\" ne može da se izabere: to je fascikla, a ne fajl.";
        QTest::newRow("a missing file") << QList<QUrl>{QUrl::fromLocalFile(TEST_MEDIA_DIR "/nema.avi")}
                                        << "Film \"" TEST_MEDIA_DIR "/nema.avi\" ne može da se izabere: fajl ne postoji.";
        QTest::newRow("not on this computer")
            << QList<QUrl>{QUrl(QStringLiteral("https://example.org/film.avi"))}
            << "Film \"https://example.org/film.avi\" ne može da se izabere: to nije fajl na ovom računaru.";
        QTest::newRow("two films") << QList<QUrl>{QUrl::fromLocalFile(clip), QUrl::fromLocalFile(other)}
                                   << "Prevučeno je više fajlova odjednom; prevucite samo jedan film.";
    }
    void aDroppedFilm()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, error);
        // Another film and a volume of 30 are set first, so that a refused drop can be seen to
        // leave both alone and an accepted one to change both.
        Form1->film = other;
        Form1->plejer->settings().setVolume(30);
        QMimeData data;
        data.setUrls(urls);
        const QPoint at = Form1->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form1, &enter);
        // Entering is accepted in each row, even for a folder or a web address. The refusal comes
        // only with the drop, where the message can say why.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        auto box = dismissNextMessage();
        QSignalSpy volumes(playerPart<MpvCore>(Form1->plejer), &MpvCore::volumeChanged);
        QApplication::sendEvent(Form1, &drop);
        QCOMPARE(drop.isAccepted(), error.isEmpty());
        if (error.isEmpty()) {
            // The film may be taken after the drop event has returned, so the test waits for it,
            // while the event's acceptance is already settled above.
            QTRY_COMPARE(Form1->film, clip);
            QCOMPARE(Form1->plejer->settings().volume(), 100);
            QCOMPARE(panel()->lines().value(0), QStringLiteral("clip.avi"));
            // The dialog offers it next time.
            QString offered;
            // The handler has to be in place before the click, since the modal dialog keeps the
            // click from returning until it is closed. It is closed by rejecting, so the film must
            // stay as the drop left it.
            onNextModal<QFileDialog>([&](QFileDialog* d) {
                offered = d->selectedFiles().value(0);
                d->reject();
            });
            click(Form1->Button1);
            QCOMPARE(offered, clip);
            QCOMPARE(Form1->film, clip);
            // A refusal of the volume the film set would come before the
            // player's word on it.
            QTRY_VERIFY(volumeHeard(volumes, 100));
            QVERIFY(!box->seen);
        } else {
            QTRY_VERIFY(box->seen);
            QCOMPARE(box->text, error);
            QCOMPARE(box->icon, QMessageBox::Critical);
            QCOMPARE(Form1->film, other);
            QCOMPARE(Form1->plejer->settings().volume(), 30);
        }
    }

    // A film from the command line or a drop opens the dialog on a filter
    // that lists it.
    void theDialogShowsTheFilmsKind()
    {
        QTemporaryDir dir;
        const QString mkv = dir.filePath(QStringLiteral("film.mkv"));
        // This is the same AVI content under another name, so the filter can only follow from the
        // name. No filter but the one for all files lists .mkv here, while clip.mpeg has its own.
        QVERIFY(QFile::copy(clip, mkv));
        for (const QString& path : {other, mkv}) {
            guarded([&] { Form1->takeFilm(QUrl::fromLocalFile(path)); });
            QString filter;
            onNextModal<QFileDialog>([&](QFileDialog* d) {
                filter = d->selectedNameFilter();
                d->reject();
            });
            click(Form1->Button1);
            QVERIFY2(filter.startsWith(path == mkv ? QStringLiteral("Svi fajlovi") : QStringLiteral("Mpeg fajlovi")),
                     qPrintable(filter));
        }
    }

    void theCommandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("film");
        QTest::addColumn<QString>("error");
        using A = CommandLine::Action;
        QTest::newRow("nothing") << QStringList{} << int(A::Run) << "" << "";
        QTest::newRow("a film") << QStringList{"film.avi"} << int(A::Run) << "film.avi" << "";
        QTest::newRow("after --") << QStringList{"--", "-film.avi"} << int(A::Run) << "-film.avi" << "";
        QTest::newRow("a lone dash is a name") << QStringList{"-"} << int(A::Run) << "-" << "";
        QTest::newRow("--help") << QStringList{"--help"} << int(A::Help) << "" << "";
        // Asking for help wins over the faults beside it: this row also has two films and an
        // unknown option, and each of those alone ends in Fail.
        QTest::newRow("-h beside anything") << QStringList{"a", "b", "--bad", "-h"} << int(A::Help) << "" << "";
        QTest::newRow("--version") << QStringList{"--version", "film.avi"} << int(A::Version) << "" << "";
        // An option that takes a value uses up the next argument, so ":1" and "xcb" are not
        // mistaken for films. A value joined by "=" and an option without one use up nothing more,
        // and options come with one dash or two.
        QTest::newRow("Qt's options and their values")
            << QStringList{"-display", ":1", "--platform", "xcb", "-style=fusion", "-reverse", "film.avi"} << int(A::Run)
            << "film.avi" << "";
        QTest::newRow("--help after -- is a name") << QStringList{"--", "--help"} << int(A::Run) << "--help" << "";
        QTest::newRow("an unknown option") << QStringList{"--loop", "film.avi"} << int(A::Fail) << ""
                                           << "pustifilm: nepoznata opcija „--loop“.\nPomoć: pustifilm --help\n";
        QTest::newRow("two films") << QStringList{"a.avi", "b.avi"} << int(A::Fail) << ""
                                   << "pustifilm: zadato je više filmova (a.avi, b.avi), a pušta se jedan: navedite "
                                      "samo jedan.\nPomoć: pustifilm --help\n";
        const QString help = QStringLiteral("\nPomoć: pustifilm --help\n");
        QTest::newRow("--end-at without a time") << QStringList{"--end-at"} << int(A::Fail) << ""
                                                 << "pustifilm: opciji --end-at treba vreme, npr. --end-at 20:00." + help;
        QTest::newRow("--end-at with no such time") << QStringList{"--end-at=24:00", "f.avi"} << int(A::Fail) << ""
                                                    << "pustifilm: „24:00“ nije vreme za --end-at: zadajte sate i "
                                                       "minute kao ČČ:MM, od 0:00 do 23:59." + help;
        QTest::newRow("--end-at without a film") << QStringList{"--end-at", "10:00"} << int(A::Fail) << ""
                                                 << "pustifilm: uz --end-at treba navesti film koji se pušta." + help;
        QTest::newRow("--at and --end-at") << QStringList{"--at", "9:00", "--end-at", "10:00", "f.avi"} << int(A::Fail)
                                           << "" << "pustifilm: --at i --end-at ne idu zajedno: zadajte početak ili kraj filma." + help;
        QTest::newRow("--daily alone") << QStringList{"--daily", "f.avi"} << int(A::Fail) << ""
                                       << "pustifilm: --daily važi samo uz --at ČČ:MM ili --end-at ČČ:MM." + help;
        QTest::newRow("--end-at with its choices") << QStringList{"--end-at", "10:00", "--daily", "--fullscreen", "f.avi"}
                                                   << int(A::Run) << "f.avi" << "";
    }
    void theCommandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, action);
        QFETCH(QString, film);
        QFETCH(QString, error);
        using A = CommandLine::Action;
        // The program's name goes first, as in argv, because the parser is given the whole list
        // and the rows hold only what follows the name.
        const CommandLine c = CommandLine::parse(QStringList{"pustifilm"} + arguments);
        QCOMPARE(int(c.action), action);
        QCOMPARE(c.film, film);
        QCOMPARE(c.error, error);
        // Applies only to rows that begin with --end-at and are accepted; those use 10:00 with
        // both choices, so hour 10 and minute 0 are expected. The refused rows are judged by their
        // error text alone.
        if (arguments.value(0) == QLatin1String("--end-at") && action == int(A::Run))
            QVERIFY(c.endAt && c.atHour == 10 && c.atMinute == 0 && c.daily && c.fullScreen);
    }

    void filmArgumentsAsUrls_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("relative") << "clip.avi" << QUrl::fromLocalFile("/home/u/clip.avi");
        // Joined to the base, this is /home/u/../x/clip.avi, which the comparison reduces to
        // /home/x/clip.avi. The test normalizes the result itself, so filmUrl may return either
        // form.
        QTest::newRow("up and down") << "../x/clip.avi" << QUrl::fromLocalFile("/home/x/clip.avi");
        QTest::newRow("absolute") << "/tmp/a b.avi" << QUrl::fromLocalFile("/tmp/a b.avi");
        // Read as a URL, "a:b.avi" would have the scheme "a". It must be taken as a file in the
        // given directory, while the file: and http: rows stay URLs.
        QTest::newRow("a colon in the name") << "a:b.avi" << QUrl::fromLocalFile("/home/u/a:b.avi");
        QTest::newRow("file URL") << "file:///tmp/a%20b.avi" << QUrl::fromLocalFile("/tmp/a b.avi");
        QTest::newRow("web URL") << "http://example.org/f.avi" << QUrl("http://example.org/f.avi");
    }
    void filmArgumentsAsUrls()
    {
        QFETCH(QString, argument);
        QFETCH(QUrl, url);
        QCOMPARE(CommandLine::filmUrl(argument, QStringLiteral("/home/u")).adjusted(QUrl::NormalizePathSegments), url);
    }
};

int main(int argc, char** argv)
{
    // Local time as in Serbia, with its daylight-saving changes.
    qputenv("TZ", "Europe/Belgrade");
    // The zone is set and made known to the C library before the application object exists and
    // before any test reads a local time.
    tzset();
    // "Pokreni pri prijavi" writes its entry here, not in the user's own.
    QTemporaryDir config;
    // Set before the application object is made, so that code asking for the settings folder finds
    // the temporary one from the start. config is declared ahead of app and test and so is
    // destroyed after both, which keeps the folder in place as long as they live.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    Application app(argc, argv);
    ArmedTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_armed.moc"
