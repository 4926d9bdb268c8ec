#pragma once

#include <QString>

#include <array>

// Which file is at a path and what state it is in, so a file replaced or
// rewritten since is told apart. All zero when there is none.
using FilmIdentity = std::array<qint64, 6>;

struct FilmCheck {
    // What is wrong with the file, in words for the user, or empty text.
    QString problem;
    FilmIdentity identity{};
};

// The checks a film's path meets wherever it is named: chosen, given on the
// command line, dropped, or handed to the player. Only plain readable files
// that are not empty pass: a folder, a FIFO or a device would make the
// player wait or read for ever.
FilmCheck checkFilm(const QString& path);

// The film's file opened for reading, without waiting for a FIFO's writer,
// and only when it is a plain file: the descriptor, or -1 and what is wrong.
struct OpenedFilm {
    int fd = -1;
    QString problem;
};
OpenedFilm openFilm(const QString& path);
