#include "FilmProbe.h"

#include <QTimer>

namespace {
// How long a look waits on the spot for its answer.
constexpr int answerAtOnceMsecs = 100;
} // namespace

std::optional<FilmCheck> checkFilmWithin(const QString& path, int msecs)
{
    return Storage::answerWithin<FilmCheck>(msecs, [path] { return checkFilm(path); });
}

FilmProbe::FilmProbe(QObject* parent) : QObject(parent), m_limit(new QTimer(this))
{
    m_limit->setSingleShot(true);
    m_limit->setInterval(Storage::limitMsecs);
    connect(m_limit, &QTimer::timeout, this, &FilmProbe::changed);
}

FilmProbe::~FilmProbe() = default;

void FilmProbe::look(const QString& path)
{
    if (path != m_path) {
        m_path = path;
        m_last.reset();
        m_look.reset();
    }
    // One look at a time, and not again at once for what an answer just
    // brought about.
    if (m_look || path.isEmpty() || (m_last && m_answered.elapsed() < 500))
        return;
    m_since.start();
    m_limit->start();
    m_look = std::make_unique<Storage::Call<FilmCheck>>(
        this, [path](const auto&) { return checkFilm(path); },
        [this](FilmCheck check) {
            m_look.reset();
            m_limit->stop();
            m_last = std::move(check);
            m_answered.start();
            // Asked on the spot, the caller reads the answer itself.
            if (!m_waiting)
                emit changed();
        });
    // A disk that answers at once is said at once.
    m_waiting = true;
    m_look->wait(answerAtOnceMsecs);
    m_waiting = false;
}

std::optional<FilmCheck> FilmProbe::last(const QString& path) const
{
    return path == m_path ? m_last : std::nullopt;
}

bool FilmProbe::stuck(const QString& path) const
{
    return path == m_path && m_look && m_since.elapsed() >= Storage::limitMsecs;
}
