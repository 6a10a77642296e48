#pragma once

#include <QString>
#include <QWidget>

class QCloseEvent;

// The client's main window. For now a small window of the final size that
// takes the command line and second-instance messages and ends the program;
// the device list, connect pages, tray and casting controls come with the
// main window proper.
class VexoraClientMain : public QWidget {
    Q_OBJECT
public:
    explicit VexoraClientMain(QWidget *parent = nullptr);
    ~VexoraClientMain() override;

    // Reads the arguments from index 1 on (an IPv4 address, "sharescreen",
    // "dederivo", "shareextendscreen", "shortcut" in any letter case,
    // "pin:<code>"), logs each (without a PIN's code) and schedules the
    // connect step 100 ms later.
    void handleCommandLine(int argc, char **argv);

    // A second instance's message ("startArg&&arg&&..."): drops the current
    // receiver, takes every "&&"-separated part like an argument and, when
    // one held an IPv4 address, starts the connect step 2000 ms later.
    void handleInstanceMessage(const QString &message);

    // The target the command line or the last message named.
    QString targetAddress() const { return m_address; }
    QString shareMode() const { return m_mode; }

public slots:
    // Ends the event loop with exit code 0; the only way the program quits.
    void exitApp();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Returns whether the argument held an IPv4 address.
    bool takeArgument(const QString &argument);
    void connectStep();

    QString m_address;
    QString m_mode;
    QString m_pin; // never logged
    bool m_shortcut = false;
};
