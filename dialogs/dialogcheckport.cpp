/*
 * Asks whether the programs holding the watched ports may be stopped, then waits until the ports
 * are free. OK starts the stopping on a worker thread, turns to the waiting page and tests the
 * ports once; if one is still held, a repeating timer tests again, and the worker queues one extra
 * test after its kills. The test that finds both ports free accepts the dialog, Cancel on either
 * page rejects it, and done stops the timer in both cases. The form is built in code, so object
 * names tie the children to their slots and fonts.
 */
#include "dialogs/dialogcheckport.h"

#include "connect/cmdport.h"
#include "core/logger.h"
#include "dialogs/dialogframe.h"
#include "platform/processes.h"
#include "widgetkit/getscreenlongside.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {


const char *kButtonStyle =
    "QPushButton{border-radius:4px;border:1px solid rgba(220,75,41,1);background:rgba(220,75,41,1);color:white;}"
    "QPushButton:hover{background:#CC4322;}";

QWidget *named(QWidget *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

QLabel *messageLabel(const char *name, const QString &text)
{
    auto *l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    QFont font(dialogframe::fontFamily());
    // A starting size: initWindowSize later replaces it with a pixel size that follows the screen.
    font.setPointSize(8);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color:#666666;"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    return l;
}

// A page: an outer box holding one widget, which stacks the message row,
// the button row and a spacer with the stretches 135 / 40 / 25.
QWidget *buildPage(QStackedWidget *stack, const char *pageName, const char *pageLayout, const char *innerName,
                   const char *innerLayout, QWidget *messageRow, QWidget *buttonRow)
{
    QWidget *pageWidget = named(new QWidget, pageName);
    auto *outer = new QVBoxLayout(pageWidget);
    outer->setObjectName(QLatin1String(pageLayout));
    QWidget *inner = named(new QWidget, innerName);
    outer->addWidget(inner);
    auto *v = new QVBoxLayout(inner);
    v->setObjectName(QLatin1String(innerLayout));
    v->addWidget(messageRow, 135);
    v->addWidget(buttonRow, 40);
    v->addStretch(25);
    stack->addWidget(pageWidget);
    return pageWidget;
}

// 18.2 % of the screen's long side, never below 350, cut to whole pixels. 1920 gives 349.44 and so
// 350; 2560 gives 465.92 and so 465.
int checkPortSide(int longSide)
{
    float a = float(longSide) * 0.182f;
    if (a < 350.0f)
        a = 350.0f;
    return int(a);
}

} // namespace

DialogCheckPort::DialogCheckPort(QWidget *parent) : QDialog(parent)
{
    buildForm();
    dialogframe::makeFrameless(this);
    initWindowSize();
    findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->setCurrentIndex(0);
    connect(&m_timer, &QTimer::timeout, this, &DialogCheckPort::checkPort);
    m_pid = plat::currentProcessId();
    // Binds the on_btn slots to children by object name, so it has to run after buildForm has
    // named them.
    QMetaObject::connectSlotsByName(this);
}

DialogCheckPort::~DialogCheckPort() = default;

void DialogCheckPort::buildForm()
{
    setObjectName(QStringLiteral("DialogCheckPort"));
    resize(370, 220);
    setWindowTitle(tr("Dialog"));

    auto *h = new QHBoxLayout(this);
    h->setObjectName(QStringLiteral("horizontalLayout"));
    h->setContentsMargins(10, 0, 10, 0);
    auto *v = new QVBoxLayout;
    v->setObjectName(QStringLiteral("verticalLayout"));
    v->setContentsMargins(0, 10, 0, 10);
    h->addLayout(v);
    QWidget *widget = named(new QWidget, "widget");
    v->addWidget(widget);
    auto *h2 = new QHBoxLayout(widget);
    h2->setObjectName(QStringLiteral("horizontalLayout_2"));
    h2->setContentsMargins(0, 0, 0, 0);
    auto *stack = new QStackedWidget;
    stack->setObjectName(QStringLiteral("stackedWidget"));
    h2->addWidget(stack);

    QWidget *w4 = named(new QWidget, "widget_4");
    dialogframe::row(w4, "horizontalLayout_3", {messageLabel("label_msg", tr("str_close_server"))}, {25, 300, 25});
    QWidget *w2 = named(new QWidget, "widget_2");
    dialogframe::row(w2, "horizontalLayout_4",
                     {dialogframe::button("btn_ok", tr("OK"), kButtonStyle),
                      dialogframe::button("btn_cancel", tr("Cancel"), kButtonStyle)},
                     {25, 125, 20, 125, 25});
    // The order of the two buildPage calls fixes the page indexes used elsewhere: 0 asks, 1 waits.
    buildPage(stack, "page_close_sever", "verticalLayout_2", "widget_3", "verticalLayout_3", w4, w2);

    QWidget *w6 = named(new QWidget, "widget_6");
    dialogframe::row(w6, "horizontalLayout_7", {messageLabel("label_request_msg", tr("check portting"))}, {25, 300, 25});
    QWidget *w7 = named(new QWidget, "widget_7");
    dialogframe::row(w7, "horizontalLayout_8", {dialogframe::button("btn_cancel_request", tr("Cancel"), kButtonStyle)},
                     {110, 130, 110});
    buildPage(stack, "page_check_port", "verticalLayout_5", "widget_5", "verticalLayout_4", w6, w7);
}

