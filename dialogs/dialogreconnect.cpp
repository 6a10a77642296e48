/*
 * Keeps an attempt counter and a flag, and shows the count in a label whose line breaks are evened
 * out by side margins. The margins are computed again whenever the text or the label's size
 * changes. Running out of attempts and pressing Cancel both end in stopReconnect, which hides the
 * dialog and clears the state.
 */
#include "dialogs/dialogreconnect.h"

#include "ui_dialogreconnect.h"

#include <QEvent>
#include <QFontMetrics>

#include <climits>

DialogReconnect::DialogReconnect(QWidget *parent) : FramedDialog(parent), ui(new Ui::DialogReconnect)
{
    ui->setupUi(this);
    setFrameFlags(Kind::Tool);
    sizeFrame(kFrame, {{"label_request_msg", 16}, {"btn_cancel_request", 16}});
    ui->label_request_msg->installEventFilter(this);
}

DialogReconnect::~DialogReconnect()
{
    delete ui;
}

void DialogReconnect::reset()
{
    m_attempts = 0;
    m_reconnecting = false;
}

void DialogReconnect::setReconnecting(bool on)
{
    m_reconnecting = on;
    m_attempts = 0;
}

void DialogReconnect::nextAttempt()
{
    ++m_attempts;
    // The count is raised before the test, so calls 1 to 10 show their number and the 11th closes
    // the dialog.
    if (m_attempts > kMaxAttempts) {
        stopReconnect();
        return;
    }
    ui->label_request_msg->setText(tr("ReconnectingTip01").arg(m_attempts).arg(kMaxAttempts));
    balanceMessageLines();
    if (!isVisible()) {
        setModal(true);
        show();
    }
}

void DialogReconnect::stopReconnect()
{
    reject();
    reset();
}

void DialogReconnect::on_btn_cancel_request_clicked()
{
    // The state is cleared before the signal, so a directly connected slot already reads
    // isReconnecting() as false.
    stopReconnect();
    emit reconnectCancelSignal();
}

bool DialogReconnect::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->label_request_msg && event->type() == QEvent::Resize)
        balanceMessageLines();
    return FramedDialog::eventFilter(watched, event);
}

// The message wraps into lines of even length rather than a full line and a
// stray word: side margins leave it the narrowest width at which it needs no
// more lines than at the label's full width.
void DialogReconnect::balanceMessageLines()
{
    QLabel *label = ui->label_request_msg;
    // This width includes the margins set by an earlier run, so repeated runs on the same text and
    // size give the same result.
    const int full = label->width();
    const QFontMetrics metrics(label->font());
    const auto textRect = [&](int width) {
        return metrics.boundingRect(QRect(0, 0, width, INT_MAX), int(label->alignment()) | Qt::TextWordWrap,
                                    label->text());
    };
    const int fullHeight = textRect(full).height();
    int narrow = 1;
    int wide = full;
    // Binary search in which wide is a width known to fit, starting from the full one. With a full
    // width of 300 and a result of 180, each side gets a margin of 60.
    while (narrow < wide) {
        const int width = (narrow + wide) / 2;
        const QRect needed = textRect(width);
        // The width test catches a word too long to wrap, which sticks out sideways without adding
        // a line.
        if (needed.height() <= fullHeight && needed.width() <= width)
            wide = width;
        else
            narrow = width + 1;
    }
    const int side = qMax(0, (full - wide) / 2);
    label->setContentsMargins(side, 0, side, 0);
}
