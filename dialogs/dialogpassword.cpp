/*
 * Asks for a receiver's password, checks it over the network and keeps the accepted one. On OK,
 * startCheck runs cmdport::checkPassword on a worker; the result returns through a relay object to
 * onCheckFinished, and SignalNotifyStatus carries it to changeLayoutStatus, which picks the page
 * or accepts. m_checkSerial ties a result to its check: a new prompt, a new check and closing each
 * raise it, so a late result no longer matches. m_useAddress tells whether the target is the given
 * address or the stored entry's. showErrorPage opens the same dialog as a plain notice.
 */
#include "dialogs/dialogpassword.h"

#include "connect/cmdport.h"
#include "connect/featuremask.h"
#include "core/logger.h"
#include "dialogs/dialogframe.h"
#include "widgetkit/getscreenlongside.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {


const char *kPrimaryButton =
    "QPushButton{background:rgba(220,75,41,1);border:1px solid rgba(220,75,41,1);color:white;border-radius:4px;}"
    "QPushButton:hover{background:#CC4322;}";
const char *kSecondaryButton =
    "QPushButton{background:white;border:1px solid rgba(233,228,227,1);color:#999999;border-radius:4px;}"
    "QPushButton:hover{background:#EAEAEA;}";
const char *kLinkButton =
    "QPushButton{border:none;background:white;color:rgba(220,75,41,1);text-decoration:underline;}"
    "QPushButton:hover{color:#CC4322;}";

// Carries one check's result from its thread to the GUI thread. It lives on
// the GUI thread; if the dialog is gone by then, the queued call finds no
// receiver and is dropped.
class CheckRelay : public QObject {
    Q_OBJECT
signals:
    // serial names the check, and password is empty unless result is 1. A Q_OBJECT class inside a
    // .cpp needs the .moc include at the end.
    void finished(quint64 serial, int result, const QString &password);
};

QWidget *page(QStackedWidget *stack, const char *name)
{
    auto *w = new QWidget;
    w->setObjectName(QLatin1String(name));
    stack->addWidget(w);
    return w;
}

QWidget *container(const char *name)
{
    auto *w = new QWidget;
    w->setObjectName(QLatin1String(name));
    return w;
}

QLabel *label(const char *name, const QString &text, const QString &style, Qt::Alignment align)
{
    auto *l = new QLabel(text);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(style);
    l->setAlignment(align);
    l->setWordWrap(true);
    return l;
}

// 15.6 % of the long side, at least 300, in whole pixels: 1920 gives 299.52 and so 300, 2560 gives
// 399.36 and so 399.
float passwordSide(int longSide)
{
    float a = float(longSide) * 0.156f;
    if (!(a > 300.0f))
        a = 300.0f;
    return float(int(a));
}

} // namespace

DialogPassword::DialogPassword(QWidget *parent) : QDialog(parent)
{
    buildForm();
    dialogframe::makeFrameless(this);
    applySizing();
    // Up to eight letters and digits. Empty is allowed while typing; on_btn_ok_clicked is what
    // refuses it.
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{0,8}")), m_edit));
    // Page changes go through the signal: emitted on the dialog's own thread the slot runs at
    // once, from another thread it would be queued.
    connect(this, &DialogPassword::SignalNotifyStatus, this, &DialogPassword::changeLayoutStatus);
    connect(m_edit, &QLineEdit::textChanged, this, &DialogPassword::textChangedEvent);
    // Finds the buttons by the object names that buildForm gives, so it cannot come before it.
    QMetaObject::connectSlotsByName(this);
}

DialogPassword::~DialogPassword() = default;

