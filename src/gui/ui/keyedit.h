#pragma once

#include <QLineEdit>

// An edit box whose Enter and Down keys move the focus to the next control in
// tab order and whose Up key moves it back. The key-press handler still gets
// Enter (as '\r'); the key goes no further, so nothing else acts on it.
class KeyEdit final : public QLineEdit
{
    Q_OBJECT
public:
    explicit KeyEdit(QWidget* parent = nullptr);

Q_SIGNALS:
    void keyPressed(QChar key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
