/*
 * Reads a Qt style sheet as plain text, works out which colours end up painted on which, and
 * measures each such pair by the WCAG contrast formula against the ratio it needs. The reader's
 * constructor cuts the sheet into entries, sorts them by weight and then collects the painted
 * surfaces; that order matters, because later lookups walk the sorted entries and let the last
 * match win. For a rule, the text, selection and focus ring colours are looked up, the grounds
 * behind them are found by going from sub-control to widget to ancestor to surface, and the worst
 * ratio per ground is kept. Colours drawn in code go through the same lookups by way of
 * readDrawnColour. Colours and selectors that cannot be read are put in a list of their own, so
 * that a gap is not taken for a pass.
 */
#include "text/stylecontrast.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace StyleContrast {

namespace {

// ------------------------------------------------------------------ colours

std::optional<double> channelOf(const QString& text)
{
    // Out of range values are clamped, not refused: "300" gives 255 and "50%" gives 127.5. A bare
    // fraction such as "12.5" is no whole number, so it gives empty and the whole colour is
    // refused.
    bool ok = false;
    if (text.endsWith(u'%')) {
        const double percent = text.chopped(1).toDouble(&ok);
        return ok ? std::optional(std::clamp(percent, 0.0, 100.0) / 100 * 255) : std::nullopt;
    }
    const int value = text.toInt(&ok);
    return ok ? std::optional(double(std::clamp(value, 0, 255))) : std::nullopt;
}

// Qt reads "rgba(r, g, b, 90)" as 90 of 255; "0.35" and "35%" are written
// as fractions.
std::optional<double> alphaOf(const QString& text)
{
    // The way the number is written decides its scale, so the per cent sign must be tested before
    // the dot: "1" is 1/255, nearly clear, while "1.0" is opaque, and "0.5%" is 0.005.
    bool ok = false;
    if (text.endsWith(u'%')) {
        const double percent = text.chopped(1).toDouble(&ok);
        return ok ? std::optional(std::clamp(percent / 100, 0.0, 1.0)) : std::nullopt;
    }
    if (text.contains(u'.')) {
        const double fraction = text.toDouble(&ok);
        return ok ? std::optional(std::clamp(fraction, 0.0, 1.0)) : std::nullopt;
    }
    const int value = text.toInt(&ok);
    return ok ? std::optional(std::clamp(value, 0, 255) / 255.0) : std::nullopt;
}

// Splits at `separator` (a blank stands for any white space) outside
// parentheses, brackets and quotes; empty pieces are dropped.
QStringList splitOutside(const QString& text, QChar separator)
{
    // A null `quote` means the scan is outside quotes. Inside them the other quote sign, brackets
    // and separators are plain text until the same sign comes again.
    QStringList pieces;
    QString piece;
    int depth = 0;
    QChar quote;
    for (const QChar c : text) {
        if (!quote.isNull()) {
            quote = c == quote ? QChar() : quote;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(' || c == u'[') {
            ++depth;
        } else if ((c == u')' || c == u']') && depth > 0) {
            // A closing bracket without an opening one is kept as text and leaves the depth at
            // zero; below zero, no later separator would split.
            --depth;
        } else if (depth == 0 && (separator == u' ' ? c.isSpace() : c == separator)) {
            // Split at blanks, "rgba(1, 2, 3, 4) solid" gives two pieces, since the blanks inside
            // the parentheses are met at depth 1.
            if (!piece.trimmed().isEmpty())
                pieces << piece.trimmed();
            piece.clear();
            continue;
        }
        // Brackets and quotes stay in the piece, so that a colour function or an attribute can
        // still be parsed from it.
        piece += c;
    }
    // The last piece has no separator after it and would be lost without this.
    if (!piece.trimmed().isEmpty())
        pieces << piece.trimmed();
    return pieces;
}

// Takes the digits without their "#". The count of digits picks the form; more digits than fit in
// 32 bits already fail in the conversion.
std::optional<Colour> parseHex(const QString& digits)
{
    bool ok = false;
    const uint value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    switch (digits.size()) {
    case 3:
        // One digit stands for two equal ones, which is the same as times 17: "f" is 15 * 17 = 255
        // and "7" is 119.
        return Colour{double(((value >> 8) & 0xf) * 17), double(((value >> 4) & 0xf) * 17),
                      double((value & 0xf) * 17), 1};
    case 6:
        return Colour{double((value >> 16) & 0xff), double((value >> 8) & 0xff),
                      double(value & 0xff), 1};
    case 8: // #aarrggbb, as Qt writes alpha first
        // "80ff0000" is red at 128/255, about half, and not a colour whose red is 80.
        return Colour{double((value >> 16) & 0xff), double((value >> 8) & 0xff),
                      double(value & 0xff), ((value >> 24) & 0xff) / 255.0};
    default:
        return std::nullopt;
    }
}

// The name and the number of arguments must agree: "rgb" takes three and "rgba" four, anything
// else gives empty. One argument that cannot be read refuses the whole colour.
std::optional<Colour> parseFunction(const QString& value)
{
    static const QRegularExpression form(QStringLiteral(R"(^(rgba?)\s*\((.*)\)$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(value);
    if (!m.hasMatch())
        return std::nullopt;
    const bool withAlpha = m.captured(1).size() == 4;
    const QStringList args = splitOutside(m.captured(2), u',');
    if (args.size() != (withAlpha ? 4 : 3))
        return std::nullopt;
    const auto r = channelOf(args[0]);
    const auto g = channelOf(args[1]);
    const auto b = channelOf(args[2]);
    const auto a = withAlpha ? alphaOf(args[3]) : std::optional(1.0);
    if (!r || !g || !b || !a)
        return std::nullopt;
    return Colour{*r, *g, *b, *a};
}

// The first sign, then a parenthesis, choose the form; a text with neither is looked up by name in
// lower case.
std::optional<Colour> parseSingle(const QString& value)
{
    if (value.startsWith(u'#'))
        return parseHex(value.mid(1));
    if (value.contains(u'('))
        return parseFunction(value);
    // The few names a sheet is likely to use; any other is left unread.
    static const QHash<QString, Colour> names = {
        {QStringLiteral("transparent"), {0, 0, 0, 0}},
        {QStringLiteral("black"), {0, 0, 0, 1}},
        {QStringLiteral("white"), {255, 255, 255, 1}},
        {QStringLiteral("gray"), {128, 128, 128, 1}},
        {QStringLiteral("grey"), {128, 128, 128, 1}},
        {QStringLiteral("silver"), {192, 192, 192, 1}},
        {QStringLiteral("red"), {255, 0, 0, 1}},
        {QStringLiteral("green"), {0, 128, 0, 1}},
        {QStringLiteral("blue"), {0, 0, 255, 1}},
    };
    const auto it = names.constFind(value.toLower());
    return it == names.cend() ? std::nullopt : std::optional(*it);
}

// Gives the colours of a gradient's stops and drops their positions, so contrast is later measured
// at the stops and not between them. "qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff, stop:1
// #000)" gives white and black.
std::optional<QList<Colour>> parseGradient(const QString& value)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^q(linear|radial|conical)gradient\s*\((.*)\)$)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression stop(QStringLiteral(R"(^stop\s*:\s*[-+0-9.]+\s+(.+)$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(value);
    if (!m.hasMatch())
        return std::nullopt;
    QList<Colour> stops;
    for (const QString& arg : splitOutside(m.captured(2), u',')) {
        // Arguments such as "x1:0" set the direction and carry no colour.
        if (!arg.startsWith(QLatin1String("stop"), Qt::CaseInsensitive))
            continue;
        const QRegularExpressionMatch s = stop.match(arg);
        const std::optional<Colour> colour =
            s.hasMatch() ? parseSingle(s.captured(1).trimmed()) : std::nullopt;
        // One unreadable stop refuses the gradient, as the worst ratio might lie at that very
        // stop.
        if (!colour)
            return std::nullopt;
        stops << *colour;
    }
    if (stops.isEmpty())
        return std::nullopt;
    return stops;
}

// Undoes the sRGB curve, from a channel of 0 to 255 to a share of light from 0 to 1. 10 lies on
// the straight part and gives about 0.003; 128 gives about 0.216, far less than half.
double linear(double channel)
{
    const double c = channel / 255;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// ------------------------------------------------------------ the sheet read

// What a property's value says of colour: a shorthand ("2px solid #7c3aed",
// "url(x) #fff") names it among other words.
struct ValueColour
{
    // None means that the value was understood and names no colour, as "none" does; Unread means
    // that a word was not understood, which the constructor reports.
    enum class Kind { Colour, None, Unread } kind = Kind::None;
    // A plain colour is one stop; a gradient, or a shorthand with several colours, has more, and
    // each is measured.
    QList<Colour> stops;
};

ValueColour colourOfValue(const QString& value)
{
    // The value is tried whole first, then word by word. "2px solid #7c3aed" fails as a whole,
    // then passes "2px" as a number and "solid" as a known word, and takes the colour from the
    // third.
    if (const auto whole = parseColour(value))
        return {ValueColour::Kind::Colour, *whole};
    static const QSet<QString> words = {
        QStringLiteral("none"),      QStringLiteral("hidden"),   QStringLiteral("solid"),
        QStringLiteral("dashed"),    QStringLiteral("dotted"),   QStringLiteral("double"),
        QStringLiteral("groove"),    QStringLiteral("ridge"),    QStringLiteral("inset"),
        QStringLiteral("outset"),    QStringLiteral("dot-dash"), QStringLiteral("dot-dot-dash"),
        QStringLiteral("repeat"),    QStringLiteral("repeat-x"), QStringLiteral("repeat-y"),
        QStringLiteral("no-repeat"), QStringLiteral("scroll"),   QStringLiteral("fixed"),
        QStringLiteral("top"),       QStringLiteral("bottom"),   QStringLiteral("left"),
        QStringLiteral("right"),     QStringLiteral("center"),   QStringLiteral("margin"),
        QStringLiteral("border"),    QStringLiteral("padding"),  QStringLiteral("content"),
    };
    ValueColour found;
    for (const QString& word : splitOutside(value, u' ')) {
        if (const auto colour = parseColour(word)) {
            found.kind = ValueColour::Kind::Colour;
            found.stops << *colour;
        } else if (!words.contains(word.toLower()) &&
                   !word.startsWith(QLatin1String("url("), Qt::CaseInsensitive) &&
                   !(word.front().isDigit() || word.front() == u'-' || word.front() == u'.')) {
            // One unknown word spoils the value even when a colour was found before it:
            // "palette(base)" could itself be a colour, and the pair measured would then be the
            // wrong one.
            return {ValueColour::Kind::Unread, {}};
        }
    }
    return found;
}

// "transparent" is a colour but not a visible one, so groundsOf looks through it to what lies
// beneath. One stop with some alpha is enough to count.
bool visible(const ValueColour& value)
{
    return value.kind == ValueColour::Kind::Colour &&
           std::any_of(value.stops.cbegin(), value.stops.cend(),
                       [](const Colour& c) { return c.alpha > 0; });
}

// One compound of a selector: Type#id[attr]::sub-control:state:!state.
struct Compound
{
    // Left empty for "*" or when no type is written; covers then lets the rule match whatever the
    // element's type is.
    QString type;
    QString id;
    // Empty means the widget itself. Unlike type and id it must be equal on both sides, so a rule
    // for a widget does not cover its sub-controls.
    QString sub;
    QStringList attributes; // as written, blanks removed
    QStringList states;     // "hover", "!active"; their order does not count
};

struct Selector
{
    QList<Compound> parts; // the element drawn last
    QString text;

    // Needs at least one part; parseSelector refuses a selector without one.
    const Compound& subject() const { return parts.constLast(); }
};

// Moves `i` past the name it returns. Where no name starts, it returns an empty text and leaves
// `i` where it was.
QString identifierAt(const QString& text, qsizetype& i)
{
    const qsizetype start = i;
    while (i < text.size() && (text[i].isLetterOrNumber() || text[i] == u'_' || text[i] == u'-'))
        ++i;
    return text.mid(start, i - start);
}

// Reads the leading type or "*", then goes from mark to mark. "QPushButton#go::menu:!on" gives the
// type QPushButton, the id go, the sub-control menu and the state "!on". A sign that is no mark,
// an unclosed bracket or a state without a name refuses the compound.
std::optional<Compound> parseCompound(const QString& text)
{
    Compound c;
    qsizetype i = 0;
    if (text.startsWith(u'*'))
        i = 1;
    else
        c.type = identifierAt(text, i);
    while (i < text.size()) {
        const QChar mark = text[i++];
        if (mark == u'#') {
            c.id = identifierAt(text, i);
        } else if (mark == u'.') {
            c.type = identifierAt(text, i); // ".QPushButton": that class, not its kin
        } else if (mark == u'[') {
            const qsizetype end = text.indexOf(u']', i);
            if (end < 0)
                return std::nullopt;
            // Blanks are taken out so that [a = "b"] and [a="b"] compare equal as text; the quotes
            // stay.
            c.attributes << text.mid(i, end - i).remove(u' ');
            i = end + 1;
        } else if (mark == u':' && i < text.size() && text[i] == u':') {
            // The double colon has to be tested before the single one, or the second colon would
            // be read as a state without a name.
            ++i;
            c.sub = identifierAt(text, i);
        } else if (mark == u':') {
            // The "!" stays part of the state's name, so a rule with ":!active" covers an element
            // that itself lists "!active".
            const bool negated = i < text.size() && text[i] == u'!';
            i += negated ? 1 : 0;
            const QString state = identifierAt(text, i);
            if (state.isEmpty())
                return std::nullopt;
            c.states << (negated ? u"!"_s + state : state);
        } else {
            return std::nullopt;
        }
    }
    return c;
}

std::optional<Selector> parseSelector(const QString& text)
{
    QString spaced = text;
    spaced.replace(u'>', u' '); // a child is read as any descendant
    // The text keeps the ">" as written for the reports, while the parts are cut from the copy
    // without it. Selectors rebuilt later by textOf show a blank there.
    Selector selector{{}, text.simplified()};
    for (const QString& part : splitOutside(spaced, u' ')) {
        const auto compound = parseCompound(part);
        if (!compound)
            return std::nullopt;
        selector.parts << *compound;
    }
    if (selector.parts.isEmpty())
        return std::nullopt;
    return selector;
}

// Writes the parts in one fixed order, whatever the sheet's spacing was. statesOf compares these
// texts to tell whether a state is already listed.
QString textOf(const Selector& selector)
{
    QStringList parts;
    for (const Compound& c : selector.parts) {
        QString t = c.type + (c.id.isEmpty() ? QString() : u"#"_s + c.id);
        for (const QString& a : c.attributes)
            t += u"["_s + a + u"]"_s;
        if (!c.sub.isEmpty())
            t += u"::"_s + c.sub;
        for (const QString& s : c.states)
            t += u":"_s + s;
        parts << t;
    }
    return parts.join(u' ');
}

// True for an empty `some`, which is why a rule without states also covers an element in a state.
bool contains(const QStringList& all, const QStringList& some)
{
    return std::all_of(some.cbegin(), some.cend(),
                       [&](const QString& s) { return all.contains(s); });
}

// One-sided: what the rule leaves out is free, what it names the element must have. Types are
// compared by name, so a rule for QWidget does not cover a QPushButton.
bool covers(const Compound& rule, const Compound& element)
{
    return (rule.type.isEmpty() || rule.type == element.type) &&
           (rule.id.isEmpty() || rule.id == element.id) && rule.sub == element.sub &&
           contains(element.attributes, rule.attributes) && contains(element.states, rule.states);
}

// The last parts must match directly; the ancestors are then matched from right to left, skipping
// those the rule does not name. "QDialog QLabel" matches "QDialog QFrame QLabel": the label fits,
// QFrame is passed over, QDialog fits. Taking the nearest fit is enough, since a rule asks for an
// ancestor at whatever distance.
bool matches(const Selector& rule, const Selector& element)
{
    if (!covers(rule.subject(), element.subject()))
        return false;
    qsizetype j = element.parts.size() - 2;
    // Both indexes step down after a fit, so one ancestor of the element cannot serve two parts of
    // the rule.
    for (qsizetype i = rule.parts.size() - 2; i >= 0; --i, --j) {
        while (j >= 0 && !covers(rule.parts[i], element.parts[j]))
            --j;
        if (j < 0)
            return false;
    }
    return true;
}

// As Qt weighs them: a type 1, a state, attribute or sub-control 16, an id 256.
int specificity(const Selector& selector)
{
    // "#go:hover" weighs 256 + 16 = 272 and "QFrame QLabel" weighs 2, so the first wins wherever
    // both match.
    int weight = 0;
    for (const Compound& c : selector.parts)
        weight += (c.type.isEmpty() ? 0 : 1) + (c.id.isEmpty() ? 0 : 0x100) +
                  0x10 * int(c.attributes.size() + c.states.size() + (c.sub.isEmpty() ? 0 : 1));
    return weight;
}

// Equal size and one containment are enough as long as neither list names an entry twice.
bool sameSet(const QStringList& a, const QStringList& b)
{
    return a.size() == b.size() && contains(a, b);
}

// The same element but for its states (and what follows from them).
bool sameElement(const Selector& a, const Selector& b)
{
    if (a.parts.size() != b.parts.size())
        return false;
    // Only the last part may differ in its states: "QPushButton:hover" and "QPushButton:focus" are
    // the same element, "QFrame:hover QLabel" and "QFrame QLabel" are not.
    for (qsizetype i = 0; i < a.parts.size(); ++i) {
        const Compound& x = a.parts[i];
        const Compound& y = b.parts[i];
        if (x.type != y.type || x.id != y.id || x.sub != y.sub ||
            !sameSet(x.attributes, y.attributes) ||
            (i + 1 < a.parts.size() && !sameSet(x.states, y.states)))
            return false;
    }
    return true;
}

// A disabled ancestor counts as well. ":!disabled" is held as "!disabled" and so does not.
bool disabled(const Selector& selector)
{
    return std::any_of(selector.parts.cbegin(), selector.parts.cend(), [](const Compound& c) {
        return c.states.contains(QLatin1String("disabled"));
    });
}

// Works on a copy and adds the states not yet there. The text is rebuilt even when nothing is
// added, which brings a selector as written into the form statesOf compares.
Selector withStates(Selector selector, const QStringList& more)
{
    QStringList& states = selector.parts.last().states;
    for (const QString& s : more) {
        if (!states.contains(s))
            states << s;
    }
    selector.text = textOf(selector);
    return selector;
}

// The states are kept: "QTabBar::tab:hover" becomes "QTabBar:hover", so rules for the hovered
// widget are found for its part.
Selector widgetOf(Selector selector)
{
    selector.parts.last().sub.clear();
    selector.text = textOf(selector);
    return selector;
}

struct Declaration
{
    QString name;
    QString value;
};

// One selector of a rule with the rule's declarations; "a, b { ... }" makes two entries that carry
// the same ones.
struct Entry
{
    Selector selector;
    QList<Declaration> declarations;
    int order = 0; // as written

    bool declares(const QStringList& names) const
    {
        return std::any_of(declarations.cbegin(), declarations.cend(),
                           [&](const Declaration& d) { return names.contains(d.name); });
    }
};

// One background an element may be seen on. An element can have several, such as plain and
// alternate rows or the different windows it may lie in.
struct Ground
{
    // Names the rule or rules that paint it. It is also part of the key by which add finds a pair
    // again.
    QString from;
    QList<Colour> stops; // opaque
};

// Compares by value and order, not by spelling: "#fff" and "white" both come to 255, 255, 255 and
// are the same.
bool sameStops(const QList<Colour>& a, const QList<Colour>& b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const Colour& x, const Colour& y) {
                          return x.r == y.r && x.g == y.g && x.b == y.b && x.alpha == y.alpha;
                      });
}

bool translucent(const QList<Ground>& grounds)
{
    return std::any_of(grounds.cbegin(), grounds.cend(), [](const Ground& g) {
        return std::any_of(g.stops.cbegin(), g.stops.cend(),
                           [](const Colour& c) { return c.alpha < 1; });
    });
}

// Each of `tops` laid over each of `belows`, every stop over every stop.
QList<Ground> laidOver(const QList<Ground>& tops, const QList<Ground>& belows)
{
    // Two tops over three belows give six grounds, and a gradient of two stops over another of two
    // gives four colours in its ground. over returns opaque colours, so the result can be measured
    // directly. With no ground below, the result is empty.
    QList<Ground> laid;
    for (const Ground& below : belows) {
        for (const Ground& top : tops) {
            // findSurfaces joins the names of equal surfaces with " / "; the parentheses show that
            // the top lies over that whole group.
            const bool several = below.from.contains(QLatin1String(" / "));
            Ground both{
                top.from + u" over "_s + (several ? u"("_s + below.from + u")"_s : below.from), {}};
            for (const Colour& t : top.stops) {
                for (const Colour& b : below.stops)
                    both.stops << over(t, b);
            }
            laid << both;
        }
    }
    return laid;
}

// Each list is one family for cascaded: the shorthand and the long name compete, and the later of
// them wins.
const QStringList kColour = {QStringLiteral("color")};
const QStringList kBackground = {QStringLiteral("background"), QStringLiteral("background-color")};
const QStringList kAlternate = {QStringLiteral("alternate-background-color")};
const QStringList kSelection = {QStringLiteral("selection-color")};
const QStringList kSelectionGround = {QStringLiteral("selection-background-color")};
const QStringList kBorder = {QStringLiteral("border"), QStringLiteral("border-color")};
const QStringList kOutline = {QStringLiteral("outline"), QStringLiteral("outline-color")};
// "font" is in both the size and the weight family, as "font: bold 14pt" sets both. A later "font"
// without "bold" thus also ends an earlier font-weight.
const QStringList kFontSize = {QStringLiteral("font"), QStringLiteral("font-size")};
const QStringList kFontWeight = {QStringLiteral("font"), QStringLiteral("font-weight")};
// Built from the lists above it, so it must stay below them: globals in one source file are
// initialised in the order written.
const QStringList kGrounds = kBackground + kAlternate;

// Properties whose value names a colour: each is read, or said unread.
const QSet<QString> kColourProperties = {
    QStringLiteral("color"),
    QStringLiteral("background"),
    QStringLiteral("background-color"),
    QStringLiteral("alternate-background-color"),
    QStringLiteral("selection-color"),
    QStringLiteral("selection-background-color"),
    QStringLiteral("gridline-color"),
    QStringLiteral("border"),
    QStringLiteral("border-color"),
    QStringLiteral("border-top"),
    QStringLiteral("border-right"),
    QStringLiteral("border-bottom"),
    QStringLiteral("border-left"),
    QStringLiteral("border-top-color"),
    QStringLiteral("border-right-color"),
    QStringLiteral("border-bottom-color"),
    QStringLiteral("border-left-color"),
    QStringLiteral("outline"),
    QStringLiteral("outline-color"),
};

// Sub-controls that carry text; the others (indicators, handles, arrows)
// are pictures.
const QSet<QString> kTextParts = {QStringLiteral("item"), QStringLiteral("section"),
                                  QStringLiteral("title"), QStringLiteral("chunk"),
                                  QStringLiteral("tab")};

// Widgets that others are laid on: windows, bars and frames.
const QSet<QString> kSurfaces = {
    QStringLiteral("QWidget"),    QStringLiteral("QFrame"),      QStringLiteral("QMainWindow"),
    QStringLiteral("QDialog"),    QStringLiteral("QMessageBox"), QStringLiteral("QInputDialog"),
    QStringLiteral("QStatusBar"), QStringLiteral("QGroupBox"),   QStringLiteral("QToolBar"),
};

// The pairs read so far, each found again by what it pairs: a pair read
// twice keeps its worst, and a long sheet is not walked for each of them.
struct Pairs
{
    QList<Pair> list;
    // Holds positions in `list`, not pointers, since the list may move as it grows. They stay
    // right because pairs are replaced in place and not removed.
    QHash<QString, qsizetype> index;
};

// Holds one parsed sheet, which does not change after the constructor. Lookups hand out pointers
// into m_entries, so they are valid only while the reader lives, and code that adds to or sorts
// the entries later would break them.
class Reader
{
public:
    explicit Reader(const QString& sheet);

    Reading readAll() const;
    QList<Selector> statesOf(const Selector& element) const;
    std::optional<QList<Colour>> sheetColourAt(const Selector& element) const;
    std::optional<QList<Colour>> textColour(const Selector& element) const;
    QList<Ground> groundsOf(const Selector& element) const;
    double neededFor(const Selector& element) const;
    void add(Pairs& pairs, const QString& selector, const QString& kind,
             const QList<Colour>& foreground, const QList<Ground>& grounds, double needed) const;

private:
    // The winning declaration's value and the entry it came from. The entry gives a ground its
    // name and lets readFocusRing see whether its own rule won.
    struct Found
    {
        QString value;
        const Entry* entry = nullptr;
    };
    std::optional<Found> cascaded(const Selector& element, const QStringList& names) const;
    std::optional<Found> ownOrWidgets(const Selector& element, const QStringList& names) const;
    static std::optional<QList<Colour>> coloursOf(const std::optional<Found>& found);
    QList<Ground> under(const Selector& element) const;
    QList<Ground> findSurfaces() const;
    void readTexts(Pairs& pairs, const Entry& entry) const;
    void readFocusRing(Pairs& pairs, const Entry& entry) const;

    QList<Entry> m_entries; // by weight, then as written
    QStringList m_unread;
    // The same for every element laid on them: found once.
    QList<Ground> m_surfaces;
};

Reader::Reader(const QString& sheet)
{
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?\*/)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QString text = sheet;
    // Comments go first, as a brace or semicolon inside one would otherwise cut a rule in the
    // wrong place.
    text.remove(comment);
    qsizetype at = 0;
    while (true) {
        const qsizetype open = text.indexOf(u'{', at);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'}', open);
        // `at` still stands at the start of the unfinished rule, so the whole of it is in the rest
        // reported below.
        if (close < 0)
            break;
        const QString selectors = text.mid(at, open - at);
        QList<Declaration> declarations;
        // The split respects parentheses, so the semicolon in "url(data:image/png;base64,...)"
        // does not end the declaration.
        for (const QString& d : splitOutside(text.mid(open + 1, close - open - 1), u';')) {
            const qsizetype colon = d.indexOf(u':');
            // The first colon ends the name; later ones, as in a gradient's "stop:0", belong to
            // the value. Names are put in lower case because the property lists are compared by
            // exact text.
            if (colon > 0)
                declarations.append(
                    {d.left(colon).trimmed().toLower(), d.mid(colon + 1).simplified()});
        }
        for (const QString& s : splitOutside(selectors, u',')) {
            const auto selector = parseSelector(s);
            // An unreadable selector is reported alone; the others of the same rule still get
            // their entries.
            if (!selector) {
                m_unread << s.simplified();
                continue;
            }
            // The number is the list's size before the append, so the first entry is 0. readAll
            // uses it to go back to the written order after the sort.
            m_entries.append({*selector, declarations, int(m_entries.size())});
            for (const Declaration& d : declarations) {
                if (kColourProperties.contains(d.name) &&
                    colourOfValue(d.value).kind == ValueColour::Kind::Unread)
                    m_unread
                        << QStringLiteral("%1 { %2: %3 }").arg(selector->text, d.name, d.value);
            }
        }
        at = close + 1;
    }
    // What is left is a rule never closed, or words outside any rule: said,
    // as the check cannot vouch for a colour it did not read.
    if (const QString rest = text.mid(at).simplified(); !rest.isEmpty())
        m_unread << (rest.size() > 80 ? rest.left(79) + u'…' : rest);
    // The sort has to be stable: of two rules with equal weight the later written one must stay
    // later, as it is the one that wins.
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return specificity(a.selector) < specificity(b.selector);
    });
    // Must come after the sort, since it looks up backgrounds through cascaded.
    m_surfaces = findSurfaces();
}

