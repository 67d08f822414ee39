#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QToolButton;

// The kinds of control every area makes, with the object name the layout
// and the tests know them by.

// A caption button that takes no keyboard focus, as the design's speed buttons.
QPushButton* makeButton(const QString& caption, const char* name);
// A small picture button with a tool tip.
QToolButton* makePictureButton(const QString& picture, const QString& tip, const char* name);
// A label at the size of its text, shown as written.
QLabel* makeLabel(const QString& caption, const char* name);
// A tool tip that shows `text` as written: the toolkit reads a tip that
// looks like markup as markup, so such a text is escaped.
QString plainToolTip(const QString& text);
