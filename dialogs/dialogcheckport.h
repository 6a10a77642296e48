#pragma once

#include "connect/cmdport.h"
#include "connect/portcheck.h"

#include <QDialog>
#include <QList>
#include <QSize>
#include <QTimer>

// Shown when a receiver program of the same family runs on this computer
// and holds the ports the client's own mirror receiver needs (51040 and
// 51030). OK stops the sibling programs (by executable name, then by the
// local stop request) and waits until both ports are free; Cancel gives up.
// The main window decides what a refusal means.
class DialogCheckPort : public QDialog {
    Q_OBJECT
public:
    struct Timing {
        int recheckMs = 2000;         // between two port tests while waiting
        int stopConnectWaitMs = 2000; // for the stop request's connection
        quint16 stopPort = cmdport::kPort; // the receiver program's command port
    };

    explicit DialogCheckPort(QWidget *parent = nullptr);
    ~DialogCheckPort() override;

    // Shows the question page and runs the dialog; 1 when accepted.
    int showAndExec();

    void setTiming(const Timing &timing) { m_timing = timing; }

    // The ports that must be free, in the order they are tested.
    static QList<int> watchedPorts() { return {51040, 51030}; }

    // Size and text pixel size for a primary screen whose long side is
    // longSide pixels.
    static QSize sizeForLongSide(int longSide);
    static int pixelSizeForLongSide(int longSide);

public slots:
    void on_btn_cancel_clicked();
    void on_btn_ok_clicked();
    void on_btn_cancel_request_clicked();
    bool checkPortAvailable();
    void checkPort();
    // Sends the stop request on the calling thread (blocking).
    void doSendeStopRunMsg();

protected:
    void paintEvent(QPaintEvent *event) override;
    void done(int result) override;

private:
    void buildForm();
    void initWindowSize();
    void startStopRequest();

    QTimer m_timer;
    qint64 m_pid = 0;
    Timing m_timing;
};
