#pragma once

#include <QObject>
#include <QString>

#include <concepts>
#include <exception>
#include <functional>
#include <utility>

// Handlers raise Error on failure, but no exception may unwind through Qt's
// own frames. Every handler Qt calls runs through guarded(): a failure is
// reported in the error box and ends only that handler.

// Shows a failure to the user; installed once by the application object.
void setFailureReporter(std::function<void(const std::exception&)> reporter);
void reportFailure(const std::exception& failure) noexcept;
void reportUnknownFailure() noexcept;

template <class Handler>
void guarded(Handler&& handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& e) {
        reportFailure(e);
    } catch (...) {
        reportUnknownFailure();
    }
}

// connect() for a slot that may raise: the slot runs guarded. The slot may
// take fewer arguments than the signal, as with connect().
template <class Sender, class Signal, class Receiver, class Slot>
QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, Receiver* receiver, Slot slot,
                                       Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(
        sender, signal, receiver,
        [receiver, slot](auto&&... args)
            requires std::invocable<Slot&, Receiver*, decltype(args)...>
        { guarded([&] { std::invoke(slot, receiver, std::forward<decltype(args)>(args)...); }); },
        type);
}
