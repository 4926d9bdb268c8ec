#include "FilmFiles.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

OwnedFd& OwnedFd::operator=(OwnedFd&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.release();
    }
    return *this;
}

OwnedFd::~OwnedFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The whole file, up to limit bytes and one more, or none when a read fails.
std::optional<QByteArray> readAll(int fd, qint64 limit)
{
    QByteArray text;
    char buffer[65536];
    while (text.size() <= limit) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        text.append(buffer, got);
    }
    return text;
}

// The text in a file of memory, which the player reads as it would the file.
OwnedFd inMemory(const QByteArray& text)
{
    OwnedFd fd(::memfd_create("pustifilm-titl", MFD_CLOEXEC));
    if (fd.get() < 0)
        return {};
    for (qsizetype done = 0; done < text.size();) {
        const ssize_t put = ::write(fd.get(), text.constData() + done, size_t(text.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return {};
        done += put;
    }
    ::lseek(fd.get(), 0, SEEK_SET);
    return fd;
}

} // namespace

FilmFiles openFilmFiles(const QString& path, bool read, const std::function<void(const QString&)>& reading)
{
    FilmFiles files;
    files.path = path;
    const QString filmName = QFileInfo(path).fileName();
    reading(filmName);
    files.check = checkFilm(path);
    files.problem = files.check.problem;
    if (!files.problem.isEmpty() || !read)
        return files;
    const OpenedFilm opened = openFilm(path);
    if (opened.fd < 0) {
        files.problem = opened.problem;
        return files;
    }
    files.film = OwnedFd(opened.fd);
    if (struct stat st {}; ::fstat(files.film.get(), &st) == 0)
        files.filmBytes = qint64(st.st_size);
    // Its start read here: a share whose reads never return is found now,
    // not by the player in the middle of the minute.
    char start[65536];
    if (::pread(files.film.get(), start, sizeof start, 0) < 0) {
        files.problem = systemReason(errno);
        return files;
    }

    reading(QFileInfo(path).dir().path());
    for (SubtitleFiles::File& subtitle : SubtitleFiles::filesFor(path)) {
        if (subtitle.path.endsWith(QLatin1String(".idx"), Qt::CaseInsensitive)) {
            files.subtitles.push_back({std::move(subtitle), {}});
            continue;
        }
        const QString name = QFileInfo(subtitle.path).fileName();
        reading(name);
        const OpenedFilm file = openFilm(subtitle.path);
        if (file.fd < 0)
            continue;
        const OwnedFd fd(file.fd);
        // A subtitle file is a few hundred kilobytes; one far larger would
        // hold the player's memory and its start, and show nothing better.
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0)
            continue;
        if (st.st_size > SubtitleFiles::maxBytes) {
            files.leftOut << QStringLiteral("titl je prevelik: %1").arg(name);
            continue;
        }
        const std::optional<QByteArray> text = readAll(fd.get(), SubtitleFiles::maxBytes);
        if (!text)
            continue;
        if (text->size() > SubtitleFiles::maxBytes) {
            files.leftOut << QStringLiteral("titl je prevelik: %1").arg(name);
            continue;
        }
        // The code page of the first text in neither UTF-8 nor ASCII; a
        // VobSub's pictures are not text. (Their mark starts with a zero
        // byte: it is given with its length, or it would be taken as empty.)
        if (files.codepage.isEmpty() && !text->startsWith(QByteArrayView("\x00\x00\x01\xba", 4)))
            files.codepage = SubtitleFiles::codepageOf(*text);
        OwnedFd memory = inMemory(*text);
        if (memory.get() >= 0)
            files.subtitles.push_back({std::move(subtitle), std::move(memory)});
    }
    reading({});
    return files;
}
