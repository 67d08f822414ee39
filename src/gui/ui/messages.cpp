#include "ui/messages.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QMessageBox>
#include <QPointer>

namespace Messages {

namespace {

struct State
{
    QPointer<QWidget> parent;
    QString caption;
    Responder responder;
    QList<Request> history;
};

State& state()
{
    static State s;
    return s;
}

QMessageBox::Icon boxIcon(Icon icon)
{
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Texts built with a lone CR as the line break would be measured as one line.
QString forDisplay(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

// The window manager writes the title in a font of its own, often bold,
// beside an icon and its buttons; a box only as wide as its text cuts the
// title short. Room for the title in bold at the box's font, and for an
// icon and three buttons of about two lines each.
int leastWidthForTitle(const QWidget& box, const QString& title)
{
    QFont bold = box.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int width = metrics.horizontalAdvance(title) + 8 * metrics.height();
    if (const QScreen* screen = box.screen())
        width = std::min(width, screen->availableGeometry().width() * 9 / 10);
    return width;
}

Reply ask(Request request)
{
    request.caption = state().caption;
    state().history.append(request);
    if (state().responder)
        return state().responder(request);
    request.text = forDisplay(request.text);

    // Every text may carry a title, a name or a server's words: shown as
    // written, never read as markup.
    if (request.kind == Kind::Input) {
        QInputDialog dialog(state().parent);
        dialog.setWindowTitle(request.inputTitle);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setLabelText(request.text);
        dialog.setTextValue(request.inputDefault);
        for (QLabel* label : dialog.findChildren<QLabel*>())
            label->setTextFormat(Qt::PlainText);
        if (auto* edit = dialog.findChild<QLineEdit*>()) {
            // The dialog takes its least size from its layout: the edit box,
            // as wide as the row, carries the room for the title.
            const QMargins margins = dialog.layout() ? dialog.layout()->contentsMargins() : QMargins();
            int width = leastWidthForTitle(dialog, request.inputTitle) - margins.left() - margins.right();
            if (request.inputWidth > 0) {
                // Measured at the box's own font, with a character's room for
                // the frame; never wider than the screen.
                const QFontMetrics metrics(edit->font());
                int chars = metrics.averageCharWidth() * (request.inputWidth + 1);
                if (const QScreen* screen = dialog.screen())
                    chars = std::min(chars, screen->availableGeometry().width() * 9 / 10);
                width = std::max(width, chars);
            }
            edit->setMinimumWidth(width);
        }
        const bool ok = dialog.exec() == QDialog::Accepted;
        return {ok, ok ? dialog.textValue() : QString()};
    }
    QMessageBox box(boxIcon(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    state().parent);
    box.setTextFormat(Qt::PlainText);
    // The box sets its own fixed size from its layout when shown: the row
    // of its buttons spans it, so their least width makes it wide enough.
    if (auto* buttons = box.findChild<QDialogButtonBox*>()) {
        const QMargins margins = box.layout() ? box.layout()->contentsMargins() : QMargins();
        buttons->setMinimumWidth(leastWidthForTitle(box, request.caption) - margins.left() - margins.right());
    }
    if (request.kind == Kind::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int result = box.exec();
    return {request.kind != Kind::YesNo || result == QMessageBox::Yes, {}};
}

} // namespace

void notice(const QString& text, Icon icon)
{
    ask({Kind::Notice, {}, text, icon, {}, {}, 0});
}

bool askYesNo(const QString& text, Icon icon)
{
    return ask({Kind::YesNo, {}, text, icon, {}, {}, 0}).accepted;
}

Reply inputText(const QString& title, const QString& prompt, const QString& defaultText,
                int widthInCharacters)
{
    return ask({Kind::Input, {}, prompt, Icon::None, title, defaultText, widthInCharacters});
}

void closeOpenBoxes()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(w);
        if (dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
}

void setCaption(const QString& caption)
{
    state().caption = caption;
}

void setParentWindow(QWidget* window)
{
    state().parent = window;
}

void setResponder(Responder responder)
{
    state().responder = std::move(responder);
}

QList<Request> history()
{
    return state().history;
}

void clearHistory()
{
    state().history.clear();
}

} // namespace Messages