// The last declaration of one of `names` among the rules that match.
std::optional<Reader::Found> Reader::cascaded(const Selector& element,
                                              const QStringList& names) const
{
    std::optional<Found> found;
    // The walk goes to the end and later finds replace earlier ones. For a hovered label,
    // "QLabel:hover" with weight 17 comes after "QLabel" with weight 1 and wins; for a plain label
    // it does not match, and the first find stands.
    for (const Entry& e : m_entries) {
        if (!matches(e.selector, element))
            continue;
        for (const Declaration& d : e.declarations) {
            if (names.contains(d.name))
                found = Found{d.value, &e};
        }
    }
    return found;
}

// A sub-control that sets no text colour or font is drawn with its widget's.
std::optional<Reader::Found> Reader::ownOrWidgets(const Selector& element,
                                                  const QStringList& names) const
{
    const auto own = cascaded(element, names);
    // A declaration found on the part itself counts even if its value names no colour, so the
    // widget's colour is not put in the place of one that could not be read.
    if (own || element.subject().sub.isEmpty())
        return own;
    return cascaded(widgetOf(element), names);
}

// Empty when nothing was found, when the value names no colour and when it could not be read; the
// callers then measure nothing.
std::optional<QList<Colour>> Reader::coloursOf(const std::optional<Found>& found)
{
    const ValueColour value = found ? colourOfValue(found->value) : ValueColour{};
    return value.kind == ValueColour::Kind::Colour ? std::optional(value.stops) : std::nullopt;
}

