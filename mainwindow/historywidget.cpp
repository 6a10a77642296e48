/*
 * Builds the panel from its form and frees that form again.
 */
#include "mainwindow/historywidget.h"

#include "ui_historywidget.h"

HistoryWidget::HistoryWidget(QWidget *parent) : QWidget(parent), ui(new Ui::HistoryWidget)
{
    ui->setupUi(this);
}

HistoryWidget::~HistoryWidget()
{
    delete ui;
}
