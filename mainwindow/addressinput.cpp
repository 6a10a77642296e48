#include "mainwindow/addressinput.h"

#include "connect/connectserverhelper.h"
#include "core/logger.h"
#include "widgetkit/mylineedit.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>

void AddressInput::attach(const char *owner, MyLineEdit *edit, QLabel *emptyNotice, QPushButton *enterButton,
                          const QString &placeholder)
{
    m_owner = owner;
    m_edit = edit;
    m_emptyNotice = emptyNotice;
    m_enterButton = enterButton;
    m_edit->setPlaceholderText(placeholder);
    m_edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^[A-Za-z0-9\\.]{0,15}")), m_edit));
    m_emptyNotice->hide();
}

void AddressInput::textChanged(const QString &text)
{
    if (!text.isEmpty())
        m_emptyNotice->hide();
    const QString upper = text.toUpper();
    if (upper != text) {
        // Comes back here with the upper-case text.
        m_edit->setText(upper);
        return;
    }
    // Only while the user types: the window clearing the input (after a
    // connection, when the list empties) must not open the popup.
    if (m_edit->hasFocus())
        ConnectServerHelper::instance()->showIPConnectHistory(text);
}

void AddressInput::focusChanged(bool focused)
{
    LOG_DEBUG() << m_owner << "::lineEditFocusChangeEvent" << "::" << (focused ? "true" : "false");
    if (focused) {
        ConnectServerHelper::instance()->showIPConnectHistory(m_edit->text());
        m_emptyNotice->hide();
    } else {
        ConnectServerHelper::instance()->hideIPConnectHistory();
    }
}

void AddressInput::enter()
{
    const QString text = m_edit->text();
    if (text.isEmpty()) {
        m_emptyNotice->show();
        return;
    }
    ConnectServerHelper *helper = ConnectServerHelper::instance();
    if (helper->isBusy())
        return;
    m_edit->clearFocus();
    helper->on_btn_enter_clicked(text, false);
}

bool AddressInput::handleKey(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return || !m_edit->hasFocus())
        return false;
    qDebug() << "keycode:" << event->key();
    enter();
    if (m_edit->text().isEmpty())
        m_enterButton->setFocus(Qt::OtherFocusReason);
    return true;
}

void AddressInput::clear()
{
    m_edit->clear();
    m_emptyNotice->hide();
}

void AddressInput::focus()
{
    m_edit->setFocus(Qt::OtherFocusReason);
}

void AddressInput::setText(const QString &text)
{
    m_edit->setText(text);
}

QString AddressInput::forLog(const QString &typed)
{
    if (typed.contains(QLatin1Char('.')))
        return typed;
    return QStringLiteral("(%1 characters)").arg(typed.size());
}