std::optional<QList<Colour>> Reader::sheetColourAt(const Selector& element) const
{
    return coloursOf(cascaded(element, kColour));
}

std::optional<QList<Colour>> Reader::textColour(const Selector& element) const
{
    return coloursOf(ownOrWidgets(element, kColour));
}

// An opaque background hides what is beneath and is returned alone; a translucent one is laid over
// the grounds from under; none, or an invisible one, gives those grounds themselves. Half black
// over white thus becomes a mid grey.
QList<Ground> Reader::groundsOf(const Selector& element) const
{
    const auto found = cascaded(element, kBackground);
    const ValueColour value = found ? colourOfValue(found->value) : ValueColour{};
    if (!visible(value))
        return under(element);
    QList<Ground> own{{found->entry->selector.text, value.stops}};
    if (const auto alternate = cascaded(element, kAlternate)) {
        const ValueColour rows = colourOfValue(alternate->value);
        // Alternate rows are a second ground beside the plain one, so text is measured on both.
        if (visible(rows))
            own.append({alternate->entry->selector.text + u" (alternate rows)"_s, rows.stops});
    }
    return translucent(own) ? laidOver(own, under(element)) : own;
}

// Goes one step outwards: from a part to its widget, from an element to its ancestor, and at the
// outermost to the surfaces. Each step drops a part or a sub-control, so the calls between this
// and groundsOf come to an end.
QList<Ground> Reader::under(const Selector& element) const
{
    if (!element.subject().sub.isEmpty()) {
        const Selector widget = widgetOf(element);
        // A title in the margin lies outside the widget's border, on what is around it.
        const auto origin = cascaded(element, {QStringLiteral("subcontrol-origin")});
        // Calling under here, not groundsOf, leaves the widget's own background out.
        if (origin && origin->value == QLatin1String("margin"))
            return under(widget);
        return groundsOf(widget);
    }
    if (element.parts.size() > 1) {
        Selector parent = element;
        parent.parts.removeLast();
        parent.text = textOf(parent);
        return groundsOf(parent);
    }
    // The selector does not say which window the element lies in, so it is measured on each
    // surface found. If the sheet paints none, the list is empty and no pair comes of it.
    return m_surfaces;
}

