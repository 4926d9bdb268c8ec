#pragma once

#include "Inside.h"

#include <QByteArray>
#include <QString>

// The subtitle files the player takes from beside a film, and the code
// page their text is in.
namespace SubtitleFiles {
// "cp1250" or "cp1251" when the text subtitles beside the film are in
// neither UTF-8 nor plain ASCII; empty to leave it to the player.
QString codepageFor(const QString& filmPath);
// The code page of one file's bytes, by the same rule.
QString codepageOf(const QByteArray& text);
}
