#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

// What the first instance does with a message from a later start. The
// message is logged (without PIN codes); one that begins with "startArg"
// brings the main window up and is handed to its handleInstanceMessage;
// exactly "restore" only brings the window up; anything else is only logged.
// MainWindow is the main window class (anything with a
// handleInstanceMessage(const QString &) that is a QWidget).
namespace instancemessage {

enum class Kind { StartArgs, Restore, Other };

// Logs the message and tells what it asks for.
Kind classify(quint32 instanceId, const QByteArray &message);
// The message up to its first zero byte, decoded as UTF-8.
QString startArgText(const QByteArray &message);
// Raises, activates and shows the window normally (restored when minimised).
void raiseWindow(QWidget *window);
// Logs "quellon already start..." with the current thread's id.
void logRestore();

} // namespace instancemessage

template <class MainWindow>
void onInstanceMessage(MainWindow *window, quint32 instanceId, const QByteArray &message)
{
    switch (instancemessage::classify(instanceId, message)) {
    case instancemessage::Kind::StartArgs:
        instancemessage::raiseWindow(window);
        window->handleInstanceMessage(instancemessage::startArgText(message));
        break;
    case instancemessage::Kind::Restore:
        instancemessage::raiseWindow(window);
        instancemessage::logRestore();
        break;
    case instancemessage::Kind::Other:
        break;
    }
}
