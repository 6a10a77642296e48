#pragma once

#include <QDialog>

class OpenWindowForm;

// A small floating button window that reopens the window that created it:
// a frameless, always-on-top tool window with one picture button. Clicking
// the button hides this window and emits SignalClick(). Its side is 0.15 of a
// quarter of the primary screen's width (that quarter at least 400).
class OpenWindow : public QDialog {
    Q_OBJECT
public:
    explicit OpenWindow(QWidget *parent = nullptr);
    ~OpenWindow() override;

    QWidget *creatorWindow() const { return m_creator; }

signals:
    void SignalClick();

private slots:
    void on_pushButton_clicked();

private:
    OpenWindowForm *ui;
    QWidget *m_creator;
};
