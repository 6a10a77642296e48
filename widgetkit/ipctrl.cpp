/*
 * Joins four line edits into one address editor. The form builds the row, the constructor copies
 * its edits into an array, and the other methods address fields by index there. Key presses pass
 * through eventFilter() before the field sees them: keys that depend on the old content move the
 * focus at once, while others emit a queued signal, so that slotTextChanged() judges the content
 * after the key was handled.
 */
#include "widgetkit/ipctrl.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>

// The editor's form: four edits and three dot labels in one row.
class IPCtrlForm {
public:
    QHBoxLayout *horizontalLayout = nullptr;
    QLineEdit *lineEdit = nullptr;
    QLabel *label = nullptr;
    QLineEdit *lineEdit_2 = nullptr;
    QLabel *label_2 = nullptr;
    QLineEdit *lineEdit_3 = nullptr;
    QLabel *label_3 = nullptr;
    QLineEdit *lineEdit_4 = nullptr;

    // Creates the widgets as children of the frame, which therefore owns them; this object only
    // keeps pointers. The frame must not have a layout yet.
    void setupUi(QFrame *frame)
    {
        if (frame->objectName().isEmpty())
            frame->setObjectName(QStringLiteral("IPCtrl"));
        frame->resize(312, 37);
        frame->setFrameShape(QFrame::StyledPanel);
        horizontalLayout = new QHBoxLayout(frame);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(10);
        horizontalLayout->setContentsMargins(20, 0, 20, 0);

        QFont font(QStringLiteral("微软雅黑"), 12);
        QFont dotFont = font;
        dotFont.setBold(true);
        dotFont.setWeight(75);

        lineEdit = makeEdit(frame, QStringLiteral("lineEdit"), font, QSizePolicy::Preferred);
        label = makeDot(frame, QStringLiteral("label"), dotFont);
        lineEdit_2 = makeEdit(frame, QStringLiteral("lineEdit_2"), font, QSizePolicy::Expanding);
        label_2 = makeDot(frame, QStringLiteral("label_2"), dotFont);
        lineEdit_3 = makeEdit(frame, QStringLiteral("lineEdit_3"), font, QSizePolicy::Preferred);
        label_3 = makeDot(frame, QStringLiteral("label_3"), dotFont);
        lineEdit_4 = makeEdit(frame, QStringLiteral("lineEdit_4"), font, QSizePolicy::Preferred);
        for (QWidget *w : {static_cast<QWidget *>(lineEdit), static_cast<QWidget *>(label),
                           static_cast<QWidget *>(lineEdit_2), static_cast<QWidget *>(label_2),
                           static_cast<QWidget *>(lineEdit_3), static_cast<QWidget *>(label_3),
                           static_cast<QWidget *>(lineEdit_4)})
            horizontalLayout->addWidget(w);

        retranslateUi(frame);
    }

    void retranslateUi(QFrame *frame)
    {
        frame->setWindowTitle(IPCtrl::tr("Frame"));
        label->setText(IPCtrl::tr("."));
        label_2->setText(IPCtrl::tr("."));
        label_3->setText(IPCtrl::tr("."));
    }

private:
    static QLineEdit *makeEdit(QFrame *frame, const QString &name, const QFont &font, QSizePolicy::Policy horizontal)
    {
        auto *edit = new QLineEdit(frame);
        edit->setObjectName(name);
        QSizePolicy policy(horizontal, QSizePolicy::Preferred);
        // Equal stretch on the edits and none on the dots gives spare width to the edits.
        policy.setHorizontalStretch(1);
        edit->setSizePolicy(policy);
        edit->setFont(font);
        return edit;
    }

    static QLabel *makeDot(QFrame *frame, const QString &name, const QFont &font)
    {
        auto *label = new QLabel(frame);
        label->setObjectName(name);
        label->setFont(font);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        return label;
    }
};

