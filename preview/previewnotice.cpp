/*
 * Makes notices through a replaceable process-wide factory, with a non-modal message box as the
 * fallback.
 */
#include "preview/previewnotice.h"

#include <QMessageBox>

namespace {

PreviewNotice::Factory &factory()
{
    // Built on first use, so setFactory() may run even during static initialisation.
    static PreviewNotice::Factory f;
    return f;
}

class MessageBoxNotice : public PreviewNotice {
public:
    explicit MessageBoxNotice(QWidget *parent) : m_box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok, parent)
    {
        m_box.setWindowModality(Qt::NonModal);
        // Tags in the text appear literally instead of being rendered.
        m_box.setTextFormat(Qt::PlainText);
    }
    QWidget *widget() override { return &m_box; }
    void showMessage(const QString &title, const QString &text) override
    {
        m_box.setWindowTitle(title);
        m_box.setText(text);
        m_box.show();
    }

private:
    QMessageBox m_box;
};

} // namespace

void PreviewNotice::setFactory(Factory f)
{
    factory() = std::move(f);
}

std::unique_ptr<PreviewNotice> PreviewNotice::create(QWidget *parent)
{
    // An empty std::function tests false here; calling it would throw.
    if (factory())
        return factory()(parent);
    return std::make_unique<MessageBoxNotice>(parent);
}
