#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

namespace testenv {

// An X server with RandR outputs that can be switched on, moved and resized:
// Xorg with the dummy video driver (outputs DUMMY0 ... DUMMY15), started on a
// free display with its own xorg.conf and log in a private temporary folder,
// and stopped (by its process id) when the fixture goes. Xvfb cannot do
// this: it has one fixed output. Xorg needs root; a test that cannot have it
// skips with the reason start() gives.
//
//   testenv::XorgDummy xorg;
//   QString why;
//   if (!xorg.start(&why))
//       QSKIP(qPrintable(why));
//   qputenv("DISPLAY", xorg.display().toLocal8Bit());
//   xorg.setOutput("DUMMY1", {1280, 720}, {1920, 0});
class XorgDummy {
public:
    struct Options {
        QSize primaryMode{1920, 1080}; // DUMMY0's mode at start, at (0, 0), primary
        QSize maxScreen{5760, 2160};   // the largest the screen may grow (sets the video memory)
    };

    XorgDummy();
    explicit XorgDummy(const Options &options);
    ~XorgDummy();
    XorgDummy(const XorgDummy &) = delete;
    XorgDummy &operator=(const XorgDummy &) = delete;

    // Starts the server and sets DUMMY0 up; false with the reason when it
    // cannot run here (not root, Xorg or the dummy driver missing, or the
    // server did not come up within 20 s; the log's tail is in the reason).
    bool start(QString *whyNot);
    void stop();
    bool isRunning() const;

    QString display() const; // ":N"
    QString logPath() const;

    // Runs xrandr against this server; true when it exited with 0.
    bool xrandr(const QStringList &args, QString *output = nullptr) const;
    // Switches an output on with a mode of this size at this position (the
    // mode is made when missing); the screen grows or shrinks to fit.
    bool setOutput(const QString &output, const QSize &mode, const QPoint &pos) const;
    // The same for several outputs in one step. Needed to place an output
    // left of the primary: xrandr shifts a layout so that it starts at 0.
    struct OutputMode {
        QString output;
        QSize mode;
        QPoint pos;
    };
    bool setOutputs(const QList<OutputMode> &outputs) const;
    bool setOutputOff(const QString &output) const;
    bool setPrimary(const QString &output) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace testenv
