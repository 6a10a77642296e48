#pragma once

#include "dialogs/windowinfo.h"

#include <QFutureWatcher>
#include <QImage>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class MirrorItem;
}
class VLabel;

// One window of the picker's list: a checkable tile with a capture of the
// window, its title (cut to 24 characters) and its icon in the top-left
// corner. While its window shows and the tile is in view, the capture is
// taken again once a second, so the tile follows what the window shows.
class MirrorItem : public QWidget {
    Q_OBJECT
public:
    // picker: the picker window the tile belongs to; while it shows, the
    // live capture reads the window's picture from its thumbnails.
    MirrorItem(WindowInfo info, QWidget *picker, QWidget *parent = nullptr);
    ~MirrorItem() override;

    // The title as the tile shows it: the first 24 characters, followed by
    // "..." when there are that many.
    static QString shownTitle(const QString &title);

signals:
    void signalWindowSelected(HWND window);

public slots:
    // A click toggled the tile: checked announces the window; a click on
    // the checked tile leaves it checked.
    void OnWindowSelected(bool checked);
    void SetChecked(bool checked);
    // Takes the record when it is this tile's window: 0; otherwise -1 and
    // nothing changes.
    int UpdateWinInfo(WindowInfo info);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showCapture();
    void checkWindow();

    std::unique_ptr<Ui::MirrorItem> ui;
    VLabel *m_iconLabel = nullptr;
    WindowInfo m_info;
    QSize m_captureSize;  // the capture's box, 160 x 90 on the reference screen
    int m_captureWidth = 160;
    QTimer m_timer;
    QFutureWatcher<QImage> m_liveGrab;
    QPointer<QWidget> m_picker;
};
