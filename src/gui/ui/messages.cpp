#include "ui/messages.h"

#include "ui/accessible.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QGridLayout>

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

// The box that shows an address, while it is up.
QPointer<QDialog>& addressBox()
{
    static QPointer<QDialog> box;
    return box;
}

// The address in a read-only box, selected: Ctrl+C copies it at once, and so
// does the button; the mouse selects a part. It runs no loop of its own, so
// what runs goes on behind it (a list that plays, a search), and a second
// address takes the place of the first rather than piling a box on it.
void showAddressBox(const Request& request)
{
    if (QDialog* shown = addressBox()) {
        shown->findChild<QLabel*>(QStringLiteral("lblAddressText"))->setText(request.text);
        auto* address = shown->findChild<QLineEdit*>(QStringLiteral("eAddress"));
        address->setText(request.address);
        address->setFocus();
        address->selectAll();
        shown->raise();
        shown->activateWindow();
        return;
    }
    // Over the modal window that asked (the settings), else the main window.
    QWidget* parent = QApplication::activeModalWidget();
    auto* box = new QDialog(parent ? parent : state().parent.data());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("addressBox"));
    box->setWindowTitle(request.caption);
    auto* icon = new QLabel;
    const int side = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    icon->setPixmap(box->style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, box).pixmap(side, side));
    auto* text = new QLabel(request.text);
    text->setObjectName(QStringLiteral("lblAddressText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto* address = new QLineEdit(request.address);
    address->setObjectName(QStringLiteral("eAddress"));
    nameControl(address, QStringLiteral("アドレス"), request.text);
    address->setReadOnly(true);
    // Room for the whole of a usual address, measured at the box's font.
    const int characters = int(std::clamp<qsizetype>(request.address.size(), 40, 80)) + 1;
    address->setMinimumWidth(address->fontMetrics().averageCharWidth() * characters);
    auto* copy = new QPushButton(QStringLiteral("コピー"));
    copy->setObjectName(QStringLiteral("bCopyAddress"));
    copy->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box, &QDialog::accept);
    QObject::connect(copy, &QPushButton::clicked, box, [address] {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->setText(address->text());
        // X11's middle-button paste reads the selection, not the clipboard.
        if (clipboard->supportsSelection())
            clipboard->setText(address->text(), QClipboard::Selection);
        address->setFocus();
        address->selectAll();
    });

    auto* grid = new QGridLayout(box);
    grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(text, 0, 1, 1, 2);
    grid->addWidget(address, 1, 1);
    grid->addWidget(copy, 1, 2);
    grid->addWidget(buttons, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // Never wider than the screen: the address scrolls in its box instead.
    if (const QScreen* screen = box->screen()) {
        const int over = box->sizeHint().width() - screen->availableGeometry().width() * 9 / 10;
        if (over > 0)
            address->setMinimumWidth(std::max(address->minimumWidth() - over, 0));
    }
    address->setFocus();
    address->selectAll();
    addressBox() = box;
    box->open();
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
    if (request.kind == Kind::Notice && !request.address.isEmpty()) {
        showAddressBox(request);
        return {};
    }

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
    QMessageBox box(boxIcon(request.icon), request.caption, request.text, QMessageBox::NoButton, boxParent());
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

void showAddress(const QString& text, const QString& address)
{
    ask({Kind::Notice, {}, text, Icon::Information, {}, {}, 0, address});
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
