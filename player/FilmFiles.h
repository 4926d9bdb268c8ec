#pragma once

#include "Inside.h"
#include "SubtitleFiles.h"

#include "support/FilmCheck.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// A descriptor owned by one holder at a time; closed unless taken.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : m_fd(fd) {}
    OwnedFd(OwnedFd&& other) noexcept : m_fd(other.release()) {}
    OwnedFd& operator=(OwnedFd&& other) noexcept;
    ~OwnedFd();
    int get() const { return m_fd; }
    int release() noexcept
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd = -1;
};

// Everything the player takes from the film's storage, opened and read off
// the GUI thread, so that the player itself never waits for the storage of
// a subtitle: the film's descriptor, each text subtitle's text in memory.
struct FilmFiles {
    QString path;
    FilmCheck check;
    // What is wrong, for the error box, or empty text.
    QString problem;
    OwnedFd film;
    // Its size as opened: a file shorter at its end was cut meanwhile.
    qint64 filmBytes = -1;
    struct Subtitle {
        SubtitleFiles::File file;
        // The text, in memory; none for a VobSub, which goes by its name.
        OwnedFd text;
    };
    std::vector<Subtitle> subtitles;
    QString codepage;
    // The names of the subtitles left out, and why, for the user.
    QStringList leftOut;
};

// Only checks path (read = false), or opens the film and reads the
// subtitles beside it. reading is told each file as it is reached.
FilmFiles openFilmFiles(const QString& path, bool read, const std::function<void(const QString&)>& reading);
