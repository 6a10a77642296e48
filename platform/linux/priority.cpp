#include "platform/priority.h"

#include <QDir>
#include <QStringList>

#include <sys/resource.h>
#include <unistd.h>

namespace plat {

bool raiseProcessPriority()
{
    constexpr int kAboveNormal = -5;
    // On Linux the nice value belongs to each thread, so set it for every
    // thread that already runs (Qt has started some by now).
    bool ok = ::setpriority(PRIO_PROCESS, 0, kAboveNormal) == 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        bool isNumber = false;
        const int tid = task.toInt(&isNumber);
        if (isNumber && ::setpriority(PRIO_PROCESS, id_t(tid), kAboveNormal) != 0)
            ok = false;
    }
    return ok;
}

} // namespace plat