QSize DialogCheckPort::sizeForLongSide(int longSide)
{
    // The 20 extra pixels are the 10-pixel margin on each side where paintBody draws the shadow.
    // For 2560, a is 465 and 465 * 200 / 350 is 265, so the dialog is 485 by 285.
    const int a = checkPortSide(longSide);
    return QSize(a + 20, a * 200 / 350 + 20);
}

int DialogCheckPort::pixelSizeForLongSide(int longSide)
{
    // The text grows with the body from 16 pixels: a side of 350 gives 16, and 465 gives 1.328 *
    // 16 = 21.2, cut to 21.
    const float s = float(checkPortSide(longSide)) / 350.0f;
    return int(s * 16.0f);
}

void DialogCheckPort::initWindowSize()
{
    const int longSide = getScreenLongSide();
    resize(sizeForLongSide(longSide));
    const int pixels = pixelSizeForLongSide(longSide);
    for (const char *name : {"label_msg", "label_request_msg", "btn_ok", "btn_cancel", "btn_cancel_request"})
        dialogframe::setPixelSize(this, name, pixels);
}

int DialogCheckPort::showAndExec()
{
    // An earlier run that got past OK left the waiting page in front.
    findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->setCurrentIndex(0);
    return exec();
}

bool DialogCheckPort::checkPortAvailable()
{
    // Every port is tested, so that the log names every holder.
    bool free = true;
    // isPortFree stands left of && so that it is still called once free is false; the other order
    // would skip the remaining port.
    for (int port : watchedPorts())
        free = isPortFree(port, m_pid) && free;
    return free;
}

void DialogCheckPort::on_btn_ok_clicked()
{
    startStopRequest();
    findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->setCurrentIndex(1);
    if (checkPortAvailable())
        accept();
    else
        m_timer.start(m_timing.recheckMs);
}

void DialogCheckPort::checkPort()
{
    if (checkPortAvailable()) {
        m_timer.stop();
        accept();
    }
}

void DialogCheckPort::startStopRequest()
{
    // The programs are stopped and the request sent on a thread of their
    // own: a program that ignores the polite stop is waited for (seconds)
    // before it is killed, and the dialog keeps turning meanwhile. Once the
    // programs are gone the ports are looked at again at once, if the
    // dialog still waits for them; otherwise the thread touches nothing of
    // the dialog, which may be gone before it ends.
    const QPointer<DialogCheckPort> self(this);
    // Names and timing are copied into the worker, and the QPointer is read back on the GUI
    // thread, where the dialog is also destroyed.
    cmdport::startOneShot([self, names = receiverProgramNames(), timing = m_timing]() {
        for (const QString &name : names)
            killProcessByName(name);
        // The application object is the target, so the queued call does not depend on the dialog
        // still existing.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self]() {
                // An active timer means that OK was pressed, a port was held and the dialog has
                // not been closed since.
                if (self && self->m_timer.isActive())
                    self->checkPort();
            },
            Qt::QueuedConnection);
        // Comes after the queued test, so waiting for this connection does not delay it.
        sendStopRunningRequest(timing.stopPort, timing.stopConnectWaitMs);
    });
}

void DialogCheckPort::doSendeStopRunMsg()
{
    sendStopRunningRequest(m_timing.stopPort, m_timing.stopConnectWaitMs);
}

void DialogCheckPort::on_btn_cancel_clicked()
{
    reject();
}

void DialogCheckPort::on_btn_cancel_request_clicked()
{
    reject();
}

void DialogCheckPort::done(int result)
{
    // Once the dialog is closed the ports are no longer waited for; the
    // timer would otherwise accept the hidden dialog later.
    m_timer.stop();
    // accept, reject and Escape arrive here, after the timer has been stopped.
    QDialog::done(result);
}

void DialogCheckPort::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    dialogframe::paintBody(this);
}
