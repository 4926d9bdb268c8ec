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
// "cp1250" or "cp1251" when the text subtitles beside the film are in
// neither UTF-8 nor plain ASCII; empty to leave it to the player.
QString codepageFor(const QList<File>& subtitles);
// The code page of one file's bytes, by the same rule.
QString codepageOf(const QByteArray& text);
}
