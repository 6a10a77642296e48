#pragma once

#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QVector>

namespace Ui {
class DrawControlDialog;
}

// The drawing window's floating tool palette: ten pen colours, a pen-width
// slider (1 to 20), pen mode (the drawing window takes the mouse), mouse
// mode (the drawing window hides, so clicks reach the desktop), clear and
// hide. A frameless tool window the user drags by any free spot; keys do
// nothing here, so Esc does not close it. Its parent is the drawing window
// it controls.
class DrawControlDialog : public QDialog {
    Q_OBJECT
public:
    explicit DrawControlDialog(QWidget *drawWindow);
    ~DrawControlDialog() override;

    // Both mode buttons back to their idle look, the pen one selected.
    void resetToPenMode();

signals:
    void SignalClear();
    void SignalColor(const QColor &color);
    void SignalValue(int value);
    void SignalClose();

private slots:
    void on_btn_color_1_clicked();
    void on_btn_color_2_clicked();
    void on_btn_color_3_clicked();
    void on_btn_color_4_clicked();
    void on_btn_color_5_clicked();
    void on_btn_color_6_clicked();
    void on_btn_color_7_clicked();
    void on_btn_color_8_clicked();
    void on_btn_color_9_clicked();
    void on_btn_color_10_clicked();
    void on_horizontalSlider_valueChanged(int value);
    void on_btn_mouse_clicked();
    void on_btn_pen_clicked();
    void on_btn_clear_clicked();
    void on_btn_hide_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pickColor(int index);
    void resetModeButtons();

    Ui::DrawControlDialog *ui;
    QWidget *m_drawWindow;
    QVector<QColor> m_colors;
    bool m_dragging = false;
    QPoint m_dragOffset;
};
