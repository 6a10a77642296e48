#pragma once

#include <QLabel>

#include <functional>

// A label that reports a short left click: press and release of the left
// button less than 300 ms apart. A longer press gives nothing.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickableLabel(QWidget *parent = nullptr);

    // The millisecond tick the label measures with; an empty function
    // restores the system's. For tests.
    using Clock = std::function<quint32()>;
    static void setClock(Clock clock);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    quint32 m_pressTick = 0;
};
