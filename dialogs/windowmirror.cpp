/*
 * Hosts the tiles and, when one reports a choice, unchecks the others.
 */
#include "dialogs/windowmirror.h"

#include "dialogs/mirroritem.h"
#include "ui_windowmirror.h"

#include <QListWidget>

WindowMirror::WindowMirror(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::WindowMirror>())
{
    ui->setupUi(this);
}

// Ui::WindowMirror is complete here, as unique_ptr's deleter needs.
WindowMirror::~WindowMirror() = default;

QListWidget *WindowMirror::windowList() const
{
    return ui->window_list;
}

void WindowMirror::OnItemSelected(HWND)
{
    for (int row = 0; row < ui->window_list->count(); ++row) {
        auto *tile = qobject_cast<MirrorItem *>(ui->window_list->itemWidget(ui->window_list->item(row)));
        // On a direct call sender() is null, so every tile is unchecked.
        if (tile && tile != sender())
            tile->SetChecked(false);
    }
}

void WindowMirror::OnUpdateWindowList()
{
    ui->window_list->clear();
    // The rows are already gone when tiles receive this.
    emit signalDeleteItem();
}
