#include "Storage.h"

#include <QThreadPool>

namespace Storage {

QThreadPool* threads()
{
    // Never deleted: deleting a pool waits for its workers.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        // Each stuck worker keeps its thread; a few more than ever run at once.
        p->setMaxThreadCount(16);
        return p;
    }();
    return pool;
}

void start(std::function<void()> work) { threads()->start(std::move(work)); }

} // namespace Storage
