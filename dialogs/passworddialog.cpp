/*
 * Builds a frameless password prompt in code and runs it modally, with the outcome of a check on a
 * command port deciding how it closes. The two show calls choose the target, bring the input page
 * forward and enter exec. OK copies its inputs on the GUI thread and hands the check to a one-shot
 * thread, whose status comes back as SignalNotifyStatus. changeLayoutStatus turns that status into
 * a page change, an error text or acceptance, while the close and Cancel buttons reject.
 */
#include "dialogs/passworddialog.h"

#include "connect/cmdport.h"
#include "connect/featuremask.h"
#include "dialogs/dialogframe.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSpacerItem>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

namespace {

// Starts from the widget's own font, so family and other traits stay as they are. The widget is
// not changed; the caller has to hand the result to setFont.
QFont fontOf(const QWidget *widget, int pointSize, bool bold)
{
    QFont font = widget->font();
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

// Takes up spare width. One at each end of a row keeps what is between them centred. The layout
// that receives the item owns it.
QSpacerItem *horizontalSpacer()
{
    return new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
}

// The upright counterpart: one above and one below a page's content keep it in the middle of the
// height.
QSpacerItem *verticalSpacer()
{
    return new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
}

} // namespace

PassWorddialog::PassWorddialog(QWidget *parent) : QDialog(parent)
{
    // Comes first because the validator below needs the line edit that buildForm creates.
    buildForm();
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    // An emission on the dialog's own thread runs the slot before emit returns; one from another
    // thread is queued to the dialog's thread.
    connect(this, &PassWorddialog::SignalNotifyStatus, this, &PassWorddialog::changeLayoutStatus);

    // Without a primary screen the width counts as 0, which gives the smallest size, 300 x 150.
    const QScreen *screen = QGuiApplication::primaryScreen();
    setFixedSize(sizeForScreenWidth(screen ? screen->geometry().width() : 0));

    // Input is held to ASCII letters and digits. Empty text does not match but counts as
    // intermediate, so the field can still be cleared. The line edit owns the validator.
    m_lineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[A-Za-z0-9]+$")), m_lineEdit));
}

PassWorddialog::~PassWorddialog() = default;

QSize PassWorddialog::sizeForScreenWidth(int screenWidth)
{
    // A quarter of the screen width, at least 400, then three quarters of that as width and half
    // the width as height, truncated at each step. 1920 gives 480, then 360 x 180; 2500 gives 625,
    // then 468 x 234. Up to a width of 1600 the result stays 300 x 150.
    const int a = qMax(screenWidth / 4, 400);
    const int w = int(a * 0.75);
    const int h = int(w * 0.5);
    return QSize(w, h);
}

void PassWorddialog::buildForm()
{
    setObjectName(QStringLiteral("PassWorddialog"));
    resize(300, 150);
    setWindowTitle(tr("Dialog"));

    auto *verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    auto *widgetTitle = new QWidget(this);
    widgetTitle->setObjectName(QStringLiteral("widget_title"));
    // The title is white: the bar behind it is dark enough to read it on.
    widgetTitle->setStyleSheet(QStringLiteral("QWidget#widget_title{background:#1077B5;}"));
    auto *horizontalLayout = new QHBoxLayout(widgetTitle);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    auto *labelIcon = new QLabel(widgetTitle);
    labelIcon->setObjectName(QStringLiteral("label_icon"));
    labelIcon->setStyleSheet(QStringLiteral("image: url(:/res/res/icon.png);\nPadding:4px;"));
    auto *labelTitle = new QLabel(widgetTitle);
    labelTitle->setObjectName(QStringLiteral("label_title"));
    QFont titleFont = fontOf(labelTitle, 10, true);
    titleFont.setFamily(dialogframe::fontFamily());
    labelTitle->setFont(titleFont);
    labelTitle->setStyleSheet(QStringLiteral("color:rgb(255, 255, 255)"));
    labelTitle->setText(tr("Vexora"));
    auto *btnClose = new QPushButton(widgetTitle);
    btnClose->setObjectName(QStringLiteral("btn_close"));
    btnClose->setStyleSheet(QStringLiteral("image: url(:/res/close_hover.png);\nPadding: 4px;"));
    horizontalLayout->addWidget(labelIcon);
    horizontalLayout->addWidget(labelTitle);
    horizontalLayout->addWidget(btnClose);
    // Index 1 is the title label: it takes the spare width and pushes the close button to the
    // right edge.
    horizontalLayout->setStretch(1, 24);

    m_stackedWidget = new QStackedWidget(this);
    m_stackedWidget->setObjectName(QStringLiteral("stackedWidget"));

    // Page 0: the password input.
    m_pagePassword = new QWidget;
    m_pagePassword->setObjectName(QStringLiteral("page_password"));
    auto *pagePasswordLayout = new QVBoxLayout(m_pagePassword);
    pagePasswordLayout->setContentsMargins(0, 0, 0, 0);
    auto *layoutWidget = new QWidget(m_pagePassword);
    layoutWidget->setObjectName(QStringLiteral("layoutWidget"));
    pagePasswordLayout->addWidget(layoutWidget);
    auto *verticalLayoutPassword = new QVBoxLayout(layoutWidget);
    verticalLayoutPassword->setObjectName(QStringLiteral("verticalLayout_password"));
    verticalLayoutPassword->setContentsMargins(10, 0, 10, 0);
    verticalLayoutPassword->addItem(verticalSpacer());
    m_label = new QLabel(layoutWidget);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setFont(fontOf(m_label, 10, false));
    m_label->setText(tr("TextLabel"));
    verticalLayoutPassword->addWidget(m_label);
    m_lineEdit = new QLineEdit(layoutWidget);
    m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
    // Whoever looks at the screen never reads the password.
    m_lineEdit->setEchoMode(QLineEdit::Password);
    m_lineEdit->setFont(fontOf(m_lineEdit, 10, false));
    verticalLayoutPassword->addWidget(m_lineEdit);
    verticalLayoutPassword->addItem(verticalSpacer());
    auto *horizontalLayout3 = new QHBoxLayout;
    horizontalLayout3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout3->addItem(horizontalSpacer());
    auto *btnOk = new QPushButton(layoutWidget);
    btnOk->setObjectName(QStringLiteral("btn_OK"));
    btnOk->setText(tr("OK"));
    // Enter in the input presses OK. Push buttons in a dialog are auto-default, so without a named
    // default another one could take the key.
    btnOk->setDefault(true);
    auto *btnCancel = new QPushButton(layoutWidget);
    btnCancel->setObjectName(QStringLiteral("btn_Cancel"));
    btnCancel->setText(tr("Cancel"));
    horizontalLayout3->addWidget(btnOk);
    horizontalLayout3->addWidget(btnCancel);
    horizontalLayout3->addItem(horizontalSpacer());
    verticalLayoutPassword->addLayout(horizontalLayout3);
    // The page was created without a parent; the stack takes ownership here and makes it part of
    // the dialog's object tree.
    m_stackedWidget->addWidget(m_pagePassword);

    // Page 1: the check is running.
    m_pageLoading = new QWidget;
    m_pageLoading->setObjectName(QStringLiteral("page_loard"));
    auto *pageLoadingLayout = new QVBoxLayout(m_pageLoading);
    pageLoadingLayout->setContentsMargins(0, 0, 0, 0);
    auto *layoutWidget1 = new QWidget(m_pageLoading);
    layoutWidget1->setObjectName(QStringLiteral("layoutWidget1"));
    pageLoadingLayout->addWidget(layoutWidget1);
    auto *verticalLayoutLoading = new QVBoxLayout(layoutWidget1);
    verticalLayoutLoading->setObjectName(QStringLiteral("verticalLayout_loard"));
    verticalLayoutLoading->addItem(verticalSpacer());
    auto *horizontalLayout2 = new QHBoxLayout;
    horizontalLayout2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout2->addItem(horizontalSpacer());
    auto *labelProgress = new QLabel(layoutWidget1);
    labelProgress->setObjectName(QStringLiteral("label_progress"));
    labelProgress->setFont(fontOf(labelProgress, 12, true));
    labelProgress->setAlignment(Qt::AlignCenter);
    labelProgress->setText(tr("str_loard..."));
    horizontalLayout2->addWidget(labelProgress);
    horizontalLayout2->addItem(horizontalSpacer());
    verticalLayoutLoading->addLayout(horizontalLayout2);
    verticalLayoutLoading->addItem(verticalSpacer());
    m_stackedWidget->addWidget(m_pageLoading);

    verticalLayout->addWidget(widgetTitle);
    verticalLayout->addWidget(m_stackedWidget);
    // Three parts to twelve: the title bar gets about a fifth of the height, near 36 of 180
    // pixels.
    verticalLayout->setStretch(0, 3);
    verticalLayout->setStretch(1, 12);

    setTabOrder(m_lineEdit, btnOk);
    setTabOrder(btnOk, btnCancel);
    // Only the starting state: both show calls switch to the input page before the dialog appears.
    m_stackedWidget->setCurrentWidget(m_pageLoading);

    // Connects the on_btn_..._clicked slots by object name, so it must run after the buttons are
    // named and in the dialog's tree. Renaming btn_close, btn_OK or btn_Cancel without its slot
    // still compiles but leaves the button dead.
    QMetaObject::connectSlotsByName(this);
}

// Also clears the red error text that a refused check left from an earlier prompt.
void PassWorddialog::resetInputPage()
{
    m_stackedWidget->setCurrentWidget(m_pagePassword);
    m_label->setStyleSheet(QStringLiteral("color: black;"));
    m_label->setText(tr("str_input_password"));
}

QString PassWorddialog::targetAddress() const
{
    return m_useAddress ? m_address : m_entry.ip;
}

int PassWorddialog::showPasswordDialog(const QString &ip)
{
    m_useAddress = true;
    if (isVisible())
        return 0;
    resetInputPage();
    // Set before exec, whose nested event loop handles the OK click that reads the address.
    m_address = ip;
    return exec();
}

bool PassWorddialog::showPasswordDialogFor(const DeviceEntry &entry)
{
    m_useAddress = false;
    if (isVisible())
        return false;
    // Stored before the feature test, so doWork has this entry as its target even when no prompt
    // is shown.
    m_entry = entry;
    resetInputPage();
    if (!feature::hasBit(entry.feature, feature::PasswordRequired))
        return true;
    return exec() == QDialog::Accepted;
}

void PassWorddialog::on_btn_close_clicked()
{
    reject();
}

void PassWorddialog::on_btn_Cancel_clicked()
{
    reject();
}

void PassWorddialog::on_btn_OK_clicked()
{
    // Runs changeLayoutStatus at once, so the loading page covers the OK button before the check
    // starts.
    emit SignalNotifyStatus(0);
    // An empty password is sent like any other; the receiver decides.
    // The check owns what it works on; a later confirmation or the end of
    // the dialog does not pull it from under it.
    const QString ip = targetAddress();
    // Widgets may only be read on the GUI thread, so the text is copied here and not inside the
    // thread's function.
    const QString password = m_lineEdit->text().trimmed();
    const Timing timing = m_timing;
    const QPointer<PassWorddialog> self(this);
    cmdport::startOneShot([self, ip, password, timing]() {
        const int status = cmdport::checkPassword(ip, password, timing.connectWaitMs, timing.replyWaitMs);
        // A QThread object belongs to the thread that created it, not to the one it runs, and the
        // queued call is delivered to that owning thread.
        QMetaObject::invokeMethod(
            QThread::currentThread(),
            [self, status]() {
                // Tested on delivery rather than when the check ends, so a dialog deleted in
                // between is noticed.
                if (self)
                    emit self->SignalNotifyStatus(status);
            },
            Qt::QueuedConnection);
    });
}

// The blocking counterpart of the OK click: it returns only after checkPassword does, and does not
// announce status 0 first.
void PassWorddialog::doWork()
{
    const QString password = m_lineEdit->text().trimmed();
    emit SignalNotifyStatus(
        cmdport::checkPassword(targetAddress(), password, m_timing.connectWaitMs, m_timing.replyWaitMs));
}

void PassWorddialog::changeLayoutStatus(int status)
{
    switch (status) {
    case 0:
        m_stackedWidget->setCurrentWidget(m_pageLoading);
        break;
    case 1:
        // The input page is put back before accept ends exec with Accepted. Status values other
        // than 0, 1 and -1 change nothing.
        m_stackedWidget->setCurrentWidget(m_pagePassword);
        accept();
        break;
    case -1:
        m_stackedWidget->setCurrentWidget(m_pagePassword);
        m_label->setStyleSheet(QStringLiteral("color: red;"));
        m_label->setText(tr("str_password_erro"));
        // Comes after the page switch, since the input was hidden while the loading page showed.
        m_lineEdit->setFocus();
        break;
    default:
        break;
    }
}

void PassWorddialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    activateWindow();
    // The show calls have already made the input page current, so typing can start without a
    // click.
    m_lineEdit->setFocus();
}
