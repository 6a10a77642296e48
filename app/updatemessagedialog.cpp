/*
 * Turns a reply body into a visible offer and reports the user's choice through signals.
 * Slot_EventNewVersion parses the body, keeps its version number in m_versionCode and shows the
 * window. The button slots hide the window before they emit, so receivers run with it already out
 * of sight. Ignoring stores that kept number, so it needs a parsed offer first.
 */
#include "app/updatemessagedialog.h"

#include "app/updatelog.h"
#include "app/updatesettings.h"
#include "core/logger.h"
#include "core/networkjson.h"
#include "ui_updatemessagedialog.h"
#include "widgetkit/outsidetext.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>

UpdateMessageDialog::UpdateMessageDialog(QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::UpdateMessageDialog>())
{
    // setupUi also connects the on_..._clicked slots by object name, so renaming a slot or its
    // button breaks the link.
    ui->setupUi(this);
    // The notes come from the update service and may be rich text: their
    // formatting is kept, but nothing they name is loaded.
    auto *notes = new InertTextDocument(ui->updateContentLable);
    notes->setDefaultFont(ui->updateContentLable->font());
    ui->updateContentLable->setDocument(notes);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowSystemMenuHint);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // A quarter of the screen's width at 4:3: a 1920-pixel screen gives 480x360.
        const int w = screen->geometry().width() / 4;
        setFixedSize(w, w * 3 / 4);
    }
}

UpdateMessageDialog::~UpdateMessageDialog() = default;

void UpdateMessageDialog::on_BtnOk_clicked()
{
    hide();
    emit EventdownLoadVersion();
}

void UpdateMessageDialog::on_BtnCancel_clicked()
{
    hide();
    emit EventCancel();
}

void UpdateMessageDialog::on_BtnIgnore_clicked()
{
    hide();
    writeSkipVersionNumber(m_versionCode);
    emit EventIgnore();
}

void UpdateMessageDialog::Slot_EventNewVersion(QByteArray body)
{
    LOG_INFO() << "Update Result:" << QString::fromUtf8(body);

    QJsonParseError parseError{};
    const QJsonDocument doc = networkjson::parse(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject reply = doc.object();

    const QString updateInfo = reply.value(QLatin1String("updateInfo")).toString();
    const bool forceUpdate = reply.value(QLatin1String("force_update")).toBool(false);
    const int skipVersion = readSkipVersionNumber();
    // toString() is empty for a JSON number, so only quoted digits count: "120" gives 120, a bare
    // 120 gives 0. A 0 also equals the skip version when none is stored, and then no window
    // appears.
    m_versionCode = reply.value(QLatin1String("versionCode")).toString().toInt();

    LOG_INFO() << qPrintable(QString::asprintf("VersionCode: %d  skipVersionCode: %d forceUpdate:%d", m_versionCode,
                                               skipVersion, forceUpdate ? 1 : 0));
    if (m_versionCode == skipVersion)
        return;

    updateLog("utf8 : %s, updateInfo %s", updateInfo.toUtf8().constData(), updateInfo.toLocal8Bit().constData());
    // The service sends the notes with UTF-8 bytes percent-encoded.
    const QString notes = QString::fromUtf8(QByteArray::fromPercentEncoding(updateInfo.toUtf8()));
    ui->updateContentLable->setText(notes); // rich text when it looks like it, loading nothing
    ui->BtnIgnore->hide();
    show();
}

void UpdateMessageDialog::closeEvent(QCloseEvent *event)
{
    // hide() sends no close event, so the buttons do not end the program here. exit() only tells
    // the event loop to stop; the base class still handles the event.
    QCoreApplication::exit(0);
    QDialog::closeEvent(event);
}
