#pragma once

#include <QStackedWidget>
#include <QTimer>
#include <QVariantAnimation>
#include <QVariant>

class VLabel;

// A stacked widget that changes pages with a sliding animation (the current
// page leaves to the left while the next one comes in from the right, with a
// bounce at the end), can advance on a timer like a slide show, and changes
// pages when the user swipes horizontally with the mouse (more than 5 px).
class QAnimationStackedWidget : public QStackedWidget {
    Q_OBJECT
public:
    explicit QAnimationStackedWidget(QWidget *parent = nullptr);
    ~QAnimationStackedWidget() override;

    bool isAnimating() const { return animating; }
    int slideShowInterval() const { return timer.interval(); }
    bool slideShowRunning() const { return timer.isActive(); }

public slots:
    void valueChanged_slot(QVariant value);
    void animationFinished();
    // Slides to the following page (the last page wraps to the first). A
    // request during an animation is dropped.
    void next();
    void forward();
    // Makes page index current at once, then slides on to the page after it.
    void ChangeCurrentIndex(int index);
    // Starts (or restarts) the slide show, one page per `time` ms.
    void setIntervalChange(int time = 10000);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void restartSlideShow();

    // Animates a plain value from the widget's width down to 0; paintEvent
    // reads it.
    QVariantAnimation animation;
    int duration = 400;
    bool animating = false;
    QVariant currentValue;
    int pageCount = 0;
    int nextIndex = 0;
    VLabel *overlay = nullptr;
    QTimer timer;
    bool timerConnected = false;
};
