#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The showing written as an autostart entry of the desktop, so the
// session's start runs the program armed as it was: freedesktop's
// autostart folder, $XDG_CONFIG_HOME/autostart/pustifilm.desktop.
struct AutostartShowing {
    QString program;
    int hour = 0;
    int minute = 0;
    bool fullScreen = false;
    bool daily = false;
    QString film;
    // The minute is the film's end.
    bool endAt = false;
};

namespace Autostart {

QString entryPath();
// The entry's text, or none for a film whose name an entry cannot carry
// (a line break or another control character in it).
std::optional<QByteArray> entryFor(const AutostartShowing& showing);
// Written whole or not at all; what went wrong, or empty text.
QString write(const AutostartShowing& showing);
// Gone, if it was there; what went wrong, or empty text.
QString remove();

} // namespace Autostart