// Every window and panel the sheet paints; a translucent one laid over each
// opaque one.
QList<Ground> Reader::findSurfaces() const
{
    QList<Ground> opaque;
    QList<Ground> clear;
    QSet<QString> seen;
    for (const Entry& e : m_entries) {
        const Compound& c = e.selector.subject();
        // A surface is a lone compound without state, attribute or sub-control, of a listed type
        // or known by its id alone: "#panel" and "QFrame#side" pass, "QLabel#side" does not.
        if (e.selector.parts.size() != 1 || !c.sub.isEmpty() || !c.states.isEmpty() ||
            !c.attributes.isEmpty() ||
            !(kSurfaces.contains(c.type) || (c.type.isEmpty() && !c.id.isEmpty())) ||
            seen.contains(e.selector.text))
            continue;
        seen.insert(e.selector.text);
        // Asks the cascade and not the entry itself, so one look per selector is enough however
        // many rules repeat it.
        const auto found = cascaded(e.selector, kBackground);
        const ValueColour value = found ? colourOfValue(found->value) : ValueColour{};
        if (!visible(value))
            continue;
        const QList<Ground> ground{{e.selector.text, value.stops}};
        QList<Ground>& into = translucent(ground) ? clear : opaque;
        // Surfaces of one colour are one ground, named by all of them.
        const auto same = std::find_if(into.begin(), into.end(), [&](const Ground& g) {
            return sameStops(g.stops, value.stops);
        });
        if (same == into.end())
            into << ground;
        else
            same->from += u" / "_s + e.selector.text;
    }
    // A translucent surface is not given by itself, as its colour depends on what shows through.
    // Two opaque grounds and one translucent give 2 + 2 = 4.
    return opaque + laidOver(clear, opaque);
}

