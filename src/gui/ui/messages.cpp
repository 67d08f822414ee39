#include "ui/messages.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QMessageBox>
#include <QPointer>

namespace Messages {

namespace {

struct State
{
    QPointer<QWidget> parent;
    QList<QPointer<QWidget>> owners; // innermost last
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

// The innermost owner shown, else the main window.
QWidget* boxParent()
{
    const QList<QPointer<QWidget>>& owners = state().owners;
    for (auto it = owners.crbegin(); it != owners.crend(); ++it) {
        if (*it && (*it)->isVisible())
            return *it;
    }
    return state().parent;
}

// Texts built with a lone CR as the line break would be measured as one line.
QString forDisplay(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    return t;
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
        QInputDialog dialog(boxParent());
        dialog.setWindowTitle(request.inputTitle);
        dialog.setInputMode(QInputDialog::TextInput);
        dialog.setLabelText(request.text);
        dialog.setTextValue(request.inputDefault);
        for (QLabel* label : dialog.findChildren<QLabel*>())
            label->setTextFormat(Qt::PlainText);
        if (request.inputWidth > 0) {
            if (auto* edit = dialog.findChild<QLineEdit*>()) {
                // Measured at the box's own font, with a character's room for
                // the frame; never wider than the screen.
                const QFontMetrics metrics(edit->font());
                int width = metrics.averageCharWidth() * (request.inputWidth + 1);
                if (const QScreen* screen = dialog.screen())
                    width = std::min(width, screen->availableGeometry().width() * 9 / 10);
                edit->setMinimumWidth(width);
            }
        }
        const bool ok = dialog.exec() == QDialog::Accepted;
        return {ok, ok ? dialog.textValue() : QString()};
    }
    QMessageBox box(boxIcon(request.icon), request.caption, request.text, QMessageBox::NoButton, boxParent());
    box.setTextFormat(Qt::PlainText);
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

Owner::Owner(QWidget* window)
{
    state().owners.append(window);
}

Owner::~Owner()
{
    state().owners.removeLast();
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
