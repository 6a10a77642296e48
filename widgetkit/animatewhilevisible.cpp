/*
 * Ties a movie or timer to a widget's visibility through an event filter owned by that widget.
 * Each overload supplies a callback, run once at construction and then on every Show or Hide
 * event.
 */
#include "widgetkit/animatewhilevisible.h"

#include <QEvent>
#include <QMovie>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace {

class VisibilityWatcher : public QObject {
public:
    VisibilityWatcher(QWidget *widget, std::function<void(bool)> run) : QObject(widget), m_run(std::move(run))
    {
        widget->installEventFilter(this);
        // A widget already on screen sends no new Show event, so the present state is applied
        // here.
        m_run(widget->isVisible());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_run(true);
        else if (event->type() == QEvent::Hide)
            m_run(false);
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> m_run;
};

} // namespace

void animateWhileVisible(QWidget *widget, QMovie *movie)
{
    // Becomes null if the movie dies before the widget, which makes the callback do nothing.
    QPointer<QMovie> guarded(movie);
    new VisibilityWatcher(widget, [guarded](bool visible) {
        if (!guarded)
            return;
        // Pausing keeps the current frame; start() is needed only for a stopped movie.
        if (!visible)
            guarded->setPaused(true);
        else if (guarded->state() == QMovie::NotRunning)
            guarded->start();
        else
            guarded->setPaused(false);
    });
}

void animateWhileVisible(QWidget *widget, QTimer *timer)
{
    QPointer<QTimer> guarded(timer);
    new VisibilityWatcher(widget, [guarded](bool visible) {
        if (!guarded)
            return;
        if (visible)
            guarded->start();
        else
            guarded->stop();
    });
}
