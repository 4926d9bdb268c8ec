#include "SubtitleFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>

namespace SubtitleFiles {

QString codepageOf(const QByteArray& text)
{
    int high = 0, letters = 0;
    for (const char c : text) {
        const auto byte = uchar(c);
        if (byte >= 0x80)
            ++high;
        else if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z')
            ++letters;
    }
    if (high == 0)
        return {};
    auto utf8 = QStringDecoder(QStringDecoder::Utf8);
    (void)utf8.decode(text);
    if (!utf8.hasError())
        return {};
    // The player's own guess takes Serbian Latin in cp1250 for cp1252 (š
    // and đ come out as š and ð). Cyrillic in cp1251 has nearly every
    // letter above 0x80, Latin only its šđčćž.
    return high > letters ? QStringLiteral("cp1251") : QStringLiteral("cp1250");
}

QString codepageFor(const QString& filmPath)
{
    const QFileInfo film(filmPath);
    // The film's name, then perhaps a language, then a text subtitle's
    // extension, in any case, as the player takes them; a VobSub (.idx with
    // its .sub) is pictures.
    const QString base = film.completeBaseName() + QLatin1Char('.');
    const QStringList names = film.dir().entryList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names) {
        if (!name.startsWith(base, Qt::CaseInsensitive) || name.size() == film.fileName().size())
            continue;
        const QString suffix = QFileInfo(name).suffix().toLower();
        if (suffix != u"srt" && suffix != u"ass" && suffix != u"ssa" && suffix != u"vtt" && suffix != u"sub")
            continue;
        QFile file(film.dir().filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray head = file.read(1 << 16);
        if (head.startsWith("\x00\x00\x01\xba"))
            continue; // a VobSub's pictures
        if (const QString page = codepageOf(head); !page.isEmpty())
            return page;
    }
    return {};
}

} // namespace SubtitleFiles
