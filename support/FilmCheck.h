#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <array>
#include <optional>

// Which file is at a path and what state it is in, so a file replaced or
// rewritten since is told apart. All zero when there is none.
using FilmIdentity = std::array<qint64, 6>;

struct FilmCheck {
    // What is wrong with the file, in words for the user, or empty text.
    QString problem;
    // Nothing at all is at the path.
    bool missing = false;
    FilmIdentity identity{};
};

// The checks a film's path meets wherever it is named: chosen, given on the
// command line, dropped, or handed to the player. Only plain readable files
// that are not empty pass: a folder, a FIFO or a device would make the
// player wait or read for ever.
FilmCheck checkFilm(const QString& path);

// A file name as the system gave it (an argument, a URL's bytes), shown as
// the locale decodes it. A name that is not valid in the locale's encoding
// (a 0xFF byte under UTF-8) cannot be decoded without loss, so its bytes
// are kept, and filmSystemName() gives them back for the shown name.
QString filmNameFromSystem(const QByteArray& name);
QByteArray filmSystemName(const QString& path);

// The local path a URL names: file: with no host, "localhost" or this
// computer's name. None for another host or another scheme.
std::optional<QString> localFilmPath(const QUrl& url);

// The film's file opened for reading, without waiting for a FIFO's writer,
// and only when it is a plain file: the descriptor, or -1 and what is wrong.
struct OpenedFilm {
    int fd = -1;
    QString problem;
};
OpenedFilm openFilm(const QString& path);
