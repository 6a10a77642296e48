/*
 * Switches the application-wide cursor flash time to 0 after a stretch without input and restores
 * it on the next press. The constructor saves the original time and starts the countdown;
 * eventFilter() restarts it.
 */
#include "app/caretrest.h"

#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

CaretRest::CaretRest(int restAfterMs, QObject *parent)
    : QObject(parent), m_flashTime(QGuiApplication::styleHints()->cursorFlashTime())
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(restAfterMs);
    connect(&m_timer, &QTimer::timeout, this, &CaretRest::rest);
    // A filter on the application object sees the events of all objects on its thread, so no
    // widget needs its own.
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    m_timer.start();
}

CaretRest::~CaretRest()
{
    if (m_resting)
        QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}

void CaretRest::rest()
{
    // A flash time of 0 shows the caret without blinking; the text fields
    // follow the change at once.
    m_resting = true;
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

bool CaretRest::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
        if (m_resting) {
            m_resting = false;
            QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
        }
        // With the default 10000 ms, a press at 4 s moves the rest to 14 s.
        m_timer.start();
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
