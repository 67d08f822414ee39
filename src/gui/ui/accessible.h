#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// What a screen reader says of the program's own controls.

// The name a reader says for `control`, and the longer description it
// reads on request (the tool tip, where there is one).
void nameControl(QWidget* control, const QString& name, const QString& description = {});

// A caption tied to the field it names: the reader says the caption for
// the field, and the caption's Alt key (when it has one) moves to it.
void tieCaption(QLabel* caption, QWidget* field);

// Says a message to the reader as it comes, without taking the focus: a
// notification the reader speaks when it is shown. It takes no room and
// draws nothing; a new text shows it again, and so does the same text
// once a blank came between. Its parent must stay in view whatever the
// window hides, or what comes meanwhile is never heard.
class Announcer final : public QWidget
{
    Q_OBJECT
public:
    explicit Announcer(QWidget* parent);

public Q_SLOTS:
    void say(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_said;
};
