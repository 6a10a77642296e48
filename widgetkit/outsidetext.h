#pragma once

#include <QString>
#include <QTextDocument>

#include <initializer_list>

class QLabel;

// Text that comes from outside the program (a receiver's name or address,
// another program's window title, the network's name, a message a peer or a
// service sends) is shown as the characters it holds. Qt reads the text of
// a label or a tool tip as rich text whenever it looks like markup, and rich
// text loads the images it names: a receiver that calls itself
// "<img src=/dev/zero>" would have the GUI thread read without end.
namespace outsidetext {

// From now on the labels show whatever they are given as plain text.
void keepPlain(std::initializer_list<QLabel *> labels);

// A tool tip that shows the text as it is: the text itself, or, when Qt
// would take it for markup, the text escaped into a rich-text line.
QString toolTip(const QString &text);

} // namespace outsidetext

// A text document for rich text from outside that keeps its formatting but
// loads nothing it names: no file, no network address, no inline data.
class InertTextDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};
