#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The text colours of a Qt style sheet against the grounds they are drawn
// on, measured as WCAG 2.2 measures them: the contrast ratio of the sRGB
// relative luminances, (lighter + 0.05) / (darker + 0.05).
//
// A text's ground is its rule's own background; else that of the rules of
// the same element in fewer states (":hover" falls back on the plain rule);
// else what it lies on: the widget of a sub-control (what is around the
// widget for one placed in its margin), the widget named before it in a
// descendant selector, or, for a widget the sheet does not place, every
// window and panel the sheet paints, the worst counting. A translucent ground
// is laid over what lies under it; a gradient counts by each of its stops.
// Rules for ":disabled" are left out: a disabled control need not be read.
namespace StyleContrast {

// Channels 0-255 as a painter mixes them, alpha 0-1.
struct Colour
{
    double r = 0;
    double g = 0;
    double b = 0;
    double alpha = 1;
};

// One colour value of a sheet as its stops: "#rgb", "#rrggbb", "#aarrggbb",
// "rgb(r, g, b)", "rgba(r, g, b, a)" (a 0-255, or 0-1 written with a point,
// or a percentage), one of a few names ("transparent", "white", ...), or a
// qlineargradient / qradialgradient / qconicalgradient (each stop). None for
// anything else.
std::optional<QList<Colour>> parseColour(const QString& value);

// `top` painted over an opaque `under`.
Colour over(const Colour& top, const Colour& under);
// Of opaque colours; alpha is not looked at.
double relativeLuminance(const Colour& colour);
double contrastRatio(const Colour& a, const Colour& b);
// "#rrggbb", with "/0.35" after it when the colour is not opaque.
QString nameOf(const Colour& colour);

inline constexpr double kTextRatio = 4.5;
// Large text (24 px, or 18.66 px bold) and the focus ring.
inline constexpr double kLargeRatio = 3.0;

// One colour read against one ground, the worst of their stops.
struct Pair
{
    QString selector;   // the element drawn, as its rule writes it
    QString kind;       // "text", "selection", "focus ring", or what code draws
    QString ground;     // the rule (or rules, "A over B") the ground comes from
    QString foreground; // the worst pair of stops, the foreground as painted
    QString background;
    double ratio = 0;
    double needed = kTextRatio;

    bool passes() const { return ratio >= needed; }
    QString describe() const;
};

struct Reading
{
    QList<Pair> pairs;
    // "selector { property: value }" for each colour the reader could not
    // read: a check that skipped it would pass unseen.
    QStringList unread;
};

// Every text colour, selection colour and focus ring of the sheet.
Reading readSheet(const QString& sheet);

// A colour that code draws over an element of the sheet (a selector such as
// "QTreeView::item"), in every state the sheet gives that element, save where
// the sheet sets its own text colour there. An empty colour draws the
// element's own text colour; either is laid on at the opacity given.
Reading readDrawnColour(const QString& sheet, const QString& name, const QString& selector,
                        const QString& colour, double opacity = 1.0);

} // namespace StyleContrast
