/*
 * Presents the installer download as one status text and a percentage bar. EventDownloadStart
 * resets both and shows the window, and the later events overwrite the text in place. No slot
 * hides the window again, so checking and failure texts stay readable until the owner hides it or
 * the program ends.
 */
#include "app/updateprogressdialog.h"

#include "app/updatelog.h"
#include "ui_updateprogressdialog.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

UpdateProgressDialog::UpdateProgressDialog(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::UpdateProgressDialog>())
{
    ui->setupUi(this);
    // button() returns null when the box has no Cancel button.
    if (QPushButton *cancel = ui->buttonBox->button(QDialogButtonBox::Cancel))
        cancel->setText(tr("Cancel"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowStaysOnTopHint);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const int w = screen->geometry().width();
        setFixedSize(w / 4, w / 12);
    }
}

UpdateProgressDialog::~UpdateProgressDialog() = default;

QString UpdateProgressDialog::sizeText(qint64 bytes)
{
    // 1600000 bytes become 1562.5, kept as 1562 for the next step, then 1.525, shown as "1.53 MB".
    // The loop stops at GB, so larger counts just grow in that unit; a negative count never enters
    // it and is shown in bytes.
    qint64 n = bytes;
    double d = double(n);
    int unit = 0;
    // Each step divides the truncated count of the previous unit.
    while (unit < 3 && n / 1024 > 0) {
        d = double(n) / 1024.0;
        n = qint64(d);
        ++unit;
    }
    switch (unit) {
    case 0:
        return tr("%L1 Bytes").arg(n);
    case 1:
        return tr("%L1 KB").arg(d, 0, 'f', 2);
    case 2:
        return tr("%L1 MB").arg(d, 0, 'f', 2);
    default:
        return tr("%L1 GB").arg(d, 0, 'f', 2);
    }
}

void UpdateProgressDialog::EventDownloadStart()
{
    updateLog("UpdateProgressDialog show");
    ui->progressLable->setText(tr("Updating"));
    ui->progressBar->setValue(0);
    show();
}

void UpdateProgressDialog::EventDownloadFinish(QString path)
{
    updateLog("UpdateProgressDialog EventDownloadFinish");
}

void UpdateProgressDialog::EventDownloadProgress(qint64 received, qint64 total)
{
    ui->progressLable->setText(tr("Updating") + QLatin1Char('(') + sizeText(received) + QLatin1Char('/')
                               + sizeText(total) + QLatin1Char(')'));
    // A total of zero or less leaves the bar where it was and avoids a division by zero.
    // Multiplying first keeps the fraction: 300 of 1200 gives 25, while dividing first would give
    // 0.
    if (total > 0)
        ui->progressBar->setValue(int(received * 100 / total));
}

void UpdateProgressDialog::EventDownloadError()
{
    ui->progressLable->setText(tr("DownloadError"));
}

void UpdateProgressDialog::EventCheckingFile()
{
    ui->progressLable->setText(tr("CheckingFile"));
}

void UpdateProgressDialog::EventCheckingFileFailed()
{
    ui->progressLable->setText(tr("CheckingFileFailed"));
}

void UpdateProgressDialog::on_buttonBox_clicked(QAbstractButton *button)
{
    // The button is not examined, so any other button added to the box would end the program too.
    updateLog("UpdateProgressDialog closeEvent");
    QCoreApplication::exit(0);
}
