#pragma once

#include "dialogs/frameddialog.h"

#include <functional>

namespace Ui {
class DialogChangeName;
}

// Sets the client name, under which receivers show this computer: at most
// 13 characters, stored without blanks at either end; an empty or blank
// name is refused with a hint and nothing is stored.
class DialogChangeName : public FramedDialog {
    Q_OBJECT
public:
    static constexpr Frame kFrame{300, 0.156, 320};

    // Where an accepted name goes (the window's setter of the client name).
    using NameWriter = std::function<void(const QString &name)>;
    explicit DialogChangeName(NameWriter writer, QWidget *parent = nullptr);
    ~DialogChangeName() override;

    // Shows the stored name, ready to edit; called before each showing.
    void loadName();

signals:
    // The name was stored.
    void signalNameChange();

private slots:
    void on_btn_ok_clicked();
    void on_btn_cancel_clicked();
    void on_btn_close_clicked();
    void textChangeEvent(const QString &name);

private:
    Ui::DialogChangeName *ui;
    NameWriter m_writer;
};
