#pragma once

#include <QWidget>

// A plain widget that records, when it is created, the number of the screen
// it is on and its size. A VCombobox inside it measures that screen. Mouse
// moves over it stop here and never reach its parent.
class VWidget : public QWidget {
    Q_OBJECT
public:
    explicit VWidget(QWidget *parent = nullptr);

    int screenNumber = -1;
    int initialWidth = -1;
    int initialHeight = -1;

protected:
    void mouseMoveEvent(QMouseEvent *e) override;
};
