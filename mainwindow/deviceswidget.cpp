#include "mainwindow/deviceswidget.h"

#include "connect/connectserverhelper.h"
#include "connect/deviceregistry.h"
#include "core/logger.h"
#include "mainwindow/pagescale.h"
#include "widgetkit/outsidetext.h"
#include "ui_deviceswidget.h"

#include <QKeyEvent>
#include <QTimer>

using pagescale::setPixelSize;

DevicesWidget::DevicesWidget(QWidget *parent)
    : QWidget(parent),
      ui(new Ui::DevicesWidget),
      m_purgeTimer(new QTimer(this))
{
    ui->setupUi(this);
    outsidetext::keepPlain({ui->label_ssid}); // it may hold the name of a wireless network
    m_input.attach("DevicesWidget", ui->lineEdit_pincode, ui->label_empty, ui->btn_enter,
                   tr("str_input_ip_pincode"));
    connect(ui->lineEdit_pincode, &QLineEdit::textChanged, this, &DevicesWidget::textChangeEvent);
    connect(ui->lineEdit_pincode, &MyLineEdit::focusChangeSignal, this, &DevicesWidget::lineEditFocusChangeEvent);
    connect(ui->listWidget, &VexoraDeviceListView::connect_device_signal, ConnectServerHelper::instance(),
            &ConnectServerHelper::on_clicked_connect_device);

    m_purgeTimer->setObjectName(QStringLiteral("purgeTimer"));
    m_purgeTimer->setInterval(DeviceRegistry::PurgeIntervalMs);
    connect(m_purgeTimer, &QTimer::timeout, this, &DevicesWidget::clearUselessDevices);
    m_purgeTimer->start();
}

DevicesWidget::~DevicesWidget()
{
    delete ui;
}

void DevicesWidget::setScale(float scale)
{
    m_scale = scale;
    resize(int(scale * 860), int(scale * 590));
    setPixelSize(ui->label_devices_title, int(scale * 18), QFont::Bold);
    setPixelSize(ui->btn_expansion, int(scale * 14));
    setPixelSize(ui->lineEdit_pincode, int(scale * 16));
    setPixelSize(ui->label_ssid, int(scale * 16));
    setPixelSize(ui->label_empty, int(scale * 15));
    const int enterSide = int(scale * 28);
    ui->btn_enter->setFixedSize(enterSide, enterSide);
    const int refreshSide = int(scale * 28);
    ui->btn_refresh_devices->setFixedSize(refreshSide, refreshSide);
    ui->btn_expansion->hide();
}

void DevicesWidget::updateAvailableDevices(QList<DeviceEntry> *batch)
{
    if (batch)
        ui->listWidget->updateAvailableDevices(*batch);
}

void DevicesWidget::clearUselessDevices()
{
    LOG_DEBUG() << "DevicesWidget::clearUselessDevices";
    ui->listWidget->removeStaleDevices();
    if (isListEmpty())
        emit signalShowEmpty();
}

void DevicesWidget::refreshDevices()
{
    ui->listWidget->clearDevices();
    m_purgeTimer->start();
}

void DevicesWidget::on_btn_refresh_devices_clicked()
{
    refreshDevices();
}

void DevicesWidget::setPurgePaused(bool paused)
{
    m_purgeTimer->stop();
    if (!paused)
        m_purgeTimer->start();
}

void DevicesWidget::clearInput()
{
    m_input.clear();
}

void DevicesWidget::focusInput()
{
    m_input.focus();
}

bool DevicesWidget::isListEmpty() const
{
    return ui->listWidget->count() == 0;
}

void DevicesWidget::setNetworkText(const QString &text)
{
    ui->label_ssid->setText(text);
}

void DevicesWidget::connectByHistory(const QString &ip)
{
    m_input.setText(ip);
    on_btn_enter_clicked();
}

void DevicesWidget::on_btn_expansion_clicked(bool checked)
{
    emit showHistorySignal(checked);
}

void DevicesWidget::textChangeEvent(const QString &name)
{
    m_input.textChanged(name);
}

void DevicesWidget::lineEditFocusChangeEvent(bool focused)
{
    m_input.focusChanged(focused);
}

void DevicesWidget::on_btn_enter_clicked()
{
    m_input.enter();
}

void DevicesWidget::keyPressEvent(QKeyEvent *event)
{
    if (!m_input.handleKey(event))
        QWidget::keyPressEvent(event);
}