void DialogPassword::buildForm()
{
    setObjectName(QStringLiteral("DialogPassword"));
    resize(320, 220);
    setStyleSheet(QStringLiteral("QDialog{\nborder: 1px solid white; \nbackground:rgba(255,255,255,1);\n}"));
    setWindowTitle(tr("Dialog"));
    setFont(QFont(dialogframe::fontFamily()));

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setContentsMargins(0, 10, 0, 10);
    QWidget *widget = container("widget");
    outer->addWidget(widget, 200);
    auto *h1 = new QHBoxLayout(widget);
    h1->setObjectName(QStringLiteral("horizontalLayout"));
    h1->setContentsMargins(10, 0, 10, 0);
    QWidget *widget2 = container("widget_2");
    h1->addWidget(widget2, 300);
    auto *h2 = new QHBoxLayout(widget2);
    h2->setObjectName(QStringLiteral("horizontalLayout_2"));
    h2->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget;
    m_stack->setObjectName(QStringLiteral("stackedWidget"));
    h2->addWidget(m_stack);

    // Page 0: the password input.
    m_pageInput = page(m_stack, "page_input");
    auto *v2 = new QVBoxLayout(m_pageInput);
    v2->setObjectName(QStringLiteral("verticalLayout_2"));
    m_title = label("label_title", tr("inputPS"), QStringLiteral("QLabel{\npadding-left:3px;\npadding-right:3px;\n}"),
                    Qt::AlignCenter);
    m_title->setTextFormat(Qt::PlainText); // the receiver's name comes from the network
    QWidget *w3 = container("widget_3");
    m_edit = new QLineEdit;
    m_edit->setObjectName(QStringLiteral("lineEdit"));
    // Whoever looks at the screen never reads the password.
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setStyleSheet(QStringLiteral("background:rgba(236,236,236,1);\nborder-radius:4px;\ncolor:#666666;\n"
                                         "border:1px solid rgba(236,236,236,1);\n"));
    dialogframe::row(w3, "horizontalLayout_3", {m_edit}, {25, 250, 25});
    QWidget *w8 = container("widget_8");
    m_empty = label("label_empty", tr("Input cannot be empty!"), QStringLiteral("color:red;"),
                    Qt::AlignTop | Qt::AlignHCenter);
    m_empty->hide();
    dialogframe::row(w8, "horizontalLayout_9", {m_empty}, {25, 250, 25});
    QWidget *w4 = container("widget_4");
    QPushButton *cancel = dialogframe::button("btn_cancel", tr("Cancel"), kSecondaryButton);
    QPushButton *ok = dialogframe::button("btn_ok", tr("OK"), kPrimaryButton);
    // dialogframe::button turns autoDefault off, so the default has to be set by hand for Enter in
    // the field to press OK.
    ok->setDefault(true);
    dialogframe::row(w4, "horizontalLayout_4", {cancel, ok}, {25, 110, 30, 110, 25});
    // 65 + 40 + 30 + 40 + 25 is 200, the body's height at the smallest size; the stretches of the
    // error and retry pages add up to 200 as well.
    v2->addWidget(m_title, 65);
    v2->addWidget(w3, 40);
    v2->addWidget(w8, 30);
    v2->addWidget(w4, 40);
    v2->addStretch(25);

    // Page 1: waiting for the receiver.
    m_pageLoading = page(m_stack, "page_loading");
    auto *h5 = new QHBoxLayout(m_pageLoading);
    h5->setObjectName(QStringLiteral("horizontalLayout_5"));
    QLabel *loading = label("label_loading", tr("loading"), QString(), Qt::AlignCenter);
    h5->addWidget(loading);

    // Page 2: not reachable (kept for the form; nothing shows it).
    m_pageError = page(m_stack, "page_error");
    auto *v3 = new QVBoxLayout(m_pageError);
    v3->setObjectName(QStringLiteral("verticalLayout_3"));
    QLabel *errorTip = label("label_error_tip", tr("keep_same_network"), QStringLiteral("color:#333333;"),
                             Qt::AlignCenter);
    QWidget *w5 = container("widget_5");
    QPushButton *cancel2 = dialogframe::button("btn_cancel_2", tr("Cancel"), kSecondaryButton);
    QPushButton *retry = dialogframe::button("btn_retry", tr("Retry"), kPrimaryButton);
    dialogframe::row(w5, "horizontalLayout_6", {cancel2, retry}, {25, 110, 30, 110, 25});
    v3->addWidget(errorTip, 135);
    v3->addWidget(w5, 40);
    v3->addStretch(25);

    // Page 3: refused or unreachable, with the way back to the input.
    m_pageRetry = page(m_stack, "page_retry");
    auto *v4 = new QVBoxLayout(m_pageRetry);
    v4->setObjectName(QStringLiteral("verticalLayout_4"));
    QWidget *w6 = container("widget_6");
    auto *picture = new QLabel;
    picture->setObjectName(QStringLiteral("label_2"));
    // Drawn at its own proportions (the row is wider than it is tall).
    picture->setStyleSheet(QStringLiteral("image:url(:/res/ui/dailog_password_error.png);"));
    dialogframe::row(w6, "horizontalLayout_7", {picture}, {99, 102, 99});
    QLabel *errorTip2 = label("label_error_tip_2", tr("keep_same_network"), QStringLiteral("color:#999999;"),
                              Qt::AlignCenter);
    QWidget *w7 = container("widget_7");
    QPushButton *reinput = dialogframe::button("btn_reinput", tr("please_retry"), kLinkButton);
    dialogframe::row(w7, "horizontalLayout_8", {reinput}, {1, 1, 1});
    v4->addStretch(20);
    v4->addWidget(w6, 94);
    v4->addWidget(errorTip2, 36);
    v4->addWidget(w7, 30);
    v4->addStretch(20);

    setTabOrder(ok, retry);
    setTabOrder(retry, cancel);
    setTabOrder(cancel, m_edit);
    setTabOrder(m_edit, cancel2);
    m_stack->setCurrentWidget(m_pageLoading);
}

