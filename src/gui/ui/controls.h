#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QToolButton;

// The kinds of control every area makes, with the object name the layout
// and the tests know them by.

// A caption button. Tab reaches it and Space presses it; a click leaves the
// focus where it was (in the keyword or the list), as a speed button does.
QPushButton* makeButton(const QString& caption, const char* name);
// A small picture button with a tool tip; the keyboard reaches it as above.
QToolButton* makePictureButton(const QString& picture, const QString& tip, const char* name);
// A label at the size of its text, shown as written.
QLabel* makeLabel(const QString& caption, const char* name);
// A tool tip that shows `text` as written: the toolkit reads a tip that
// looks like markup as markup, so such a text is escaped.
QString plainToolTip(const QString& text);