// Points are turned into pixels at 96 to the inch: 18pt is 24 and 14pt is about 18.67. Other units
// give empty, which neededFor takes as size 0.
std::optional<double> pixelsOf(const QString& value)
{
    static const QRegularExpression size(QStringLiteral(R"((^|\s)([0-9.]+)(px|pt)(\s|$))"));
    const QRegularExpressionMatch m = size.match(value);
    if (!m.hasMatch())
        return std::nullopt;
    const double number = m.captured(2).toDouble();
    return m.captured(3) == QLatin1String("pt") ? number * 4 / 3 : number;
}

bool boldIn(const QString& value)
{
    for (const QString& word : splitOutside(value, u' ')) {
        // toInt gives 0 for a word such as "18px", so only a bare number can pass as a weight; 700
        // is bold, 600 is not.
        if (word == QLatin1String("bold") || word == QLatin1String("bolder") || word.toInt() >= 700)
            return true;
    }
    return false;
}

double Reader::neededFor(const Selector& element) const
{
    const auto size = ownOrWidgets(element, kFontSize);
    const auto weight = ownOrWidgets(element, kFontWeight);
    const double pixels = size ? pixelsOf(size->value).value_or(0) : 0;
    const bool bold = weight && boldIn(weight->value);
    // Large text is 18pt, or 14pt when bold, as WCAG has it. The limit 18.66 lies just below
    // 14pt's 18.667, so "bold 14pt" passes. An unknown size counts as 0 and gets the ratio for
    // ordinary text.
    return pixels >= 24 || (pixels >= 18.66 && bold) ? kLargeRatio : kTextRatio;
}

