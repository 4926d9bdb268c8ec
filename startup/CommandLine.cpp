/*
 * Turns the process's arguments into one CommandLine record and supplies the help and version
 * texts. parse goes through the list once, left to right, filling the record and keeping films and
 * complaints in locals; --help ends it at once, while the other outcomes are settled after the
 * loop in a fixed order of precedence. Its input is the list that arguments builds, with the
 * program at index 0. The film stays as given in the record, and filmUrl makes a URL of it in a
 * separate step.
 */
#include "CommandLine.h"

#include "support/FilmCheck.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

// The options QApplication and its X11 and Wayland platforms take out of the
// command line, with one dash or two.
constexpr std::array qtOptionsWithValue{
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry", "qwindowtitle",
    "title", "qwindowicon", "icon", "display", "name", "visual", "session", "style", "stylesheet"};
constexpr std::array qtFlags{"reverse", "widgetcount", "nograb", "dograb", "sync", "testability"};
// The value sits in the same argument after the "=", so these take nothing from the next one:
// "-style=fusion" is one argument, "-style fusion" is two and is matched by the list with values.
constexpr std::array qtOptionsJoined{"style=", "stylesheet=", "qmljsdebugger="};

// Expects at least one dash but does not check: "film.mkv" comes out as "ilm.mkv". parse calls it
// on each argument first and uses the result only after the branch that takes dashless arguments
// as films.
QString withoutDashes(const QString& option)
{
    return option.mid(option.startsWith(QLatin1String("--")) ? 2 : 1);
}

template <std::size_t N>
bool among(const QString& name, const std::array<const char*, N>& names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == QLatin1String(n); });
}

// "20:00", "7:05": an hour of one or two digits and a minute of two.
bool readClockTime(const QString& text, int& hour, int& minute)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,2}):([0-9]{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    // Both numbers are written before the range is checked, so "24:00" returns false with hour
    // already 24. A caller must not use them after a failure.
    hour = m.captured(1).toInt();
    minute = m.captured(2).toInt();
    return hour <= 23 && minute <= 59;
}

QString failure(const QString& what)
{
    return QStringLiteral("pustifilm: %1\nPomoć: pustifilm --help\n").arg(what);
}

} // namespace

// Errors are collected rather than returned from the loop, so a --help or --version further along
// can still win over them.
CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine result;
    QStringList films;
    QString unknown;
    QString atError;
    bool atGiven = false;
    // --at or --end-at, as given.
    QString atOption;
    // One of --at's companions, given without it.
    QString companion;
    bool optionsEnd = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const QString name = withoutDashes(a);
        if (optionsEnd || a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
            films << a;
        } else if (a == QLatin1String("--")) {
            optionsEnd = true;
        } else if (among(name, qtOptionsWithValue) && i + 1 < arguments.size()) {
            // The value is stepped over whatever it looks like, so ":0" in "-display :0" is not
            // taken for a film. An option of this kind with nothing after it fails the condition
            // and ends up as unknown.
            ++i;
            if (name == QLatin1String("platform"))
                result.platform = arguments[i];
            else if (name == QLatin1String("display"))
                result.display = arguments[i];
        } else if (among(name, qtFlags)
                   || std::any_of(qtOptionsJoined.begin(), qtOptionsJoined.end(),
                                  [&](const char* prefix) { return name.startsWith(QLatin1String(prefix)); })) {
            continue;
        } else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            result.action = Action::Help;
            return result;
        } else if (a == QLatin1String("--version")) {
            // No return here, unlike --help: the loop goes on, and "--version --help" prints the
            // help.
            result.action = Action::Version;
        } else if (a == QLatin1String("--at") || a.startsWith(QLatin1String("--at=")) || a == QLatin1String("--end-at")
                   || a.startsWith(QLatin1String("--end-at="))) {
            const QString option = a.section(QLatin1Char('='), 0, 0);
            // With "--at 20:00 --end-at 22:00" atOption is "--at" when the second option comes, so
            // that one is refused and its time skipped. The same option given twice passes, and
            // the later time replaces the earlier.
            if (atGiven && atOption != option) {
                atError = QStringLiteral("%1 i %2 ne idu zajedno: zadajte početak ili kraj filma.").arg(atOption, option);
                // Its time is no film.
                if (!a.contains(QLatin1Char('=')))
                    ++i;
                continue;
            }
            atOption = option;
            result.endAt = option == QLatin1String("--end-at");
            const bool joined = a.contains(QLatin1Char('='));
            if (!joined && i + 1 >= arguments.size()) {
                atError = QStringLiteral("opciji %1 treba vreme, npr. %1 20:00.").arg(option);
                continue;
            }
            // A joined value is all that follows the first "=", so "--at=20:00" gives "20:00";
            // otherwise the next argument is consumed, which the check above has made sure exists.
            const QString value = joined ? a.section(QLatin1Char('='), 1) : arguments[++i];
            if (!readClockTime(value, result.atHour, result.atMinute)) {
                // Clears what readClockTime may have left behind, such as hour 25 from "25:10",
                // since an hour of 0 or more in the record means a showing is to be armed.
                result.atHour = result.atMinute = -1;
                atError = QStringLiteral("„%1“ nije vreme za %2: zadajte sate i minute kao ČČ:MM, od 0:00 do 23:59.")
                              .arg(value, option);
            }
            atGiven = true;
        } else if (a == QLatin1String("--fullscreen")) {
            result.fullScreen = true;
            companion = a;
        } else if (a == QLatin1String("--daily")) {
            result.daily = true;
            companion = a;
        } else if (a == QLatin1String("--join")) {
            result.join = true;
            companion = a;
        } else if (unknown.isEmpty()) {
            // Only the first unknown option is kept for the message.
            unknown = a;
        }
    }
    if (result.action == Action::Version)
        return result;
    // Unknown options are judged before the number of films, because parse cannot tell whether
    // such an option has a value: in "--foo 5 film.mkv" the "5" lands in films, and the message
    // should name --foo, not two films.
    if (!unknown.isEmpty()) {
        result.action = Action::Fail;
        result.error = QStringLiteral("pustifilm: nepoznata opcija „%1“.\nPomoć: pustifilm --help\n").arg(unknown);
    } else if (films.size() > 1) {
        result.action = Action::Fail;
        result.error = QStringLiteral("pustifilm: zadato je više filmova (%1), a pušta se jedan: navedite samo jedan.\n"
                                      "Pomoć: pustifilm --help\n")
                           .arg(films.join(QStringLiteral(", ")));
    } else if (!atError.isEmpty()) {
        // Comes before the checks on atGiven: "film.mkv --daily --at" has no time, so atGiven is
        // still false, and the last check would blame --daily instead of the missing time.
        result.action = Action::Fail;
        result.error = failure(atError);
    } else if (atGiven && films.isEmpty()) {
        result.action = Action::Fail;
        result.error = failure(QStringLiteral("uz %1 treba navesti film koji se pušta.").arg(atOption));
    } else if (!atGiven && !companion.isEmpty()) {
        result.action = Action::Fail;
        result.error = failure(QStringLiteral("%1 važi samo uz --at ČČ:MM ili --end-at ČČ:MM.").arg(companion));
    } else if (!films.isEmpty()) {
        // Exactly one film is left at this point. With none, film stays empty and the action stays
        // Run, so the program starts without a chosen film.
        result.film = films.constFirst();
    }
    return result;
}

