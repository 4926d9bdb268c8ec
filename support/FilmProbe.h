#pragma once

#include "FilmCheck.h"
#include "Storage.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QTimer;

// The checks of path, made off the GUI thread and waited for msecs at most:
// nothing when its storage has not answered by then.
std::optional<FilmCheck> checkFilmWithin(const QString& path, int msecs);

// The state of a film's path, looked at off the GUI thread, for what the
// window says of it: a path on a share that hangs keeps one look waiting,
// and is said to be unreadable once the look has waited past the limit.
class FilmProbe : public QObject {
    Q_OBJECT
public:
    explicit FilmProbe(QObject* parent = nullptr);
    ~FilmProbe() override;

    // Looks at path again, unless a look at it is under way.
    void look(const QString& path);
    // The latest answer for path, if one has come since it was named.
    std::optional<FilmCheck> last(const QString& path) const;
    // A look at path has waited past the limit.
    bool stuck(const QString& path) const;

signals:
    // An answer came, or a look went past the limit.
    void changed();

private:
    QString m_path;
    std::optional<FilmCheck> m_last;
    std::unique_ptr<Storage::Call<FilmCheck>> m_look;
    QElapsedTimer m_since;
    QElapsedTimer m_answered;
    QTimer* m_limit;
    bool m_waiting = false;
};