// One pair per ground, the worst of the stops on both sides; a pair read
// twice (one ring in two states) keeps its worst.
void Reader::add(Pairs& pairs, const QString& selector, const QString& kind,
                 const QList<Colour>& foreground, const QList<Ground>& grounds, double needed) const
{
    for (const Ground& ground : grounds) {
        Pair pair{selector, kind, ground.from, {}, {}, 0, needed};
        bool first = true;
        for (const Colour& f : foreground) {
            for (const Colour& b : ground.stops) {
                // A translucent foreground is first painted on the stop it is measured against.
                // Black at half alpha on white becomes #808080 and has a ratio of about 3.98, not
                // the 21 of solid black.
                const Colour painted = over(f, b);
                const double ratio = contrastRatio(painted, b);
                // `first` lets the first combination in whatever its ratio, since the pair starts
                // at 0 and no ratio is lower than that.
                if (first || ratio < pair.ratio) {
                    pair.ratio = ratio;
                    pair.foreground = nameOf(painted);
                    pair.background = nameOf(b);
                    first = false;
                }
            }
        }
        // No colour on one of the sides means nothing was compared, and a ratio of 0 must not be
        // reported as a failure.
        if (first)
            continue;
        // Selector texts have their white space simplified and hold no line break, so the joined
        // parts cannot run into one another.
        const QString key = pair.selector + u'\n' + pair.kind + u'\n' + pair.ground;
        const auto same = pairs.index.constFind(key);
        if (same == pairs.index.cend()) {
            // The size is read before the append and is thus the new pair's position; the two
            // lines cannot change places.
            pairs.index.insert(key, pairs.list.size());
            pairs.list << pair;
        } else if (Pair& kept = pairs.list[*same]; pair.ratio < kept.ratio) {
            // The worse pair takes the old one's place in the list, so the order of the report
            // does not change.
            kept = pair;
        }
    }
}

