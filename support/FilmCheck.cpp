#include "FilmCheck.h"

#include <QFile>
#include <QFileInfo>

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

FilmIdentity identityOf(const QString& path)
{
    struct stat st{};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec), qint64(st.st_mtim.tv_nsec),
            qint64(st.st_ctim.tv_nsec)};
}

QString problemOf(const QFileInfo& info)
{
    if (!info.exists())
        return info.isSymLink() ? QStringLiteral("veza pokazuje na fajl koji ne postoji")
                                : missing;
    if (info.isDir())
        return folder;
    if (!info.isFile())
        return notPlain;
    if (::access(QFile::encodeName(info.absoluteFilePath()).constData(), R_OK) != 0)
        return unreadable;
    if (info.size() == 0)
        return QStringLiteral("fajl je prazan");
    return {};
}

} // namespace

FilmCheck checkFilm(const QString& path)
{
    FilmCheck check;
    check.problem = problemOf(QFileInfo(path));
    if (check.problem.isEmpty())
        check.identity = identityOf(path);
    return check;
}

OpenedFilm openFilm(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
        return {-1, S_ISDIR(st.st_mode) ? folder : notPlain};
    }
    // Reads wait for data as usual from here on.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return {fd, {}};
}