QStringList CommandLine::arguments(int argc, char** argv)
{
    QStringList result;
    for (int i = 0; i < argc; ++i)
        result << filmNameFromSystem(QByteArray(argv[i]));
    return result;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Upotreba: pustifilm [FILM]\n"
        "          pustifilm --at ČČ:MM [--fullscreen] [--daily] [--join] FILM\n"
        "          pustifilm --end-at ČČ:MM [--fullscreen] [--daily] FILM\n"
        "\n"
        "Pušta izabrani film u zadato vreme. Zadati FILM (putanja do fajla ili\n"
        "adresa file://) postaje izabrani film, kao da je izabran dugmetom\n"
        "„Pronađi film“; vreme puštanja se podešava u prozoru programa, ili\n"
        "opcijom --at, bez poruke koju treba potvrditi.\n"
        "\n"
        "Opcije:\n"
        "      --at ČČ:MM    pušta FILM u to vreme (npr. --at 20:00)\n"
        "      --end-at ČČ:MM\n"
        "                    umesto --at: FILM počinje toliko ranije da se\n"
        "                    završi u to vreme; ako je kasno, počinje odmah,\n"
        "                    od mesta s kog se još završava u to vreme\n"
        "      --fullscreen  uz --at ili --end-at: film počinje preko celog ekrana\n"
        "      --daily       uz --at ili --end-at: film se pušta svakog dana\n"
        "      --join        uz --at: ako je vreme prošlo a film bi još trajao,\n"
        "                    počinje odmah, od mesta do kog bi stigao\n"
        "  -h, --help        prikazuje ovu pomoć i završava\n"
        "      --version     prikazuje verziju programa i završava\n"
        "      --            sve što sledi je ime fajla, i kad počinje crticom\n"
        "\n"
        "Prihvata i opcije biblioteke Qt, npr. -display EKRAN ili -platform IME.\n");
}

QString CommandLine::version() { return QStringLiteral("pustifilm " PUSTIFILM_VERSION "\n"); }

QUrl CommandLine::filmUrl(const QString& argument, const QString& workingDirectory)
{
    // A scheme of two letters or more followed by ':' (one letter would be
    // a drive, which this system has not), e.g. file:///..., http://...
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    // The second condition keeps file names with a colon as paths: "Film: drugi deo.mkv" matches
    // the scheme pattern but has no "://" and does not start with "file:".
    if (scheme.match(argument).hasMatch() && (argument.contains(QLatin1String("://")) || argument.startsWith(QLatin1String("file:"))))
        return QUrl(argument);
    // An absolute path ignores workingDirectory; "film.mkv" under "/home/a" becomes
    // "/home/a/film.mkv". fromLocalFile takes "#", "?" and "%" as parts of the name, where parsing
    // the text as a URL would give them a meaning.
    return QUrl::fromLocalFile(QDir(workingDirectory).absoluteFilePath(argument));
}
