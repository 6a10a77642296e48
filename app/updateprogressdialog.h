#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QAbstractButton;

namespace Ui {
class UpdateProgressDialog;
}

// Shows the installer download and the checksum test. Its Cancel button
// ends the program.
class UpdateProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateProgressDialog(QWidget *parent = nullptr);
    ~UpdateProgressDialog() override;

    // A byte count as "512 Bytes", "1.50 KB", "1.53 MB" or "2.00 GB", the
    // number written in the user's locale.
    static QString sizeText(qint64 bytes);

public slots:
    void EventDownloadStart();
    void EventDownloadFinish(QString path);
    void EventDownloadProgress(qint64 received, qint64 total);
    void EventDownloadError();
    void EventCheckingFile();
    void EventCheckingFileFailed();
    void on_buttonBox_clicked(QAbstractButton *button);

private:
    std::unique_ptr<Ui::UpdateProgressDialog> ui;
};
