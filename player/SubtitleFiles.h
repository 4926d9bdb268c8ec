#pragma once

#include "Inside.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The subtitle files the player takes from beside a film, and the code
// page their text is in.
namespace SubtitleFiles {
struct File {
    QString path;
    // From a name such as "film.sr.srt"; empty when it names none.
    QString language;
};
// The subtitle files beside a film that the user means for it: its name,
// perhaps a language, then a subtitle's extension, in any case. Text
// subtitles and VobSub's .idx, whose pictures are in the .sub of its name.
QList<File> filesFor(const QString& filmPath);
// The code page of the first text subtitle beside the film that is in
// neither UTF-8 nor plain ASCII (nor marked as UTF-16): "cp1250" for Latin
// letters, "cp1251" for Cyrillic ones, however short the text. Empty when
// there is none: the player reads UTF-8 as such.
QString codepageFor(const QList<File>& subtitles);
// The code page of one file's bytes, by the same rule; whole when they
// are all of it, not a part that may end inside a character.
QString codepageOf(const QByteArray& text, bool whole = true);
}
