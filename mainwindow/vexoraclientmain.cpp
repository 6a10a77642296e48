#include "mainwindow/vexoraclientmain.h"

#include "core/hasipaddress.h"
#include "core/logger.h"
#include "core/logprivacy.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

VexoraClientMain::VexoraClientMain(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(tr("Tavelo"));
    setFixedSize(904, 600);

    auto *title = new QLabel(tr("Screen casting"), this);
    title->setAlignment(Qt::AlignCenter);
    auto *quit = new QPushButton(tr("Quit"), this);
    connect(quit, &QPushButton::clicked, this, &VexoraClientMain::exitApp);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(quit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title, 1);
    layout->addLayout(buttons);
}

VexoraClientMain::~VexoraClientMain() = default;

bool VexoraClientMain::takeArgument(const QString &argument)
{
    if (hasIPAddress(argument)) {
        m_address = argument;
        return true;
    }
    const QString lower = argument.toLower();
    if (lower == QLatin1String("sharescreen") || lower == QLatin1String("dederivo")
        || lower == QLatin1String("shareextendscreen"))
        m_mode = lower;
    else if (lower == QLatin1String("shortcut"))
        m_shortcut = true;
    else if (lower.startsWith(QLatin1String("pin:")))
        m_pin = argument.mid(4);
    return false;
}

void VexoraClientMain::handleCommandLine(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        LOG_INFO() << " i:::" << i << argumentForLog(argument);
        takeArgument(argument);
    }
    QTimer::singleShot(100, this, &VexoraClientMain::connectStep);
}

void VexoraClientMain::handleInstanceMessage(const QString &message)
{
    LOG_INFO() << "VexoraClientMain::handleInstanceMessage" << withoutPinCodes(message);
    m_address.clear();
    m_mode.clear();
    m_pin.clear();
    m_shortcut = false;
    bool hasAddress = false;
    const QStringList parts = message.split(QStringLiteral("&&"));
    for (const QString &part : parts)
        hasAddress = takeArgument(part) || hasAddress;
    if (hasAddress)
        QTimer::singleShot(2000, this, &VexoraClientMain::connectStep);
}

void VexoraClientMain::connectStep()
{
    if (m_address.isEmpty())
        return;
    LOG_INFO() << "VexoraClientMain::connectStep" << m_address << "mode" << m_mode << "shortcut" << m_shortcut;
}

void VexoraClientMain::exitApp()
{
    LOG_INFO() << "VexoraClientMain::exitApp";
    QCoreApplication::exit(0);
}

void VexoraClientMain::closeEvent(QCloseEvent *event)
{
    event->ignore();
    exitApp();
}
