#pragma once

#include "connect/ipconnectdatahelper.h"

#include <QList>
#include <QListWidget>

// The list of the connect-history popup: the stored receivers whose address
// starts with what the user typed, newest first.
class IPConnectHistoryListView : public QListWidget {
    Q_OBJECT
public:
    explicit IPConnectHistoryListView(QWidget *parent = nullptr);

    // Refills the list for input (all entries when it is empty); returns the
    // number of rows.
    int updateData(const QString &input);
    void addHistoryItem(const IPConnectData &data);
    // The address shown in row, or an empty text when there is no such row.
    QString ipAt(int row) const;

    static int rowHeightForLongSide(int longSide);

private:
    QList<IPConnectData> m_shown;
    int m_rowHeight;
};
