#pragma once

#include <QString>

class MyLineEdit;
class QKeyEvent;
class QLabel;
class QPushButton;

// The address input that the device list page and the not-found page share:
// the line edit, the "input cannot be empty" notice under it and the enter
// button beside it. The input takes letters, digits and dots, at most 15,
// shows letters in upper case, asks for the connect-history popup while the
// user types in it, and hands the text to the connect helper, which tells an
// 8-letter code, a 6-digit PIN and an address apart. The text itself is
// never logged: it may be a PIN or a code.
class AddressInput {
public:
    // Takes the page's widgets (owner names the page in log lines) and sets
    // the placeholder and the validator; the notice starts hidden. The page
    // connects the input's signals to its own slots, which call the
    // handlers below.
    void attach(const char *owner, MyLineEdit *edit, QLabel *emptyNotice, QPushButton *enterButton,
                const QString &placeholder);

    void textChanged(const QString &text);
    void focusChanged(bool focused);
    // The enter button: an empty input shows the notice; otherwise, unless
    // an attempt runs already, the input gives up the focus (which closes
    // the popup) and the text goes to the connect helper.
    void enter();
    // Return while the input has the focus: as the enter button, then the
    // focus moves to the button when the input is empty. False for every
    // other key, which the page passes on.
    bool handleKey(QKeyEvent *event);

    void clear();
    void focus();
    void setText(const QString &text);

    // Typed text as it may be logged: only a text with a dot, which can be
    // no PIN or code; anything else as its length.
    static QString forLog(const QString &typed);

private:
    const char *m_owner = "";
    MyLineEdit *m_edit = nullptr;
    QLabel *m_emptyNotice = nullptr;
    QPushButton *m_enterButton = nullptr;
};
