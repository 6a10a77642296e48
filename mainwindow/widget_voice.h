#pragma once

#include <QWidget>

namespace Ui {
class widget_voice;
}

// The volume popup of the connected page: a vertical slider from 0 to 100
// with the value above it, on a white card. It reports every change of the
// slider.
class widget_voice : public QWidget {
    Q_OBJECT
public:
    explicit widget_voice(QWidget *parent = nullptr);
    ~widget_voice() override;

    // Text size for the window's scale; above 1 also the popup's size and
    // a slider look built for that scale.
    void applyScale(float scale);
    // Moves the slider (which then reports the value if it changed).
    void setValue(int value);

signals:
    void sliderMoved(int value);

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void dealSliderMove(int value);

private:
    Ui::widget_voice *ui;
};
