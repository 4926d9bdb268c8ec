#include "SubtitleFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>

#include "support/Charset.h"

#include <algorithm>

namespace SubtitleFiles {

namespace {

// The Latin letters of Serbian, Croatian and Bosnian beyond ASCII. Their
// bytes in Windows-1250 are Cyrillic letters too in Windows-1251 (č is и,
// š is љ), so a word of nothing else could be either.
bool southSlavicLatin(QChar c)
{
    return QStringView(u"čćđšžČĆĐŠŽ").contains(c);
}

} // namespace

QString codepageOf(const QByteArray& text, bool whole)
{
    if (std::all_of(text.begin(), text.end(), [](char c) { return uchar(c) < 0x80; }))
        return {};
    // UTF-16 and UTF-32 have their mark, and the player reads it first.
    if (text.startsWith("\xff\xfe") || text.startsWith("\xfe\xff"))
        return {};
    // A part read up to a limit may end inside a character. Decoded into a
    // string: the decoder reads only what is taken from it.
    auto utf8 = QStringDecoder(QStringDecoder::Utf8, whole ? QStringDecoder::Flag::Stateless : QStringDecoder::Flag::Default);
    const QString decoded = utf8.decode(text);
    if (!utf8.hasError())
        return {};

    // Judged word by word on the letters each code page reads. Cyrillic in
    // Windows-1251 has no ASCII letter in a word; Latin in Windows-1250
    // has its letters beyond ASCII inside words of ASCII ones, or letters
    // that are not Serbian Latin.
    const QString cyrillic = textInCodePage(text, "WINDOWS-1251");
    const QString latin = textInCodePage(text, "WINDOWS-1250");
    if (cyrillic.size() != text.size() || latin.size() != text.size())
        return {};
    int cyrillicWords = 0, latinWords = 0, eitherWords = 0;
    const auto asciiLetter = [](uchar b) { return (b | 0x20) >= 'a' && (b | 0x20) <= 'z'; };
    qsizetype i = 0;
    while (i < text.size()) {
        const auto byte = uchar(text[i]);
        // Tags and breaks in the text ({\i1}, \N) are not words.
        if (byte == '{') {
            const qsizetype end = text.indexOf('}', i), line = text.indexOf('\n', i);
            i = end < 0 || (line >= 0 && line < end) ? i + 1 : end + 1;
            continue;
        }
        if (byte == '\\') {
            i += 2;
            continue;
        }
        const auto isLetter = [&](qsizetype at) {
            const auto b = uchar(text[at]);
            return b < 0x80 ? asciiLetter(b) : cyrillic[at].isLetter() || latin[at].isLetter();
        };
        if (!isLetter(i)) {
            ++i;
            continue;
        }
        bool ascii = false, high = false, asCyrillic = true, asLatin = true, onlySouthSlavic = true;
        for (; i < text.size() && isLetter(i); ++i) {
            if (uchar(text[i]) < 0x80) {
                ascii = true;
                continue;
            }
            high = true;
            asCyrillic = asCyrillic && cyrillic[i].isLetter() && cyrillic[i].script() == QChar::Script_Cyrillic;
            asLatin = asLatin && latin[i].isLetter() && latin[i].script() == QChar::Script_Latin;
            onlySouthSlavic = onlySouthSlavic && southSlavicLatin(latin[i]);
        }
        if (!high)
            continue;
        asCyrillic = asCyrillic && !ascii;
        if (asLatin && !asCyrillic)
            ++latinWords;
        else if (asCyrillic && (!asLatin || !onlySouthSlavic))
            ++cyrillicWords;
        else if (asCyrillic)
            ++eitherWords;
    }
    // Without a word to tell, a word of letters beyond ASCII alone is
    // Cyrillic ("и"): a Latin word always has a vowel of ASCII.
    if (latinWords > cyrillicWords || (latinWords == cyrillicWords && eitherWords == 0))
        return QStringLiteral("cp1250");
    return QStringLiteral("cp1251");
}

QList<File> filesFor(const QString& filmPath)
{
    const QFileInfo film(filmPath);
    const QString base = film.completeBaseName() + QLatin1Char('.');
    // Plain files only: a FIFO or a device here would make a reader wait.
    const QStringList names = film.dir().entryList(QDir::Files | QDir::Readable, QDir::Name);
    QList<File> files;
    for (const QString& name : names) {
        if (!name.startsWith(base, Qt::CaseInsensitive) || name == film.fileName())
            continue;
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (suffix != u"srt" && suffix != u"ass" && suffix != u"ssa" && suffix != u"vtt" && suffix != u"sub"
            && suffix != u"idx")
            continue;
        const QString path = film.dir().filePath(name);
        // A VobSub's pictures come with its .idx.
        if (suffix == u"sub" && names.contains(name.chopped(3) + QStringLiteral("idx"), Qt::CaseInsensitive))
            continue;
        // Between the film's name and the extension: "sr" in "film.sr.srt",
        // nothing in "film.srt".
        const qsizetype middleSize = name.size() - base.size() - suffix.size() - 1;
        const QString middle = middleSize > 0 ? name.mid(base.size(), middleSize) : QString();
        const bool language = middle.size() >= 2 && middle.size() <= 3
                              && std::all_of(middle.begin(), middle.end(), [](QChar c) { return c.isLetter(); });
        files.append({path, language ? middle.toLower() : QString()});
    }
    return files;
}

} // namespace SubtitleFiles
