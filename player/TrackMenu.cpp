/*
 * Turns the player's list of tracks into a menu of two parts, audio above subtitles, and reports a
 * pick through trackChosen with the track's type and id. Both setters store what they are given
 * and go through rebuild(), which throws the entries away and makes them again from m_tracks and
 * m_leftOut; no entry is altered in place. Wording belongs to label(), except where rebuild() has
 * to tell two files of one language apart.
 */
#include "TrackMenu.h"

#include <QActionGroup>
#include <QHash>

#include <algorithm>

namespace {

// The languages films and subtitles come in most often here, as the
// interface says them; empty for any other.
QString knownLanguage(const QString& code)
{
    // Built once, on the first call. A language may stand under several codes ("de", "deu" and
    // "ger" all give "nemački"), and the keys are in small letters because the lookup lowers the
    // code first.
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
        {QStringLiteral("cnr"), QStringLiteral("crnogorski")}, {QStringLiteral("bg"), QStringLiteral("bugarski")},
        {QStringLiteral("bul"), QStringLiteral("bugarski")},   {QStringLiteral("ro"), QStringLiteral("rumunski")},
        {QStringLiteral("ron"), QStringLiteral("rumunski")},   {QStringLiteral("rum"), QStringLiteral("rumunski")},
        {QStringLiteral("sq"), QStringLiteral("albanski")},    {QStringLiteral("sqi"), QStringLiteral("albanski")},
        {QStringLiteral("alb"), QStringLiteral("albanski")},   {QStringLiteral("el"), QStringLiteral("grčki")},
        {QStringLiteral("ell"), QStringLiteral("grčki")},      {QStringLiteral("gre"), QStringLiteral("grčki")},
        {QStringLiteral("tr"), QStringLiteral("turski")},      {QStringLiteral("tur"), QStringLiteral("turski")},
        {QStringLiteral("pt"), QStringLiteral("portugalski")}, {QStringLiteral("por"), QStringLiteral("portugalski")},
        {QStringLiteral("pl"), QStringLiteral("poljski")},     {QStringLiteral("pol"), QStringLiteral("poljski")},
        {QStringLiteral("cs"), QStringLiteral("češki")},       {QStringLiteral("ces"), QStringLiteral("češki")},
        {QStringLiteral("cze"), QStringLiteral("češki")},      {QStringLiteral("sk"), QStringLiteral("slovački")},
        {QStringLiteral("slk"), QStringLiteral("slovački")},   {QStringLiteral("slo"), QStringLiteral("slovački")},
        {QStringLiteral("uk"), QStringLiteral("ukrajinski")},  {QStringLiteral("ukr"), QStringLiteral("ukrajinski")},
        {QStringLiteral("nl"), QStringLiteral("holandski")},   {QStringLiteral("nld"), QStringLiteral("holandski")},
        {QStringLiteral("dut"), QStringLiteral("holandski")},
    };
    // "ENG" is found as "eng"; a code with a region, such as "en-US", matches no key and gives the
    // empty string, which callers test for.
    return names.value(code.toLower());
}

