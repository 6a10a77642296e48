#pragma once

#include <QByteArray>
#include <QDialog>

#include <memory>

namespace Ui {
class UpdateMessageDialog;
}

// Shows the release notes of an offered version with Upgrade and Cancel
// (the Ignore button exists but is hidden whenever the dialog is shown).
// Closing the window ends the program.
class UpdateMessageDialog : public QDialog {
    Q_OBJECT
public:
    explicit UpdateMessageDialog(QWidget *parent = nullptr);
    ~UpdateMessageDialog() override;

    // The version number of the last offer shown.
    int offeredVersion() const { return m_versionCode; }

signals:
    void EventdownLoadVersion();
    void EventCancel();
    void EventIgnore();

public slots:
    void on_BtnOk_clicked();
    void on_BtnCancel_clicked();
    void Slot_EventNewVersion(QByteArray body);
    void on_BtnIgnore_clicked();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::UpdateMessageDialog> ui;
    int m_versionCode = 0;
};
