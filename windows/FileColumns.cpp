#include "FileColumns.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QStyle>
#include <QTreeView>

#include <array>
#include <string_view>

namespace {

// QFileSystemModel's columns.
enum Column { NameColumn, SizeColumn, TypeColumn, TimeColumn };

// Type names come from shared-mime-info, whose Serbian is Cyrillic only.
// The dialog's list asks for them from its own thread; this is safe there.
class LatinTypeNames final : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override { return latinFromCyrillic(QFileIconProvider::type(info)); }
};

class SerbianFileColumns final : public QIdentityProxyModel {
public:
    explicit SerbianFileColumns(QObject* parent) : QIdentityProxyModel(parent) {}

    QAbstractFileIconProvider* typeNames() { return &m_typeNames; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        switch (index.column()) {
        case SizeColumn: {
            // Folders show no size.
            const QString shown = source.data().toString();
            return shown.isEmpty() ? shown : sizeText(files->size(source));
        }
        case TypeColumn:
            // Also for what the list gathered before it had our type names.
            return latinFromCyrillic(source.data().toString());
        case TimeColumn:
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            return QIdentityProxyModel::data(index, role);
        }
    }

private:
    static QString sizeText(qint64 bytes)
    {
        if (bytes >= 1024)
            return QLocale().formattedDataSize(bytes);
        // Qt's word for bytes does not agree with the number in Serbian.
        const qint64 ones = bytes % 10;
        const qint64 tens = bytes % 100;
        const char* word = ones == 1 && tens != 11                             ? "bajt"
                           : ones >= 2 && ones <= 4 && (tens < 12 || tens > 14) ? "bajta"
                                                                                : "bajtova";
        return QLocale().toString(bytes) + QLatin1Char(' ') + QLatin1String(word);
    }

    LatinTypeNames m_typeNames;
};

} // namespace

void showFileColumnsInSerbian(QFileDialog* dialog)
{
    // The dialog owns the columns, and the columns the type names, so these
    // outlive the dialog's list and the thread that fills it.
    auto* columns = new SerbianFileColumns(dialog);
    dialog->setProxyModel(columns);
    dialog->setIconProvider(columns->typeNames());
    // Qt sizes the column for an English sample that is narrower than
    // these sizes, so they would show cut short.
    if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const int margin = details->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, details) + 1;
        const QString widest = QLocale().formattedDataSize(1024LL * 1024 * 1024 - 1);
        details->header()->resizeSection(SizeColumn, details->fontMetrics().horizontalAdvance(widest) + 4 * margin);
    }
}

QString latinFromCyrillic(const QString& text)
{
    static constexpr std::u16string_view cyrillic = u"абвгдђежзијклљмнњопрстћуфхцчџш";
    static constexpr std::array<std::u16string_view, 30> latin = {
        u"a", u"b", u"v", u"g", u"d", u"đ", u"e", u"ž", u"z", u"i", u"j", u"k", u"l", u"lj", u"m",
        u"n", u"nj", u"o", u"p", u"r", u"s", u"t", u"ć", u"u", u"f", u"h", u"c", u"č", u"dž", u"š"};
    static_assert(cyrillic.size() == latin.size());

    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const auto at = cyrillic.find(c.toLower().unicode());
        if (at == std::u16string_view::npos) {
            result += c;
            continue;
        }
        QString letter = QString::fromUtf16(latin[at].data(), latin[at].size());
        if (c.isUpper()) {
            // Љ, Њ and Џ are "LJ" in a word written in capitals, else "Lj".
            const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
            const QChar previous = i > 0 ? text[i - 1] : QChar();
            const bool capitals = next.isLetter() ? next.isUpper() : previous.isUpper();
            letter = capitals ? letter.toUpper() : letter.left(1).toUpper() + letter.mid(1);
        }
        result += letter;
    }
    return result;
}
