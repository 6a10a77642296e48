#pragma once

#include "widgetkit/vresolutionadapter.h"

#include <QLineEdit>

// A line edit whose style-sheet font size can be rescaled. The style sheet is
// read as declarations separated by ";". An edit whose style sheet names an
// image is never rescaled.
class VEditLine : public QLineEdit, public VResolutionAdapter {
    Q_OBJECT
    Q_INTERFACES(VResolutionAdapter)
public:
    explicit VEditLine(QWidget *parent = nullptr);
    ~VEditLine() override;

    int applyFontSize(int px) override;
    int baseFontSize() override;
    int prepareStyle() override;
    int setStyleText(QString text) override;

signals:
    void signalLongPress();

private:
    bool m_preparePending = true;
    int m_baseFontSize = 0;
    QString m_styleTemplate;
    QString m_appliedStyle;
    QString m_styleText;
};
