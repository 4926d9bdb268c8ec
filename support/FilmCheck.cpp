/*
 * Judges and opens film files by path, including names the locale cannot decode.
 * filmNameFromSystem() keeps the bytes of such names in a table under a mutex, and
 * filmSystemName() puts them back, so checkFilm() and openFilm() reach the file by its real name.
 * checkFilm() looks without opening, while openFilm() judges the descriptor it holds, so a path
 * turned to a FIFO after the check is still refused.
 */
#include "FilmCheck.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString missing = QStringLiteral("fajl ne postoji");
const QString folder = QStringLiteral("to je fascikla, a ne fajl");
const QString notPlain = QStringLiteral("to nije običan fajl");
const QString unreadable = QStringLiteral("nema dozvole za čitanje");

// The bytes of the name parts that did not survive decoding, by how they
// are shown. Only names given to the program land here: a handful.
QMutex rawPartsMutex;
QHash<QString, QByteArray> rawParts;

FilmIdentity identityOf(const struct stat& st)
{
    // The change time's nanoseconds are there too, as a rewrite of the same size can have its
    // modification time put back.
    return {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec),
            qint64(st.st_ctim.tv_nsec)};
}

} // namespace

QString filmNameFromSystem(const QByteArray& name)
{
    const QString decoded = QFile::decodeName(name);
    // Encoding the decoded name again shows whether anything was lost. A name that comes back byte
    // for byte needs no entry in the table.
    if (QFile::encodeName(decoded) == name)
        return decoded;
    // Part by part: the path may be made absolute or cleaned on the way.
    QStringList parts;
    const QMutexLocker lock(&rawPartsMutex);
    for (const QByteArray& raw : name.split('/')) {
        const QString part = QFile::decodeName(raw);
        // Under UTF-8, "a/b" followed by byte 0xFF gives the parts "a" and "b" plus U+FFFD. Only
        // the second fails to come back and is stored.
        if (QFile::encodeName(part) != raw)
            rawParts.insert(part, raw);
        parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

QByteArray filmSystemName(const QString& path)
{
    // Only a lossy decoding leaves replacement characters behind.
    if (!path.contains(QChar::ReplacementCharacter))
        return QFile::encodeName(path);
    QByteArrayList parts;
    const QMutexLocker lock(&rawPartsMutex);
    // A part that is not in the table, such as a folder added when the path was made absolute, is
    // encoded the usual way.
    for (const QString& part : path.split(QLatin1Char('/')))
        parts << rawParts.value(part, QFile::encodeName(part));
    return parts.join('/');
}

std::optional<QString> localFilmPath(const QUrl& url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0
        && host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // The path's bytes, as the URL carries them, not as decoded text.
    return filmNameFromSystem(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

FilmCheck checkFilm(const QString& path)
{
    FilmCheck check;
    const QByteArray name = filmSystemName(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0) {
        // errno is saved before lstat() can overwrite it. An empty path never reaches stat(), so
        // it counts as ENOENT.
        const int error = path.isEmpty() ? ENOENT : errno;
        // stat() follows links and lstat() does not, so a link found here after stat() failed has
        // no reachable target. The missing flag stays false then, as the link itself is at the
        // path.
        struct stat link {};
        if (error == EACCES)
            check.problem = unreadable;
        else if (!path.isEmpty() && ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            check.problem = QStringLiteral("veza pokazuje na fajl koji ne postoji");
        else {
            check.problem = missing;
            check.missing = true;
        }
        return check;
    }
    if (S_ISDIR(st.st_mode))
        check.problem = folder;
    else if (!S_ISREG(st.st_mode))
        check.problem = notPlain;
    else if (::access(name.constData(), R_OK) != 0)
        check.problem = unreadable;
    else if (st.st_size == 0)
        check.problem = QStringLiteral("fajl je prazan");
    else
        check.identity = identityOf(st);
    return check;
}

OpenedFilm openFilm(const QString& path)
{
    // O_NOCTTY keeps a terminal opened by mistake from becoming the program's controlling one.
    const int fd = ::open(filmSystemName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return {-1, missing};
        if (error == EACCES || error == EPERM)
            return {-1, unreadable};
        return {-1, QString::fromLocal8Bit(std::strerror(error))};
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // If fstat() failed, st is still zeroed and the answer is notPlain.
        return {-1, S_ISDIR(st.st_mode) ? folder : notPlain};
    }
    // Reads wait for data as usual from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {fd, {}};
}
