#pragma once

#include <QObject>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// What a start owes the user before a cast disappoints: in a Wayland
// session an X11 program sees only other X11 programs' windows, so a cast
// cannot show the desktop; without a sound server casts run without sound.
// Each is logged once and told once per start through the window's notice
// dialog (both in one notice when both apply). The session is checked at
// once, the sound server on a thread of its own, so the GUI thread never
// waits for it.
class StartupNotices : public QObject {
    Q_OBJECT
public:
    using Show = std::function<void(const QString &text)>;

    explicit StartupNotices(Show show, QObject *parent = nullptr);
    ~StartupNotices() override; // waits for the sound check

    void start();

    static QString waylandText();
    static QString noSoundText();

signals:
    // After the sound server was looked for (tests wait for it).
    void soundChecked(bool reachable);

private:
    void onSoundCheckDone();
    void add(const QString &text);

    Show m_show;
    QStringList m_texts;
    std::unique_ptr<QThread> m_soundCheck;
    std::atomic<bool> m_soundReachable{true};
};
