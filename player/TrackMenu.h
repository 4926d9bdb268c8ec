#pragma once

#include "Inside.h"
#include "MpvCore.h"

#include <QMenu>

// The film's audio tracks and subtitles, by language and title, to switch
// while it plays: from the bar's button and a right click on the picture.
class TrackMenu : public QMenu {
    Q_OBJECT
public:
    explicit TrackMenu(QWidget* parent = nullptr);

    void setTracks(const QList<MpvCore::Track>& tracks);
    // The subtitles beside the film left out, each with why, under Titl.
    void setLeftOut(const QStringList& leftOut);
    bool hasTracks() const { return !m_tracks.isEmpty(); }
    // What a track is called in the menu.
    static QString label(const MpvCore::Track& track, int number);

signals:
    // Subtitle 0 is none.
    void trackChosen(MpvCore::Track::Type type, qint64 id);

private:
    void rebuild();

    QList<MpvCore::Track> m_tracks;
    QStringList m_leftOut;
};
