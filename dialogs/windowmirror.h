#pragma once

#include "dialogs/windowinfo.h"

#include <QWidget>

#include <memory>

namespace Ui {
class WindowMirror;
}
class QListWidget;

// The picker's window list: the tiles side by side, wrapping into rows,
// with at most one of them checked.
class WindowMirror : public QWidget {
    Q_OBJECT
public:
    explicit WindowMirror(QWidget *parent);
    ~WindowMirror() override;

    // The list the tiles are items of ("window_list").
    QListWidget *windowList() const;

signals:
    // Every tile deletes itself on it.
    void signalDeleteItem();

public slots:
    // A tile was chosen: every other tile is unchecked.
    void OnItemSelected(HWND handler);
    // Empties the list.
    void OnUpdateWindowList();

private:
    std::unique_ptr<Ui::WindowMirror> ui;
};