QSize DialogPassword::sizeForLongSide(int longSide)
{
    // For 2560, a is 399: the dialog is 419 wide and 399 * 200 / 300 + 20 = 286 high, the extra 20
    // being the shadow margin on both sides.
    const int a = int(passwordSide(longSide));
    return QSize(a + 20, a * 200 / 300 + 20);
}

void DialogPassword::pixelSizesForLongSide(int longSide, int *title, int *button, int *hint)
{
    // For 2560 the scale is 399 / 300 = 1.33, so title, button and hint get 23, 21 and 18, with
    // fractions cut.
    const float s = passwordSide(longSide) / 300.0f;
    *title = int(s * 18.0f);
    *button = int(s * 16.0f);
    *hint = int(s * 14.0f);
}

void DialogPassword::applySizing()
{
    const int longSide = getScreenLongSide();
    resize(sizeForLongSide(longSide));
    int title = 0, buttonSize = 0, hint = 0;
    pixelSizesForLongSide(longSide, &title, &buttonSize, &hint);
    const struct {
        const char *name;
        int pixels;
    } sizes[] = {
        {"label_title", title},   {"label_error_tip", title}, {"label_loading", title},
        {"lineEdit", title},      {"btn_ok", buttonSize},     {"btn_cancel", buttonSize},
        {"btn_retry", buttonSize}, {"btn_cancel_2", buttonSize}, {"btn_reinput", buttonSize},
        {"label_error_tip_2", buttonSize}, {"label_empty", hint},
    };
    // setPixelSize passes over an unknown name in silence, so a child renamed in buildForm would
    // lose its scaled font unless the table follows.
    for (const auto &entry : sizes)
        dialogframe::setPixelSize(this, entry.name, entry.pixels);
}

void DialogPassword::setTitle(const QString &name)
{
    m_title->setText(name.isEmpty() ? tr("input password") : tr("input %1 password").arg(name));
}

void DialogPassword::beginPrompt()
{
    // A new prompt: whatever earlier checks still report is ignored.
    ++m_checkSerial;
    // Cleared so that a prompt that ends without success does not leave an earlier receiver's
    // password behind.
    m_acceptedPassword.clear();
    m_autoSubmitted = false;
}

int DialogPassword::showPasswordDialog(const QString &ip, const QString &name, const QString &password,
                                       bool submitNow)
{
    // Returns before anything is changed, so the open prompt keeps its address; 0 reads as
    // rejected.
    if (isVisible())
        return 0;
    beginPrompt();
    m_useAddress = true;
    m_errorNotice = false;
    resetInputPage();
    m_address = ip;
    setTitle(name);
    // textChangedEvent turns this text into capitals too, so a given ab12 is checked as AB12.
    if (!password.isEmpty())
        m_edit->setText(password);
    if (submitNow && !password.isEmpty()) {
        // The click starts the check before exec. Its result is queued and waits for the event
        // loop, so it cannot be handled before m_autoSubmitted is set.
        on_btn_ok_clicked();
        m_autoSubmitted = true;
    }
    return exec();
}

void DialogPassword::showErrorPage()
{
    beginPrompt();
    m_errorNotice = true;
    setModal(true);
    m_stack->setCurrentWidget(m_pageRetry);
    // Unlike exec, this returns at once; the link on the page closes the notice later.
    show();
}

