#pragma once

#include "preview/previewnotice.h"

#include <QStringList>
#include <QWidget>

// A preview window's notice dialog that only writes down what it was asked
// to show ("title: text"), for PreviewNotice::setFactory.
class RecordingNotice : public PreviewNotice {
public:
    explicit RecordingNotice(QStringList *log) : m_log(log) {}
    QWidget *widget() override { return &m_widget; }
    void showMessage(const QString &title, const QString &text) override { *m_log << title + ": " + text; }

private:
    QWidget m_widget;
    QStringList *m_log;
};
