#pragma once

#include <QDialog>

class MessageBoxForm;

// A frameless message dialog with a title bar of its own; it can also show
// the product's version, the maker's line and the web-site link. It deletes
// itself when closed by either of its buttons. Its width is a quarter of the
// primary screen's width (at least 400), its height 13/40 of that.
class messageBox : public QDialog {
    Q_OBJECT
public:
    explicit messageBox(QWidget *parent = nullptr);
    ~messageBox() override;

    void setMessage(const QString &text);
    void setAboutInfo();

    // The web-site address shown by setAboutInfo(): the setting
    // "about/website" of "settings.ini" when it is an http or https address
    // with a host, else the default below.
    static QString websiteAddress();
    static const char *const defaultWebsite;

private slots:
    void on_btn_close_clicked();

private:
    MessageBoxForm *ui;
};