void Reader::readTexts(Pairs& pairs, const Entry& entry) const
{
    const Selector& element = entry.selector;
    const QString& sub = element.subject().sub;
    if (sub.isEmpty() || kTextParts.contains(sub)) {
        // A rule that sets neither colour nor ground adds nothing to measure. One of the two is
        // enough, as the other is looked up: "QPushButton:hover" may set just a background and is
        // measured with the text colour of "QPushButton".
        if (entry.declares(kColour + kGrounds)) {
            if (const auto text = textColour(element))
                add(pairs, element.text, QStringLiteral("text"), *text, groundsOf(element),
                    neededFor(element));
        }
    }
    // Here too one half may come from another matching rule, but the pair is made only when both
    // are known. A translucent selection is laid over the element's own grounds first.
    if (entry.declares(kSelection + kSelectionGround)) {
        const auto text = cascaded(element, kSelection);
        const auto ground = cascaded(element, kSelectionGround);
        const ValueColour fg = text ? colourOfValue(text->value) : ValueColour{};
        const ValueColour bg = ground ? colourOfValue(ground->value) : ValueColour{};
        if (fg.kind == ValueColour::Kind::Colour && visible(bg)) {
            const QList<Ground> own{{ground->entry->selector.text + u" (selection)"_s, bg.stops}};
            add(pairs, element.text, QStringLiteral("selection"), fg.stops,
                translucent(own) ? laidOver(own, groundsOf(element)) : own, neededFor(element));
        }
    }
}

// A focus ring against the control's ground in each state it may be in as it
// has the focus, and against what is around the control; a state in which
// another rule sets the border instead shows no ring of this rule's.
void Reader::readFocusRing(Pairs& pairs, const Entry& entry) const
{
    if (!entry.selector.subject().states.contains(QLatin1String("focus")))
        return;
    for (const QStringList* family : {&kBorder, &kOutline}) {
        bool rings = false;
        // A rule with "border: none" or a transparent one draws no ring in this family and is left
        // out.
        for (const Declaration& d : entry.declarations)
            rings = rings || (family->contains(d.name) && visible(colourOfValue(d.value)));
        if (!rings)
            continue;
        // The list starts from the rule's own selector and adds to it, so the states in it keep
        // the focus.
        for (const Selector& state : statesOf(entry.selector)) {
            const auto ring = cascaded(state, *family);
            // Compares addresses, so `entry` must be the element of m_entries itself; a copy would
            // match nothing. If "X:focus:pressed" sets its own border, that state is skipped here
            // and measured when that rule has its turn.
            if (!ring || ring->entry != &entry)
                continue;
            const QList<Colour> colour = colourOfValue(ring->value).stops;
            add(pairs, state.text, QStringLiteral("focus ring"), colour, groundsOf(state),
                kLargeRatio);
            // What is around is the same in every state: said once, the worst.
            add(pairs, entry.selector.text, QStringLiteral("focus ring"), colour, under(state),
                kLargeRatio);
        }
    }
}

