#pragma once

#include "mainwindow/addressinput.h"

#include <QWidget>

class QMovie;

namespace Ui {
class DevieceNotFoundWidget;
}

// The page shown while no receiver is listed: a searching animation, a hint
// to join the receiver's network, the current network, and the same address
// input as the device list page. While the network is lost the hint and the
// input are hidden and the network text turns red.
class DevieceNotFoundWidget : public QWidget {
    Q_OBJECT
public:
    explicit DevieceNotFoundWidget(QWidget *parent = nullptr);
    ~DevieceNotFoundWidget() override;

    void setScale(float scale);
    // true: the searching look; false: the network is lost.
    void setSearching(bool searching);

    void clearInput();
    void focusInput();
    void setNetworkText(const QString &text);
    // Puts a connect-history address into the input and presses enter.
    void connectByHistory(const QString &ip);

private slots:
    void on_btn_enter_clicked();
    void textChangeEvent(const QString &name);
    void lineEditFocusChangeEvent(bool focused);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::DevieceNotFoundWidget *ui;
    float m_scale = 1.0f;
    QMovie *m_movie;
    AddressInput m_input;
};
