#pragma once

#include "Floor.h"

#include <QString>
#include <QStringList>
#include <QUrl>

// The program's own arguments: at most one film, the showing armed for it
// (--at and its companions), and the usual --help and --version. Qt's options (-platform, -display, ...) are Qt's affair: they
// are known here, so the arguments can be judged before Qt starts.
struct CommandLine {
    enum class Action { Run, Help, Version, Fail };
    Action action = Action::Run;
    // The film as given, or empty.
    QString film;
    // --at HH:MM: armed for that minute as the time window arms (hour -1:
    // not given), with the showing's choices.
    int atHour = -1;
    int atMinute = -1;
    bool fullScreen = false;
    bool daily = false;
    // A minute gone by less than the film's length ago is joined.
    bool join = false;
    // --end-at HH:MM in place of --at: the minute is the film's end.
    bool endAt = false;
    // For Fail: what is wrong, to print on stderr.
    QString error;
    // Qt's own -platform and -display, as given, for telling whether a
    // display is there before Qt looks for one.
    QString platform;
    QString display;

    // arguments[0] is the program, the rest as the process got them (Qt's
    // options included). --help and --version win over anything else
    // before "--", so they work whatever else is given.
    static CommandLine parse(const QStringList& arguments);
    // The arguments as text; a file name's bytes are kept for the film.
    static QStringList arguments(int argc, char** argv);
    static QString usage();
    static QString version();
    // A film argument as a URL: a path (relative to workingDirectory) or a
    // URL with a scheme, as "Open with" may pass either.
    static QUrl filmUrl(const QString& argument, const QString& workingDirectory);
};
