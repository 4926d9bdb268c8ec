/*
 * Turns a list of tracks into a menu of two groups, sound and subtitles, and reports the viewer's
 * choice through trackChosen. setTracks stores the list and has rebuild make all entries anew,
 * with names from label and ticks from the tracks' own selected flags. Choosing an entry emits the
 * signal and leaves the stored list as it was; the list changes through setTracks.
 */
#include "TrackMenu.h"

#include <QActionGroup>
#include <QHash>

namespace {

// The languages films come with most often here, as the interface says
// them; any other as the film names it.
QString languageName(const QString& code)
{
    // Built once, at the first call. Two-letter and three-letter codes of a language lead to the
    // same name, so "de", "deu" and "ger" all give "nemački".
    static const QHash<QString, QString> names = {
        {QStringLiteral("sr"), QStringLiteral("srpski")},      {QStringLiteral("srp"), QStringLiteral("srpski")},
        {QStringLiteral("scc"), QStringLiteral("srpski")},     {QStringLiteral("hr"), QStringLiteral("hrvatski")},
        {QStringLiteral("hrv"), QStringLiteral("hrvatski")},   {QStringLiteral("scr"), QStringLiteral("hrvatski")},
        {QStringLiteral("bs"), QStringLiteral("bosanski")},    {QStringLiteral("bos"), QStringLiteral("bosanski")},
        {QStringLiteral("sh"), QStringLiteral("srpskohrvatski")}, {QStringLiteral("mk"), QStringLiteral("makedonski")},
        {QStringLiteral("mkd"), QStringLiteral("makedonski")}, {QStringLiteral("mac"), QStringLiteral("makedonski")},
        {QStringLiteral("sl"), QStringLiteral("slovenački")},  {QStringLiteral("slv"), QStringLiteral("slovenački")},
        {QStringLiteral("en"), QStringLiteral("engleski")},    {QStringLiteral("eng"), QStringLiteral("engleski")},
        {QStringLiteral("de"), QStringLiteral("nemački")},     {QStringLiteral("deu"), QStringLiteral("nemački")},
        {QStringLiteral("ger"), QStringLiteral("nemački")},    {QStringLiteral("fr"), QStringLiteral("francuski")},
        {QStringLiteral("fra"), QStringLiteral("francuski")},  {QStringLiteral("fre"), QStringLiteral("francuski")},
        {QStringLiteral("it"), QStringLiteral("italijanski")}, {QStringLiteral("ita"), QStringLiteral("italijanski")},
        {QStringLiteral("es"), QStringLiteral("španski")},     {QStringLiteral("spa"), QStringLiteral("španski")},
        {QStringLiteral("ru"), QStringLiteral("ruski")},       {QStringLiteral("rus"), QStringLiteral("ruski")},
        {QStringLiteral("hu"), QStringLiteral("mađarski")},    {QStringLiteral("hun"), QStringLiteral("mađarski")},
        {QStringLiteral("ja"), QStringLiteral("japanski")},    {QStringLiteral("jpn"), QStringLiteral("japanski")},
    };
    // The lookup ignores case, but a code not in the table comes back exactly as given.
    return names.value(code.toLower(), code);
}

} // namespace

TrackMenu::TrackMenu(QWidget* parent) : QMenu(parent)
{
    setTitle(QStringLiteral("Zvuk i titl"));
    // Even before the first setTracks the menu has its headings, a disabled "Nema" under sound and
    // a ticked "Bez titla".
    rebuild();
}

// Language "en" with title "Komentar" becomes "Engleski – Komentar". The number serves only a
// track with neither: the second such sound track in a film of two is "Zvuk 2".
QString TrackMenu::label(const MpvCore::Track& track, int number)
{
    QStringList parts;
    if (!track.language.isEmpty())
        parts << languageName(track.language);
    if (!track.title.isEmpty())
        parts << track.title;
    if (parts.isEmpty())
        parts << (track.type == MpvCore::Track::Audio ? QStringLiteral("Zvuk %1") : QStringLiteral("Titl %1")).arg(number);
    QString text = parts.join(QStringLiteral(" – "));
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    // A menu would take an ampersand for a shortcut.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void TrackMenu::setTracks(const QList<MpvCore::Track>& tracks)
{
    m_tracks = tracks;
    rebuild();
}

void TrackMenu::rebuild()
{
    clear();
    // The track entries are children of their group, so clear() takes them out of the menu without
    // deleting them; they go here, with the group. Without this each rebuild would leave the old
    // groups behind.
    qDeleteAll(findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    const auto section = [this](MpvCore::Track::Type type) {
        addSection(type == MpvCore::Track::Audio ? QStringLiteral("Zvuk") : QStringLiteral("Titl"));
        auto* group = new QActionGroup(this);
        bool any = false;
        if (type == MpvCore::Track::Subtitle) {
            QAction* none = group->addAction(QStringLiteral("Bez titla"));
            none->setCheckable(true);
            connect(none, &QAction::triggered, this, [this] { emit trackChosen(MpvCore::Track::Subtitle, 0); });
            addAction(none);
            any = true;
        }
        // Counts within one type and includes named tracks, so a nameless track after two named
        // ones gets 3.
        int number = 0;
        bool chosen = false;
        for (const MpvCore::Track& track : m_tracks) {
            if (track.type != type)
                continue;
            QAction* action = group->addAction(label(track, ++number));
            action->setCheckable(true);
            action->setChecked(track.selected);
            chosen |= track.selected;
            // The id is captured by value: the loop's track lives in m_tracks, which the next
            // setTracks replaces. Ticking an entry from code does not emit triggered, so a rebuild
            // never sends trackChosen.
            connect(action, &QAction::triggered, this, [this, type, id = track.id] { emit trackChosen(type, id); });
            addAction(action);
            any = true;
        }
        // "Bez titla" was added to the group first, so it is the first action; it is ticked when
        // no subtitle track is selected.
        if (type == MpvCore::Track::Subtitle)
            group->actions().constFirst()->setChecked(!chosen);
        // Reached with nothing added only for sound, since the subtitle group has its "Bez titla"
        // in any case.
        if (!any)
            addAction(QStringLiteral("Nema"))->setEnabled(false);
    };
    section(MpvCore::Track::Audio);
    section(MpvCore::Track::Subtitle);
}