bool DialogPassword::showPasswordDialogFor(const DeviceEntry &entry)
{
    m_useAddress = false;
    m_errorNotice = false;
    if (isVisible())
        return false;
    beginPrompt();
    m_entry = entry;
    setTitle(entry.name);
    resetInputPage();
    // A receiver without the PasswordRequired bit counts as accepted with no dialog shown, and the
    // accepted password stays empty.
    if (!feature::hasBit(entry.feature, feature::PasswordRequired))
        return true;
    return exec() == QDialog::Accepted;
}

QString DialogPassword::targetAddress() const
{
    return m_useAddress ? m_address : m_entry.ip;
}

void DialogPassword::resetInputPage()
{
    m_edit->clear();
    m_edit->setFocus();
    m_stack->setCurrentWidget(m_pageInput);
    m_empty->hide();
}

void DialogPassword::on_btn_ok_clicked()
{
    // Kept apart from the field: startCheck and doWork use this trimmed copy.
    m_typedPassword = m_edit->text().trimmed();
    if (m_typedPassword.isEmpty()) {
        m_empty->show();
        m_edit->setFocus();
        return;
    }
    m_empty->hide();
    // Status 0 brings up the loading page before the worker starts.
    emit SignalNotifyStatus(0);
    startCheck();
}

void DialogPassword::startCheck()
{
    // With the counter at 4 this check carries 5; Cancel raises it to 6 in done, and the result
    // marked 5 is dropped.
    const quint64 serial = ++m_checkSerial;
    auto *relay = new CheckRelay;
    connect(relay, &CheckRelay::finished, this, &DialogPassword::onCheckFinished, Qt::QueuedConnection);
    // The worker gets copies of the address, password and timing and does not touch the dialog.
    cmdport::startOneShot([relay, serial, ip = targetAddress(), password = m_typedPassword, timing = m_timing]() {
        const int result = cmdport::checkPassword(ip, password, timing.connectWaitMs, timing.replyWaitMs);
        // The call is queued to the dialog, not to the relay, so deleting the relay right after
        // loses nothing.
        emit relay->finished(serial, result, result == 1 ? password : QString());
        relay->deleteLater();
    });
}

void DialogPassword::onCheckFinished(quint64 serial, int result, const QString &password)
{
    if (serial != m_checkSerial) {
        LOG_DEBUG() << "DialogPassword" << "ignored the result of an earlier check";
        return;
    }
    if (result == 1)
        m_acceptedPassword = password;
    emit SignalNotifyStatus(result);
}

void DialogPassword::doWork()
{
    // The same check on the calling thread: it blocks until checkPassword returns, and no serial
    // is compared.
    const int result =
        cmdport::checkPassword(targetAddress(), m_typedPassword, m_timing.connectWaitMs, m_timing.replyWaitMs);
    if (result == 1)
        m_acceptedPassword = m_typedPassword;
    emit SignalNotifyStatus(result);
}

void DialogPassword::changeLayoutStatus(int status)
{
    switch (status) {
    case 0:
        m_stack->setCurrentWidget(m_pageLoading);
        break;
    case 1:
        // Put back so that the loading page is not left in front after closing.
        m_stack->setCurrentWidget(m_pageInput);
        accept();
        break;
    case -1:
        // A password passed in by the caller was refused: the user gets an empty input page
        // instead of the retry page. The flag is then spent, so a refusal of what is typed next
        // does show the retry page.
        if (m_autoSubmitted) {
            m_autoSubmitted = false;
            resetInputPage();
        } else {
            m_stack->setCurrentWidget(m_pageRetry);
        }
        break;
    default:
        break;
    }
}

void DialogPassword::on_btn_retry_clicked()
{
    resetInputPage();
}

void DialogPassword::on_btn_reinput_clicked()
{
    resetInputPage();
    // After showErrorPage there is no prompt to go back to, so the link closes the notice.
    if (m_errorNotice)
        reject();
}

void DialogPassword::on_btn_cancel_clicked()
{
    reject();
}

void DialogPassword::on_btn_cancel_2_clicked()
{
    reject();
}

void DialogPassword::textChangedEvent(QString name)
{
    if (!name.isEmpty())
        m_empty->hide();
    // setText emits textChanged and enters here again; the second time upper equals name, which
    // ends it. Typing aB gives AB.
    const QString upper = name.toUpper();
    if (upper != name)
        m_edit->setText(upper);
}

void DialogPassword::done(int result)
{
    // The prompt is over: a check still running reports into nothing.
    ++m_checkSerial;
    QDialog::done(result);
}

void DialogPassword::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    dialogframe::paintBody(this);
}

#include "dialogpassword.moc"
