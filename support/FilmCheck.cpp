#include "FilmCheck.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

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
                                : QStringLiteral("fajl ne postoji");
    if (info.isDir())
        return QStringLiteral("to je fascikla, a ne fajl");
    if (!info.isFile())
        return QStringLiteral("to nije običan fajl");
    if (::access(QFile::encodeName(info.absoluteFilePath()).constData(), R_OK) != 0)
        return QStringLiteral("nema dozvole za čitanje");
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
