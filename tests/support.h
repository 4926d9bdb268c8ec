#pragma once

// Shared pieces of the GUI tests: the real application object, a clock the
// test sets, and drivers for the modal boxes the program opens.

#include "guard.h"
#include "support/Clock.h"
#include "OffsetClock.h"
#include "parts.h"
#include "PlayerFaults.h"
#include "Unit1.h"
#include "Unit2.h"
#include "startup/Application.h"
#include "support/Guard.h"
#include "player/VideoView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QBackingStore>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>


// Clicks as the user does, so what a handler raises reaches the
// application's error box.
inline void click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

// A film made for the test, quietly, over any file of that name.
inline bool ffmpeg(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                 QStringLiteral("error"), QStringLiteral("-y")} + arguments);
    // Not a wait for the program: a 4K film takes a few seconds to make.
    return p.waitForFinished(4 * guardMsecs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The frame the view drew last: the one it holds in its own buffer (prepared
// out of sight, or copied onto a surface that does not take it straight), or
// else the window's own pixels under it, where it rendered straight. Its
// buffer then still holds whatever it last kept, perhaps another film's.
inline QImage heldFrame(VideoView* view)
{
    QBackingStore* store = view->backingStore();
    QPaintDevice* device = store ? store->paintDevice() : nullptr;
    if (view->holdsFrame() || !device || device->devType() != QInternal::Image)
        return view->frameBuffer();
    const auto* window = static_cast<const QImage*>(device);
    const qreal dpr = window->devicePixelRatio();
    const QPoint at = (QPointF(view->mapTo(view->window(), QPoint())) * dpr).toPoint();
    return window->copy(QRect(at, (QSizeF(view->size()) * dpr).toSize()));
}

// A clock that shows what the test set, so each tick reads exactly that.
// A film held to the clock reads it as running on from there: time passes
// while it plays.
class FakeClock final : public Clock {
public:
    // Where every test starts: one row's minute is never the next row's now.
    static QDateTime start() { return QDateTime(QDate(2026, 12, 22), QTime(14, 37, 10)); }
    QDateTime time = start();
    QDateTime now() const override { return time; }
    qint64 msecsSinceEpoch() const override
    {
        if (time != m_runsFrom) {
            m_runsFrom = time;
            m_since.start();
        }
        return time.toMSecsSinceEpoch() + m_since.elapsed();
    }
    void set(int h, int m, int s = 0, int ms = 0) { time = QDateTime(time.date(), QTime(h, m, s, ms)); }

private:
    mutable QDateTime m_runsFrom;
    mutable QElapsedTimer m_since;
};

// What a driven modal box showed.
struct ModalSeen {
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Owns the pending drivers, so none outlives the test that set it up.
inline QObject* modalDrivers()
{
    static QObject* drivers = new QObject(qApp);
    return drivers;
}
inline void cancelModalDrivers() { qDeleteAll(modalDrivers()->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)); }

// Runs handler on the next visible modal widget of type T (that wanted
// accepts, when given), from inside its own event loop. Returns what was
// seen, filled in once it has appeared.
template <class T>
std::shared_ptr<ModalSeen> onNextModal(std::function<void(T*)> handler, int timeoutMs = guardMsecs,
                                       std::function<bool(T*)> wanted = {})
{
    auto seen = std::make_shared<ModalSeen>();
    auto* poll = new QTimer(modalDrivers());
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        T* w = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible() || (wanted && !wanted(w))) {
            if (started->elapsed() > timeoutMs)
                poll->deleteLater();
            return;
        }
        poll->stop();
        poll->deleteLater();
        seen->seen = true;
        seen->title = w->windowTitle();
        if constexpr (std::is_same_v<T, QMessageBox>) {
            seen->text = w->text();
            seen->icon = w->icon();
        }
        handler(w);
    });
    poll->start(5);
    return seen;
}

// Dismisses the next message box with its OK button.
inline std::shared_ptr<ModalSeen> dismissNextMessage()
{
    return onNextModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
}

// Dismisses the next error box, letting other messages pass.
inline std::shared_ptr<ModalSeen> dismissNextError()
{
    return onNextModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); }, guardMsecs,
                                    [](QMessageBox* box) { return box->icon() == QMessageBox::Critical; });
}

// Picks path in the next file dialog, or cancels it for an empty path.
inline std::shared_ptr<ModalSeen> answerFileDialog(const QString& path, const QString& filter = {})
{
    return onNextModal<QFileDialog>([=](QFileDialog* dialog) {
        if (!filter.isEmpty())
            dialog->selectNameFilter(filter);
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // As a user types it into the name field, once the offered file is
        // no longer selected in the list (a person is slower than the list).
        dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"))->clearSelection();
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// Picks path by selecting it in the next file dialog's list, as a click on
// it does, and accepts.
inline std::shared_ptr<ModalSeen> pickInFileDialog(const QString& path)
{
    return onNextModal<QFileDialog>([=](QFileDialog* dialog) {
        const QFileInfo info(path);
        dialog->setDirectory(info.path());
        auto* view = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView"));
        QModelIndex found;
        const bool listed = QTest::qWaitFor([&] {
            for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i) {
                const QModelIndex index = view->model()->index(i, 0, view->rootIndex());
                if (index.data().toString() == info.fileName())
                    found = index;
            }
            return found.isValid();
        }, guardMsecs);
        if (!listed) {
            dialog->reject();
            return;
        }
        view->selectionModel()->select(found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

// One tick of the scheduler, delivered as the timer's is: from the event
// loop, through the guard. Returns once it has run.
inline void deliverTick()
{
    int ran = 0;
    QMetaObject::invokeMethod(Form1, [&] { ++ran; guarded([] { Form1->Timer1Timer(); }); }, Qt::QueuedConnection);
    while (!ran)
        QCoreApplication::processEvents();
}

// Fresh windows for each test, shown as at start-up, with the test's clock.
class FormsFixture : public QObject {
    Q_OBJECT
protected:
    FakeClock fakeClock;

    void createForms()
    {
        setClock(&fakeClock);
        // A showing held to the test's clock would skip whatever a slow
        // machine took to start it, and a short film would be over: the
        // hold has tests of its own, on clocks that run.
        qputenv("PUSTIFILM_CLOCK_HOLD", "off");
        application()->createForms();
        Form1->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form1, guardMsecs));
        // As the program does once the player's library is loaded.
        Form1->plejer->join();
    }
    void destroyForms()
    {
        cancelModalDrivers();
        application()->destroyForms();
        setClock(nullptr);
    }
    // Opens the time window, sets the fields and confirms with OK,
    // dismissing the message. Returns the message text.
    QString confirmTime(int h, int m)
    {
        click(Form1->Button2);
        Form2->satSpin->setValue(h);
        Form2->minutSpin->setValue(m);
        auto seen = dismissNextMessage();
        click(Form2->Button1);
        return seen->text;
    }
    void pickFilm(const QString& path)
    {
        auto seen = pickInFileDialog(path);
        click(Form1->Button1);
    }
    void chooseFilm(const QString& path)
    {
        auto seen = answerFileDialog(path);
        click(Form1->Button1);
    }

private slots:
    void init()
    {
        fakeClock.time = FakeClock::start();
        createForms();
    }
    void cleanup() { destroyForms(); }
};

#define PUSTIFILM_TEST_MAIN(TestClass)                                                                                \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        Application app(argc, argv);                                                                                   \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
