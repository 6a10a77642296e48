#pragma once

#include <QFrame>

class QLineEdit;
class IPCtrlForm;

// A compact IPv4 address editor: four one-octet fields separated by dots,
// with keyboard navigation between the fields the way one address field
// would behave (a full octet, "." or "0" moves on; Backspace and Left at the
// start move back).
class IPCtrl : public QFrame {
    Q_OBJECT
public:
    explicit IPCtrl(QWidget *parent = nullptr);
    ~IPCtrl() override;

    // The four octets joined by "."; "NULL" when a field is empty.
    QString ipText() const;
    // Empties the fields and puts the focus into the first one.
    void clearText();

    QLineEdit *field(int index) const;

signals:
    void signalTextChanged(QLineEdit *edit);

public slots:
    void slotTextChanged(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void moveForward(int index);
    void moveBack(int index);

    IPCtrlForm *ui;
    QLineEdit *edits[4];
};
