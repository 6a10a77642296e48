#include "core/createsingleinstancememory.h"

#include "platform/instance.h"

#include <QHash>

#include <memory>

int createSingleInstanceMemory(const QString &key)
{
    // One lock per key, kept until the process exits. Like creating a
    // shared-memory block, a second call for a block this process already
    // holds fails.
    static QHash<QString, std::shared_ptr<plat::LockFile>> held;
    if (held.contains(key))
        return -1;
    auto lock = std::make_shared<plat::LockFile>();
    if (!lock->open(plat::instancePath(key + QStringLiteral(".lock"))) || !lock->tryLock())
        return -1;
    held.insert(key, lock);
    return 0;
}

int checkSingleInstance()
{
    return createSingleInstanceMemory(QStringLiteral("com.vexora.pc")) == -1 ? -1 : 0;
}
