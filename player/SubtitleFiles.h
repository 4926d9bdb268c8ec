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
// The largest subtitle file handed to the player; one above it is left out.
constexpr qint64 maxBytes = qint64(10) << 20;
// The code page of a subtitle's bytes when they are in neither UTF-8 nor
// plain ASCII (nor marked as UTF-16): "cp1250" for Latin letters, "cp1251"
// for Cyrillic ones, however short the text. Empty for none: the player
// reads UTF-8 as such. whole: the bytes are all of it, not a part that may
// end inside a character.
QString codepageOf(const QByteArray& text, bool whole = true);
}
