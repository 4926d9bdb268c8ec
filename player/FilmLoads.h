#pragma once

#include "Inside.h"

#include "support/FilmCheck.h"

#include <QHash>
#include <QString>

// What the player was given and where each film stands: the one opened out
// of sight ahead of its minute, waiting to be handed over, and the loads
// that may still end. Not a widget: MediaPlayer tells it and asks it.
class FilmLoads {
public:
    // A film opened out of sight; identity tells at the hand-over whether
    // its file is still the same.
    void prepare(const QString& path, const FilmIdentity& identity);
    QString prepared() const { return m_prepared; }
    // The prepared film can go on screen as it is: still loaded, never
    // failed, and its file the one that was opened.
    bool canHandOver(const QString& path, const FilmIdentity& identity) const;
    // The prepared film goes on screen.
    void handOver();
    // The prepared film is called off; the player stops it first if it is
    // still out of sight.
    void forgetPrepared() { m_prepared.clear(); }
    // What is loaded is on screen, or nothing is.
    void showLoaded() { m_hidden = false; }
    // What is loaded is out of sight.
    bool hidden() const { return m_hidden; }

    // The player started a load; it belongs to the film at path.
    void started(qint64 load, const QString& path);
    bool isCurrent(qint64 load) const { return load == m_load; }
    // A load ended, failed with failure or not. The film to say failed, or
    // empty text: one that played, or was out of sight (said when it is
    // due, never for one called off).
    QString failedOnScreen(qint64 load, const QString& failure);

private:
    struct Load {
        QString path;
        bool hidden = false;
    };
    QString m_prepared;
    FilmIdentity m_preparedIdentity{};
    bool m_prepareFailed = false;
    bool m_hidden = false;
    // The loads that may still end, by id.
    QHash<qint64, Load> m_loads;
    qint64 m_load = 0;
};
