/*
 * Sorts a message from a later start into a kind and supplies the steps that the onInstanceMessage
 * template runs for that kind.
 */
#include "app/oninstancemessage.h"

#include "core/logger.h"
#include "core/logprivacy.h"

#include <QThread>

namespace instancemessage {

Kind classify(quint32 instanceId, const QByteArray &message)
{
    LOG_DEBUG() << "the id is::" << instanceId << " the message:" << withoutPinCodes(QString::fromUtf8(message));
    // Only the beginning is compared, because the arguments follow the word, as in "startArg&&-x";
    // "restore" has to match as a whole.
    if (message.startsWith("startArg"))
        return Kind::StartArgs;
    if (message == "restore")
        return Kind::Restore;
    return Kind::Other;
}

QString startArgText(const QByteArray &message)
{
    const int zero = message.indexOf('\0');
    return QString::fromUtf8(zero >= 0 ? message.left(zero) : message);
}

void raiseWindow(QWidget *window)
{
    window->raise();
    window->activateWindow();
    window->showNormal();
}

void logRestore()
{
    LOG_DEBUG() << "quellon already start..." << QThread::currentThreadId();
}

} // namespace instancemessage
