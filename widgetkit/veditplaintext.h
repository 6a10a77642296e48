#pragma once

#include "widgetkit/vresolutionadapter.h"

#include <QPlainTextEdit>

// A plain-text edit whose style-sheet font size and corner radius can be
// rescaled. It has no meta-object of its own: its class name is
// "QPlainTextEdit". The radius follows the size in whole steps:
// (px / base size, remainder dropped) x base radius.
class VEditPlainText : public QPlainTextEdit, public VResolutionAdapter {
public:
    explicit VEditPlainText(QWidget *parent = nullptr);
    ~VEditPlainText() override;

    int applyFontSize(int px) override;
    int baseFontSize() override;
    int prepareStyle() override;
    int setStyleText(QString text) override;

private:
    bool m_preparePending = true;
    int m_baseFontSize = 0;
    int m_baseRadius = 0;
    QString m_styleTemplate;
    QString m_appliedStyle;
    QString m_styleText;
};
