#pragma once

#include <QWidget>

class QListWidgetItem;

namespace Ui {
class IPConnectHistoryWidget;
}

// The connect-history popup under an address input: a small shadowed panel
// inside the main window listing the receivers typed earlier whose address
// starts with the typed text. A click on a row reports its address.
class IPConnectHistoryWidget : public QWidget {
    Q_OBJECT
public:
    explicit IPConnectHistoryWidget(QWidget *parent);
    ~IPConnectHistoryWidget() override;

    // Shows the matching entries, or hides when none matches; does nothing
    // while the history is empty.
    void showHistory(const QString &text);

    // The popup's size for n rows at row scale r.
    static QSize sizeFor(int rows, float r);

signals:
    void ipClickSignal(QString ip);

public slots:
    void onItemClickedEvent(QListWidgetItem *item);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Ui::IPConnectHistoryWidget *ui;
    float m_scale;
};
