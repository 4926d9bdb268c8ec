/*
 * Changes text between code pages with iconv, in two independent ways. For layout captions,
 * applyLayoutCharsets walks the widgets and textInCharset sends each marked caption through
 * Windows-1252 bytes and back, keeping the original if either step fails. textInCodePage decodes
 * raw bytes instead, marks the undefined ones and returns empty text on other failures.
 */
#include "Charset.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSysInfo>
#include <QVariant>

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

const char* codePageOf(int charset)
{
    switch (charset) {
    case 238: return "WINDOWS-1250";
    default: return nullptr;
    }
}

// Converts with iconv; an unknown code page or a character it cannot map
// leaves the text unchanged rather than showing half a caption.
bool convert(const char* to, const char* from, const QByteArray& in, QByteArray& out)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
    // Four bytes for each input byte leave room for the longest UTF-8 form, so one call is enough.
    // A "č" read from one byte gets 8 bytes, uses 2, and the last resize cuts the 6 left over.
    out.resize(in.size() * 4 + 4);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1))
        return false;
    out.resize(out.size() - qsizetype(dstLeft));
    return true;
}

} // namespace

QString textInCharset(const QString& layoutText, int charset)
{
    const char* codePage = codePageOf(charset);
    if (!codePage)
        return layoutText;
    QByteArray ansi, shown;
    // For example "è" becomes byte E8 in Windows-1252, and E8 read as Windows-1250 is "č".
    if (!convert("WINDOWS-1252", "UTF-8", layoutText.toUtf8(), ansi)
        || !convert("UTF-8", codePage, ansi, shown))
        return layoutText;
    return QString::fromUtf8(shown);
}

void applyLayoutCharsets(QWidget* root)
{
    // Takes in descendants at every depth but not root itself.
    const auto widgets = root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        const QVariant charset = w->property("charset");
        if (!charset.isValid())
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->setText(textInCharset(button->text(), charset.toInt()));
        else if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(textInCharset(label->text(), charset.toInt()));
    }
}

QString textInCodePage(const QByteArray& bytes, const char* codePage)
{
    // The byte order is named because plain "UTF-16" may put a byte order mark first, which would
    // take the room of one character.
    iconv_t cd = iconv_open(QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE", codePage);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
    QString text(bytes.size(), Qt::Uninitialized);
    char* src = const_cast<char*>(bytes.constData());
    size_t srcLeft = size_t(bytes.size());
    char* dst = reinterpret_cast<char*>(text.data());
    size_t dstLeft = size_t(text.size()) * sizeof(char16_t);
    while (srcLeft > 0) {
        // On an error iconv leaves src at the offending byte and dst after the last character
        // written, so the mark goes in the right place and the next round continues from there.
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            break;
        // An undefined byte: marked, and read on after it. Anything else
        // (a code page of more than one byte a character) is no such page.
        if (errno != EILSEQ || dstLeft < sizeof(char16_t))
            return {};
        const char16_t replacement = QChar::ReplacementCharacter;
        std::memcpy(dst, &replacement, sizeof replacement);
        dst += sizeof replacement;
        dstLeft -= sizeof replacement;
        ++src;
        --srcLeft;
    }
    // Room left over means some character took more than one byte, so this is no single-byte code
    // page. Three bytes with the middle one undefined count down 6, 4, 2, 0 and pass.
    if (dstLeft != 0)
        return {};
    return text;
}
