#pragma once

#include <QList>
#include <QtGlobal>
#include <QString>

#include <functional>

class QWidget;

// Every box the program shows goes through here: plain OK boxes, Yes/No
// questions with No as the default, the one-line input dialog, an address
// to copy. The caption is
// always the application title, which the shell hands in. Tests install a responder that answers
// instead of a person; then nothing is shown.
namespace Messages {

enum class Icon { None, Information, Warning, Question, Error };
enum class Kind { Notice, YesNo, Input };

struct Request
{
    Kind kind = Kind::Notice;
    QString caption;
    QString text;
    Icon icon = Icon::None;
    QString inputTitle;   // Input only
    QString inputDefault; // Input only
    int inputWidth = 0;   // Input only: characters the box shows whole, 0 the toolkit's width
    QString address{};    // Notice only: an address beside the text, to copy
};

struct Reply
{
    bool accepted = true; // Yes / OK
    QString text;         // Input only
};

void notice(const QString& text, Icon icon = Icon::None);
// True when the user answered Yes.
bool askYesNo(const QString& text, Icon icon);
// The text typed, or false in `accepted` when the dialog was cancelled. A
// box meant for long texts (addresses) is `widthInCharacters` wide.
Reply inputText(const QString& title, const QString& prompt, const QString& defaultText,
                int widthInCharacters = 0);

// A notice with an address beside its text, to select or copy with a
// button: one that the program could not open itself. It returns at once
// and the box stays up over the window that asked; one box at a time, the
// latest address in it.
void showAddress(const QString& text, const QString& address);

// The program closes while a step waits on a box (a question, a file
// dialog, the settings window): each modal window open is cancelled, as
// its Escape would.
void closeOpenBoxes();

// The caption of every box: the application title, given by the shell.
void setCaption(const QString& caption);
// The parent of the boxes (the main window), so they stay on top of it.
void setParentWindow(QWidget* window);

// While it lives, the boxes belong to `window` (a second window's handler
// runs), as long as that window is shown: they come up over it and leave
// the main window where it is. Scopes nest; the innermost shown one counts.
class Owner final
{
public:
    explicit Owner(QWidget* window);
    ~Owner();
    Q_DISABLE_COPY_MOVE(Owner)
};

using Responder = std::function<Reply(const Request&)>;
void setResponder(Responder responder);
QList<Request> history();
void clearHistory();

} // namespace Messages
