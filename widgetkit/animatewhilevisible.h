#pragma once

class QMovie;
class QTimer;
class QWidget;

// Runs an animation only while the widget that shows it is on screen: it
// starts when the widget is shown and stops when the widget is hidden (its
// page switched away, its dialog closed, its window minimised). An animation
// left ticking behind a hidden widget wakes the program dozens of times a
// second for nothing. The watcher is a child of the widget and goes with it.
void animateWhileVisible(QWidget *widget, QMovie *movie);
void animateWhileVisible(QWidget *widget, QTimer *timer);