// The element itself and each state of it that a rule of the sheet adds
// (disabled ones left out).
QList<Selector> Reader::statesOf(const Selector& element) const
{
    // Adding no states still rebuilds the text, so that a rule with the element's own selector is
    // seen as the same state below.
    QList<Selector> states{withStates(element, {})};
    for (const Entry& e : m_entries) {
        if (disabled(e.selector) || !sameElement(e.selector, element))
            continue;
        // Each rule's states are added to the element's by themselves: "X:focus" with rules for
        // "X:hover" and "X:pressed" gives three states, and none with hover and pressed together.
        const Selector state = withStates(element, e.selector.subject().states);
        if (std::none_of(states.cbegin(), states.cend(),
                         [&](const Selector& s) { return s.text == state.text; }))
            states << state;
    }
    return states;
}

Reading Reader::readAll() const
{
    // Goes through the rules as written and lets each add its texts and its rings. Rules that need
    // a disabled state are left out, here and in statesOf.
    Pairs pairs;
    // Said in the sheet's own order, which a reader of the list follows.
    QList<const Entry*> written;
    // Pointers are sorted, not copies, because readFocusRing compares the entry's address.
    for (const Entry& e : m_entries)
        written << &e;
    std::sort(written.begin(), written.end(),
              [](const Entry* a, const Entry* b) { return a->order < b->order; });
    for (const Entry* e : written) {
        if (disabled(e->selector))
            continue;
        readTexts(pairs, *e);
        readFocusRing(pairs, *e);
    }
    return {std::move(pairs.list), m_unread};
}

} // namespace

std::optional<QList<Colour>> parseColour(const QString& value)
{
    const QString v = value.trimmed();
    // Gradients begin with "q" and have a parenthesis. The answer is a list in both cases, so that
    // callers treat a plain colour as a gradient with one stop.
    if (v.startsWith(u'q', Qt::CaseInsensitive) && v.contains(u'('))
        return parseGradient(v);
    if (const auto single = parseSingle(v))
        return QList<Colour>{*single};
    return std::nullopt;
}

// Plain alpha blending of the channels as written: black at 0.25 over 200 gives 150. `under` is
// taken as opaque, whatever its alpha says, and so is the result.
Colour over(const Colour& top, const Colour& under)
{
    const double a = top.alpha;
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a),
            top.b * a + under.b * (1 - a), 1};
}

// The weights add up to 1, so white gives 1 and black 0. Alpha has no part in it, so a translucent
// colour must go through over first.
double relativeLuminance(const Colour& colour)
{
    return 0.2126 * linear(colour.r) + 0.7152 * linear(colour.g) + 0.0722 * linear(colour.b);
}

double contrastRatio(const Colour& a, const Colour& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Channels are rounded, so 127.5 is written "80". Alpha follows after a slash when it is below 1,
// as in "#7c3aed/0.35".
QString nameOf(const Colour& colour)
{
    const auto hex = [](double c) {
        return QStringLiteral("%1").arg(int(std::lround(c)), 2, 16, QLatin1Char('0'));
    };
    QString name = u"#"_s + hex(colour.r) + hex(colour.g) + hex(colour.b);
    if (colour.alpha < 1)
        name += u"/"_s + QString::number(colour.alpha, 'f', 2);
    return name;
}

QString Pair::describe() const
{
    // The texts are put in by one call to arg, so a "%" followed by a digit inside a selector is
    // not taken for a place to fill.
    return QStringLiteral("%1 [%2] %3 on %4 (%5): %6, needs %7")
        .arg(selector, kind, foreground, background, ground, QString::number(ratio, 'f', 2),
             QString::number(needed, 'f', 1));
}

Reading readSheet(const QString& sheet)
{
    return Reader(sheet).readAll();
}

// Measures a colour that code paints on an element of the sheet, in the states the sheet knows for
// it. An empty `colour` stands for the element's own text colour from the sheet, drawn with
// `opacity`.
Reading readDrawnColour(const QString& sheet, const QString& name, const QString& selector,
                        const QString& colour, double opacity)
{
    Reader reader(sheet);
    Reading reading;
    Pairs pairs;
    const auto element = parseSelector(selector);
    const auto fixed = colour.isEmpty() ? std::nullopt : parseColour(colour);
    // An empty colour is a valid request; a colour that was given but cannot be parsed, or an
    // unreadable selector, is reported as unread and nothing is measured.
    if (!element || (!colour.isEmpty() && !fixed)) {
        reading.unread << QStringLiteral("%1 on %2").arg(colour, selector);
        return reading;
    }
    for (const Selector& state : reader.statesOf(*element)) {
        if (fixed && reader.sheetColourAt(state))
            continue; // the sheet's colour is drawn there, not the code's
        // With no fixed colour, a state for which the sheet names no readable text colour is
        // passed over.
        const auto own = fixed ? fixed : reader.textColour(state);
        if (!own)
            continue;
        QList<Colour> drawn = *own;
        for (Colour& c : drawn)
            c.alpha *= opacity;
        reader.add(pairs, state.text, name, drawn, reader.groundsOf(state),
                   reader.neededFor(state));
    }
    reading.pairs = std::move(pairs.list);
    return reading;
}

} // namespace StyleContrast
