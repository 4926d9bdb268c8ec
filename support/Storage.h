#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QThreadPool;

// Work that touches a film's storage runs here, off the GUI thread: a share
// that hangs holds a worker of these, never the window. The pool is never
// waited for, so a worker stuck in a kernel call does not keep the program
// from ending.
namespace Storage {

// How long the storage has to answer before the film is said unreadable.
constexpr int limitMsecs = 2000;

QThreadPool* threads();
void start(std::function<void()> work);

// One piece of work and its answer. The work may say what it is reading,
// for the text of a storage that does not answer.
template <class T>
class Call {
public:
    struct State {
        std::mutex lock;
        std::condition_variable done;
        std::optional<T> answer;
        QString reading;
        bool taken = false;
        // Where the answer goes: nowhere once its receiver is gone.
        QObject* receiver = nullptr;
        std::function<void(T)> answered;
    };
    using Work = std::function<T(const std::function<void(const QString&)>& reading)>;

    // Starts work; its answer comes to answered() on receiver's thread by a
    // queued call, or within wait().
    Call(QObject* receiver, Work work, std::function<void(T)> answered) : m_state(std::make_shared<State>())
    {
        const std::shared_ptr<State> state = m_state;
        state->receiver = receiver;
        state->answered = std::move(answered);
        m_gone = QObject::connect(receiver, &QObject::destroyed, [state] {
            const std::lock_guard lock(state->lock);
            state->receiver = nullptr;
            state->taken = true;
            state->answered = nullptr;
        });
        start([state, work = std::move(work)] {
            T answer = work([&state](const QString& what) {
                const std::lock_guard lock(state->lock);
                state->reading = what;
            });
            const std::lock_guard lock(state->lock);
            if (state->taken)
                return;
            state->answer = std::move(answer);
            state->done.notify_all();
            if (state->receiver)
                QMetaObject::invokeMethod(state->receiver, [state] { deliver(state); }, Qt::QueuedConnection);
        });
    }
    // Takes an answer that comes within msecs at once. answered() may end
    // this call as it runs.
    void wait(int msecs)
    {
        const std::shared_ptr<State> state = m_state;
        {
            std::unique_lock lock(state->lock);
            state->done.wait_for(lock, std::chrono::milliseconds(msecs), [&] { return state->answer.has_value(); });
        }
        deliver(state);
    }
    ~Call()
    {
        // Whatever comes later is dropped, and what it holds freed.
        QObject::disconnect(m_gone);
        const std::lock_guard lock(m_state->lock);
        m_state->taken = true;
        m_state->answer.reset();
        m_state->answered = nullptr;
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // What the work was last reading.
    QString reading() const
    {
        const std::lock_guard lock(m_state->lock);
        return m_state->reading;
    }

private:
    static void deliver(const std::shared_ptr<State>& state)
    {
        std::optional<T> answer;
        std::function<void(T)> answered;
        {
            const std::lock_guard lock(state->lock);
            if (state->taken || !state->answer)
                return;
            state->taken = true;
            answer = std::move(state->answer);
            state->answer.reset();
            answered = std::move(state->answered);
        }
        answered(std::move(*answer));
    }

    std::shared_ptr<State> m_state;
    QMetaObject::Connection m_gone;
};

// work's answer if it comes within msecs, off this thread; nothing if its
// storage has not answered by then (the work goes on, its answer dropped).
template <class T>
std::optional<T> answerWithin(int msecs, std::function<T()> work)
{
    std::optional<T> answer;
    QObject receiver;
    Call<T> call(&receiver, [work = std::move(work)](const auto&) { return work(); }, [&answer](T value) { answer = std::move(value); });
    call.wait(msecs);
    return answer;
}

} // namespace Storage
