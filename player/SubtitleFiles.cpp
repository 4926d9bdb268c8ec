#include "SubtitleFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringConverter>

#include "support/FilmCheck.h"

#include <algorithm>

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
        const QString middle = name.mid(base.size(), name.size() - base.size() - suffix.size() - 1);
        const bool language = middle.size() >= 2 && middle.size() <= 3
                              && std::all_of(middle.begin(), middle.end(), [](QChar c) { return c.isLetter(); });
        files.append({path, language ? middle.toLower() : QString()});
    }
    return files;
}

QString codepageFor(const QList<File>& subtitles)
{
    for (const File& subtitle : subtitles) {
        if (subtitle.path.endsWith(QLatin1String(".idx"), Qt::CaseInsensitive))
            continue;
        const OpenedFilm opened = openFilm(subtitle.path);
        if (opened.fd < 0)
            continue;
        QFile file;
        if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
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
