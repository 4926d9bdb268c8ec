#include "Autostart.h"

#include "FilmCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

// One argument of Exec=: double-quoted as a shell reads it, then escaped
// as a desktop entry's string value ("\" doubled) with "%" doubled, since
// the value is read as a string before the quoting, and field codes after.
QByteArray execArgument(const QByteArray& argument)
{
    QByteArray quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted.replace("\\", "\\\\").replace("%", "%%");
}

bool hasControlCharacter(const QByteArray& bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x20 || uchar(c) == 0x7f; });
}

} // namespace

QString Autostart::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/autostart/pustifilm.desktop");
}

std::optional<QByteArray> Autostart::entryFor(const AutostartShowing& showing)
{
    const QByteArray name = filmSystemName(showing.film);
    if (name.isEmpty() || hasControlCharacter(name))
        return std::nullopt;
    // An entry is UTF-8 text: a name with other bytes goes as a file URL,
    // which carries every byte.
    const bool text = QString::fromUtf8(name).toUtf8() == name && !name.contains("\xef\xbf\xbd");
    const QByteArray film = text ? name : "file://" + name.toPercentEncoding("/");
    const QByteArray at =
        QStringLiteral("%1:%2").arg(showing.hour, 2, 10, QLatin1Char('0')).arg(showing.minute, 2, 10, QLatin1Char('0')).toLatin1();
    // A film that is to end at the minute joins its showing of itself.
    QByteArray exec = execArgument(QFile::encodeName(showing.program)) + (showing.endAt ? " --end-at " : " --at ") + at;
    if (showing.fullScreen)
        exec += " --fullscreen";
    if (showing.daily)
        exec += " --daily";
    exec += (showing.endAt ? " -- " : " --join -- ") + execArgument(film);
    const QByteArray shownName = QFileInfo(QString::fromUtf8(name)).fileName().toUtf8().replace('\\', "\\\\");
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pustifilm\n"
           "Comment=Pušta " + shownName + (showing.endAt ? " da se završi u " : " u ") + at
               + (showing.daily ? " svakog dana" : "") + "\n"
           "Exec=" + exec + "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

QString Autostart::write(const AutostartShowing& showing)
{
    const std::optional<QByteArray> entry = entryFor(showing);
    if (!entry)
        return QStringLiteral("ime filma ne može da stoji u pokretanju pri prijavi (ima prelom reda)");
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).path()))
        return QStringLiteral("fascikla %1 ne može da se napravi").arg(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*entry) != entry->size() || !file.commit())
        return QStringLiteral("%1 ne može da se upiše: %2").arg(path, file.errorString());
    return {};
}

QString Autostart::remove()
{
    QFile file(entryPath());
    if (!file.exists() || file.remove())
        return {};
    return QStringLiteral("%1 ne može da se ukloni: %2").arg(file.fileName(), file.errorString());
}
