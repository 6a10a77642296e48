#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

// How a preview window shows a notice (such as "the receiver has disabled
// this feature"). The program's own notice dialog lives above the preview
// in the code, so the window that owns the previews installs a factory for
// it; without one a plain message box is shown.
class PreviewNotice {
public:
    virtual ~PreviewNotice() = default;
    // The dialog, for placing it over the preview.
    virtual QWidget *widget() = 0;
    virtual void showMessage(const QString &title, const QString &text) = 0;

    using Factory = std::function<std::unique_ptr<PreviewNotice>(QWidget *parent)>;
    // Process-wide; null goes back to the plain message box.
    static void setFactory(Factory factory);
    static std::unique_ptr<PreviewNotice> create(QWidget *parent);
};
