#pragma once

#include "connect/deviceentry.h"
#include "mainwindow/addressinput.h"

#include <QWidget>

class QTimer;

namespace Ui {
class DevicesWidget;
}

// The device list page: the receivers discovery found, each with a connect
// button, and the address input for a typed address, PIN or code. A
// receiver that discovery stopped reporting is dropped by the purge, which
// runs every 10 seconds; when it leaves the list empty the page says so
// (signalShowEmpty) and the window shows the not-found page instead.
class DevicesWidget : public QWidget {
    Q_OBJECT
public:
    explicit DevicesWidget(QWidget *parent = nullptr);
    ~DevicesWidget() override;

    // Sizes the page and its texts for the window's scale factor.
    void setScale(float scale);

    // Merges one discovery batch; the caller keeps the batch.
    void updateAvailableDevices(QList<DeviceEntry> *batch);
    // Empties the list and starts the purge interval afresh.
    void refreshDevices();
    // Stops the purge; unpaused it starts afresh.
    void setPurgePaused(bool paused);

    void clearInput();
    void focusInput();
    bool isListEmpty() const;
    void setNetworkText(const QString &text);
    // Puts a connect-history address into the input and presses enter.
    void connectByHistory(const QString &ip);

signals:
    void signalShowEmpty();
    void showHistorySignal(bool show);

public slots:
    void textChangeEvent(const QString &name);
    void lineEditFocusChangeEvent(bool focused);

private slots:
    void on_btn_refresh_devices_clicked();
    void on_btn_enter_clicked();
    void on_btn_expansion_clicked(bool checked);
    void clearUselessDevices();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Ui::DevicesWidget *ui;
    float m_scale = 1.0f;
    QTimer *m_purgeTimer;
    AddressInput m_input;
};
