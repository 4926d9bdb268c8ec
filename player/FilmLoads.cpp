/*
 * Ties the end of each load, known only by its id, to its film and whether that was out of sight,
 * so a failure is named now, remembered or dropped; prepare() must come before started(), which
 * copies the hidden flag.
 */
#include "FilmLoads.h"

#include <algorithm>

void FilmLoads::prepare(const QString& path, const FilmIdentity& identity)
{
    m_prepared = path;
    m_preparedIdentity = identity;
    m_prepareFailed = false;
    m_hidden = true;
}

bool FilmLoads::canHandOver(const QString& path, const FilmIdentity& identity) const
{
    return !path.isEmpty() && path == m_prepared && !m_prepareFailed && identity == m_preparedIdentity;
}

void FilmLoads::handOver()
{
    forgetPrepared();
    showLoaded();
    // Or a later failure would count as out of sight. The check keeps operator[] from adding an
    // entry for a load already ended.
    if (m_loads.contains(m_load))
        m_loads[m_load].hidden = false;
}

void FilmLoads::started(qint64 load, const QString& path)
{
    m_load = load;
    // A load the player never started is never ended either.
    while (m_loads.size() > 8)
        m_loads.erase(std::min_element(m_loads.keyBegin(), m_loads.keyEnd()).base());
    m_loads.insert(m_load, {path, m_hidden});
}

QString FilmLoads::failedOnScreen(qint64 load, const QString& failure)
{
    const Load ended = m_loads.take(load);
    if (failure.isEmpty() || ended.path.isEmpty())
        return {};
    if (ended.hidden) {
        // A load replaced or called off since must not mark the prepared film as failed.
        if (load == m_load && m_hidden)
            m_prepareFailed = true;
        return {};
    }
    return ended.path;
}