QString capitalised(QString text)
{
    // Indexing an empty string would be out of range, so it passes through as it is.
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

TrackMenu::TrackMenu(QWidget* parent) : QMenu(parent)
{
    setTitle(QStringLiteral("Zvuk i titl"));
    // Gives the menu its entries before any track is known: a greyed "Nema" under Zvuk and a
    // ticked "Bez titla" under Titl.
    rebuild();
}

// The number is used only when a track has neither language nor title. An audio track with "eng"
// and "Commentary" becomes "Engleski – Commentary"; the second audio track with neither becomes
// "Zvuk 2".
QString TrackMenu::label(const MpvCore::Track& track, int number)
{
    QString text;
    if (track.external && !track.title.isEmpty()) {
        // A file beside the film, whose title is its name: by the language
        // the name says, or by the name itself as it is written.
        const QString language = knownLanguage(track.language);
        // A known language hides the file's name, so two files can come out with the same label;
        // rebuild() adds the names back then.
        text = !language.isEmpty() ? capitalised(language) : QStringLiteral("%1 (uz film)").arg(track.title);
    } else {
        QStringList parts;
        if (!track.language.isEmpty()) {
            const QString language = knownLanguage(track.language);
            // An unknown code is shown rather than dropped: "xx" ends up as "Xx".
            parts << (language.isEmpty() ? track.language : language);
        }
        if (!track.title.isEmpty())
            parts << track.title;
        if (parts.isEmpty())
            parts << (track.type == MpvCore::Track::Audio ? QStringLiteral("Zvuk %1") : QStringLiteral("Titl %1")).arg(number);
        text = capitalised(parts.join(QStringLiteral(" – ")));
    }
    // A menu would take an ampersand for a shortcut.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void TrackMenu::setTracks(const QList<MpvCore::Track>& tracks)
{
    m_tracks = tracks;
    rebuild();
}

void TrackMenu::setLeftOut(const QStringList& leftOut)
{
    // An unchanged list leaves the present entries alone, while setTracks() rebuilds on each call.
    if (leftOut == m_leftOut)
        return;
    m_leftOut = leftOut;
    rebuild();
}

void TrackMenu::rebuild()
{
    clear();
    // The track entries are children of their group, not of the menu, so clear() only takes them
    // out; deleting the groups is what frees them. Without this each rebuild would leave the old
    // ones behind.
    qDeleteAll(findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    const auto section = [this](MpvCore::Track::Type type) {
        addSection(type == MpvCore::Track::Audio ? QStringLiteral("Zvuk") : QStringLiteral("Titl"));
        // A group is exclusive by default, and each type has its own: ticking a subtitle unticks
        // the other subtitles but not the audio track.
        auto* group = new QActionGroup(this);
        bool any = false;
        if (type == MpvCore::Track::Subtitle) {
            QAction* none = group->addAction(QStringLiteral("Bez titla"));
            none->setCheckable(true);
            connect(none, &QAction::triggered, this, [this] { emit trackChosen(MpvCore::Track::Subtitle, 0); });
            addAction(none);
            any = true;
        }
        // Pointers into m_tracks, which must not change while a section is being built.
        QList<const MpvCore::Track*> tracks;
        for (const MpvCore::Track& track : m_tracks)
            if (track.type == type)
                tracks << &track;
        // The film's own first, in its order; then the files beside it by
        // name, whichever order the player opened them in.
        std::stable_sort(tracks.begin(), tracks.end(), [](const MpvCore::Track* a, const MpvCore::Track* b) {
            if (a->external != b->external)
                return b->external;
            // Two of the film's own tracks compare as equal, and the stable sort then keeps their
            // order.
            return a->external && a->title.compare(b->title, Qt::CaseInsensitive) < 0;
        });
        QStringList labels;
        for (qsizetype i = 0; i < tracks.size(); ++i)
            labels << label(*tracks[i], int(i + 1));
        // Two files beside the film in one language are told by their names.
        const QStringList plain = labels;
        // Counted in the untouched copy: with two files labelled "Srpski", the first one's suffix
        // would otherwise leave the second looking unique. The film's own "Srpski" counts too, but
        // stays bare itself. The title has not been through label(), so its ampersands are doubled
        // here.
        for (qsizetype i = 0; i < tracks.size(); ++i)
            if (tracks[i]->external && plain.count(plain[i]) > 1)
                labels[i] += QStringLiteral(" (%1)").arg(QString(tracks[i]->title).replace(QLatin1Char('&'), QStringLiteral("&&")));
        bool chosen = false;
        for (qsizetype i = 0; i < tracks.size(); ++i) {
            const MpvCore::Track& track = *tracks[i];
            QAction* action = group->addAction(labels[i]);
            action->setCheckable(true);
            action->setChecked(track.selected);
            chosen |= track.selected;
            // The id is copied into the handler, since the pointer does not outlive this call.
            // Being tied to triggered, not toggled, the handler stays quiet when setChecked() sets
            // the ticks here.
            connect(action, &QAction::triggered, this, [this, type, id = track.id] { emit trackChosen(type, id); });
            addAction(action);
            any = true;
        }
        // "Bez titla" was the first put into the group, so constFirst() is that entry; it is
        // ticked only when no subtitle is selected, which is known only after the loop.
        if (type == MpvCore::Track::Subtitle)
            group->actions().constFirst()->setChecked(!chosen);
        // Reached only for audio, as "Bez titla" already counts as an entry under Titl.
        if (!any)
            addAction(QStringLiteral("Nema"))->setEnabled(false);
        // Said where the user looks for it, not to be chosen.
        if (type == MpvCore::Track::Subtitle)
            for (const QString& word : m_leftOut)
                addAction(capitalised(word).replace(QLatin1Char('&'), QStringLiteral("&&")))->setEnabled(false);
    };
    // The order of these calls is the order in the menu.
    section(MpvCore::Track::Audio);
    section(MpvCore::Track::Subtitle);
}
