/*
 * Gathers start-up notices into one growing text and passes it to the callback. start() tests the
 * session at once, then probes the sound server on a worker thread. The result crosses over in an
 * atomic flag, which onSoundCheckDone() reads on this object's own thread after the worker has
 * finished.
 */
#include "app/startupnotices.h"

#include "core/logger.h"
#include "platform/audio.h"
#include "platform/session.h"

#include <QCoreApplication>
#include <QThread>

StartupNotices::StartupNotices(Show show, QObject *parent) : QObject(parent), m_show(std::move(show)) {}

StartupNotices::~StartupNotices()
{
    // The worker's lambda writes m_soundReachable through this, so the members must outlive it.
    // After the thread has finished, wait() returns at once.
    if (m_soundCheck)
        m_soundCheck->wait();
}

QString StartupNotices::waylandText()
{
    return QCoreApplication::translate("StartupNotices",
                                       "Wayland session: Tavelo sees only the windows of X11 programs, so a cast "
                                       "cannot show your desktop. To cast the screen, log in to an Xorg session.");
}

QString StartupNotices::noSoundText()
{
    return QCoreApplication::translate("StartupNotices", "No sound server found: casts run without sound.");
}

void StartupNotices::start()
{
    if (plat::session::isWaylandSession()) {
        LOG_WARN() << "StartupNotices" << "Wayland session: a cast shows only the windows of X11 programs";
        add(waylandText());
    }
    if (m_soundCheck)
        return;
    m_soundCheck.reset(QThread::create([this] { m_soundReachable = plat::audio::serverReachable(); }));
    m_soundCheck->setObjectName(QStringLiteral("SoundCheck"));
    connect(m_soundCheck.get(), &QThread::finished, this, &StartupNotices::onSoundCheckDone);
    m_soundCheck->start();
}

void StartupNotices::onSoundCheckDone()
{
    const bool reachable = m_soundReachable;
    if (reachable) {
        LOG_DEBUG() << "StartupNotices" << "sound server found";
    } else {
        LOG_WARN() << "StartupNotices" << "no sound server: casts run without sound";
        add(noSoundText());
    }
    emit soundChecked(reachable);
}

void StartupNotices::add(const QString &text)
{
    m_texts << text;
    // The callback gets the whole list each time, so a second notice arrives as the first text, a
    // blank line and the new one.
    if (m_show)
        m_show(m_texts.join(QStringLiteral("\n\n")));
}
