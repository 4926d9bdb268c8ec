/*
 * Turns the program's arguments into one decision: a film to take, a text to print, or an error to
 * report. arguments() makes the list from argv, parse() sorts it into options and film names, and
 * filmUrl() makes a URL of a film argument. parse() has to step over Qt's own options and their
 * values, or a value would be taken for a film.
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
// The value sits in the same argument, as in "-style=fusion", so these are matched by their
// beginning and the next argument is left alone.
constexpr std::array qtOptionsJoined{"style=", "stylesheet=", "qmljsdebugger="};

QString withoutDashes(const QString& option)
{
    // Takes off two dashes at most. It is called for film names too, where the result goes unused.
    return option.mid(option.startsWith(QLatin1String("--")) ? 2 : 1);
}

template <std::size_t N>
bool among(const QString& name, const std::array<const char*, N>& names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == QLatin1String(n); });
}

} // namespace

// Help wins over everything and ends the loop at once. Version wins over errors, but the loop goes
// on, so a later --help still counts. An unknown option is reported before a surplus of films.
CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine result;
    QStringList films;
    QString unknown;
    bool optionsEnd = false;
    // Starts at 1, as the first entry is the program's own name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const QString name = withoutDashes(a);
        // A lone dash counts as a film name, and so does everything after "--": "-- -film.mkv"
        // gives the film "-film.mkv".
        if (optionsEnd || a == QLatin1String("-") || !a.startsWith(QLatin1Char('-'))) {
            films << a;
        } else if (a == QLatin1String("--")) {
            // The test above comes first, so a second "--" is a film name.
            optionsEnd = true;
        } else if (among(name, qtOptionsWithValue) && i + 1 < arguments.size()) {
            // The value is skipped whatever it looks like: in "-title --help" no help is shown. An
            // option that comes last, with no value after it, falls through and ends up as
            // unknown.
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
            result.action = Action::Version;
        } else if (unknown.isEmpty()) {
            // The first unknown option is kept for the message; later ones are passed over.
            unknown = a;
        }
    }
    if (result.action == Action::Version)
        return result;
    if (!unknown.isEmpty()) {
        result.action = Action::Fail;
        result.error = QStringLiteral("pustifilm: nepoznata opcija „%1“.\nPomoć: pustifilm --help\n").arg(unknown);
    } else if (films.size() > 1) {
        result.action = Action::Fail;
        result.error = QStringLiteral("pustifilm: zadato je više filmova (%1), a pušta se jedan: navedite samo jedan.\n"
                                      "Pomoć: pustifilm --help\n")
                           .arg(films.join(QStringLiteral(", ")));
    } else if (!films.isEmpty()) {
        result.film = films.constFirst();
    }
    return result;
}

QStringList CommandLine::arguments(int argc, char** argv)
{
    QStringList result;
    // The program's name stays in the list at index 0, where parse() expects it.
    for (int i = 0; i < argc; ++i)
        result << filmNameFromSystem(QByteArray(argv[i]));
    return result;
}

QString CommandLine::usage()
{
    return QStringLiteral(
        "Upotreba: pustifilm [FILM]\n"
        "\n"
        "Pušta izabrani film u zadato vreme. Zadati FILM (putanja do fajla ili\n"
        "adresa file://) postaje izabrani film, kao da je izabran dugmetom\n"
        "„Pronađi film“; vreme puštanja se podešava u prozoru programa.\n"
        "\n"
        "Opcije:\n"
        "  -h, --help     prikazuje ovu pomoć i završava\n"
        "      --version  prikazuje verziju programa i završava\n"
        "      --         sve što sledi je ime fajla, i kad počinje crticom\n"
        "\n"
        "Prihvata i opcije biblioteke Qt, npr. -display EKRAN ili -platform IME.\n");
}

// The macro must be a string literal, since it is joined to its neighbours at compile time.
QString CommandLine::version() { return QStringLiteral("pustifilm " PUSTIFILM_VERSION "\n"); }

QUrl CommandLine::filmUrl(const QString& argument, const QString& workingDirectory)
{
    // A scheme of two letters or more followed by ':' (one letter would be
    // a drive, which this system has not), e.g. file:///..., http://...
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    // A colon alone is not enough, as file names have them too: "Film: drugi deo.mkv" fits the
    // pattern but has neither "://" nor "file:" in front, so it is treated as a path.
    if (scheme.match(argument).hasMatch() && (argument.contains(QLatin1String("://")) || argument.startsWith(QLatin1String("file:"))))
        return QUrl(argument);
    // A relative name is resolved against workingDirectory; an absolute one stays as it is.
    // fromLocalFile keeps characters such as '#' and '?' as part of the name, where parsing the
    // text as a URL would split it there.
    return QUrl::fromLocalFile(QDir(workingDirectory).absoluteFilePath(argument));
}