IPCtrl::IPCtrl(QWidget *parent) : QFrame(parent), ui(new IPCtrlForm)
{
    ui->setupUi(this);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);

    // The array follows the reading order; moving and joining rely on index + 1 being the field to
    // the right.
    edits[0] = ui->lineEdit;
    edits[1] = ui->lineEdit_2;
    edits[2] = ui->lineEdit_3;
    edits[3] = ui->lineEdit_4;
    // One octet, 0 to 255, without leading zeros.
    static const QRegularExpression octet(
        QStringLiteral("^(0|[1-9]|[1-9][0-9]|1[0-9][0-9]|2([0-4][0-9]|5[0-5]))$"));
    for (QLineEdit *edit : edits) {
        edit->installEventFilter(this);
        edit->setFrame(false);
        edit->setAlignment(Qt::AlignCenter);
        QFont font = edit->font();
        font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
        font.setFixedPitch(true);
        edit->setFont(font);
        // The validator refuses keys that cannot lead to an octet, so typing 256 stops at 25 and
        // typing 01 stops at 0. It does not check text put in with setText().
        edit->setValidator(new QRegularExpressionValidator(octet, edit));
    }
    // Queued: the slot looks at the field after the key has reached it.
    connect(this, &IPCtrl::signalTextChanged, this, &IPCtrl::slotTextChanged, Qt::QueuedConnection);
}

IPCtrl::~IPCtrl()
{
    // Frees only the form object; the widgets go with the frame.
    delete ui;
}

QLineEdit *IPCtrl::field(int index) const
{
    return index >= 0 && index < 4 ? edits[index] : nullptr;
}

QString IPCtrl::ipText() const
{
    QStringList octets;
    for (QLineEdit *edit : edits) {
        // One empty field makes the whole result "NULL", which is a text and not a null string, so
        // callers must compare with it.
        if (edit->text().isEmpty())
            return QStringLiteral("NULL");
        octets.append(edit->text());
    }
    return octets.join(QLatin1Char('.'));
}

void IPCtrl::clearText()
{
    for (QLineEdit *edit : edits)
        edit->clear();
    edits[0]->setFocus();
}

void IPCtrl::moveForward(int index)
{
    if (index < 0 || index >= 3)
        return;
    QLineEdit *next = edits[index + 1];
    next->setFocus();
    next->setCursorPosition(0);
    // Selecting everything lets the next digit replace the old octet. It also leaves the cursor at
    // the end, so Right pressed again moves on at once.
    next->selectAll();
}

void IPCtrl::moveBack(int index)
{
    if (index <= 0 || index > 3)
        return;
    QLineEdit *previous = edits[index - 1];
    previous->setFocus();
    // With the cursor at the end, a further Backspace deletes the last digit of this field.
    previous->setCursorPosition(previous->text().size());
}

void IPCtrl::slotTextChanged(QLineEdit *edit)
{
    int index = -1;
    for (int i = 0; i < 4; ++i) {
        if (edits[i] == edit)
            index = i;
    }
    if (index < 0 || index == 3)
        return;
    const QString text = edit->text();
    // Typing 192 moves on after the 2, while 19 waits for a dot or another digit. A cursor inside
    // a full octet means it is being edited, so the focus stays.
    if ((text.size() == 3 && edit->cursorPosition() == text.size()) || text == QLatin1String("0")) {
        QLineEdit *next = edits[index + 1];
        next->setFocus();
        next->selectAll();
    }
}

bool IPCtrl::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return QFrame::eventFilter(watched, e);
    int index = -1;
    for (int i = 0; i < 4; ++i) {
        if (edits[i] == watched)
            index = i;
    }
    if (index < 0)
        return QFrame::eventFilter(watched, e);

    QLineEdit *edit = edits[index];
    const auto *key = static_cast<QKeyEvent *>(e);
    const QString text = edit->text();
    switch (key->key()) {
    case Qt::Key_Comma:
    case Qt::Key_Period:
        // A dot in an empty field does not move on. The dot itself still reaches the field, where
        // the validator refuses it.
        if (!text.isEmpty())
            moveForward(index);
        break;
    case Qt::Key_0:
        // The zero is written here, and the same key still goes to this field, where the validator
        // refuses a second zero. In a field holding 10 this step is skipped, and the queued slot
        // moves on once it reads 100.
        if (text.isEmpty() || text == QLatin1String("0")) {
            edit->setText(QStringLiteral("0"));
            moveForward(index);
        }
        emit signalTextChanged(edit);
        break;
    case Qt::Key_Backspace:
        // At the start the focus moves back, but the key still goes to this field, so the previous
        // octet keeps its digits.
        if (text.isEmpty() || edit->cursorPosition() == 0)
            moveBack(index);
        break;
    case Qt::Key_Left:
        if (edit->cursorPosition() == 0)
            moveBack(index);
        break;
    case Qt::Key_Right:
        if (text.isEmpty() || edit->cursorPosition() == text.size())
            moveForward(index);
        break;
    default:
        emit signalTextChanged(edit);
        break;
    }
    // The key always goes on to the field.
    return false;
}
