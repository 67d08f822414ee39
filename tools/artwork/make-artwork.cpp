// make-artwork: draws every picture of ポコポコPlayer with QPainter and writes
// them as PNG files: the program icon, the browser buttons, the binoculars,
// the small marks of the visual style and the two banners of the bottom bar.
// All of it is original artwork made from plain shapes.
//
// It is not part of the program's build. To regenerate the pictures, from the
// top of the repository:
//
//   cmake -S tools/artwork -B /tmp/artwork-build
//   cmake --build /tmp/artwork-build
//   QT_QPA_PLATFORM=offscreen /tmp/artwork-build/make-artwork src/resources/images
//
// The banners use the font "Noto Sans CJK JP" (Debian: fonts-noto-cjk); the
// run stops with an error when it is missing, so that no banner is written
// with a substitute font.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// The amethyst palette shared with the style sheet.
const QColor kLilac(0xb8, 0x8c, 0xf0);      // light end of the icon tile
const QColor kAmethyst(0x7b, 0x4a, 0xc0);   // main accent
const QColor kDeep(0x55, 0x2a, 0x8e);       // deep purple
const QColor kInk(0x3a, 0x1b, 0x63);        // outlines
const QColor kGreyMark(0xa8, 0xa0, 0xb4);   // marks of disabled controls

QString gOutDir;
int gFailures = 0;

QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

void begin(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

bool isOpaque(const QImage& img)
{
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            if (qAlpha(line[x]) != 255)
                return false;
        }
    }
    return true;
}

void save(const QImage& img, const QString& name)
{
    // Opaque pictures are written without an alpha channel; all at the
    // strongest compression.
    const QImage out = isOpaque(img) ? img.convertToFormat(QImage::Format_RGB32)
                                     : img.convertToFormat(QImage::Format_ARGB32);
    const QString path = gOutDir + QLatin1Char('/') + name;
    if (!out.save(path, "PNG", 0)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        ++gFailures;
        return;
    }
    std::printf("%-24s %4dx%-4d\n", qPrintable(name), out.width(), out.height());
}

// A picture drawn on a grid of `base` units, written at 1x and 2x.
void saveBoth(const QString& stem, int baseW, int baseH,
              const std::function<void(QPainter&)>& draw)
{
    for (int scale : {1, 2}) {
        QImage img = canvas(baseW * scale, baseH * scale);
        QPainter p(&img);
        begin(p);
        p.scale(scale, scale);
        draw(p);
        p.end();
        save(img, scale == 1 ? stem + QStringLiteral(".png")
                             : stem + QStringLiteral("@2x.png"));
    }
}

// ---------------------------------------------------------------- icon ----

// A bubble: a pale disc with a bright rim and a glint.
void bubble(QPainter& p, QPointF c, double r, double px, bool detailed)
{
    if (!detailed) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 235));
        p.drawEllipse(c, r, r);
        return;
    }
    const double rim = std::max(r * 0.22, 1.0 / px * 256.0 * 0.9);
    QRadialGradient fill(c - QPointF(r * 0.35, r * 0.35), r * 1.4);
    fill.setColorAt(0.0, QColor(255, 255, 255, 150));
    fill.setColorAt(1.0, QColor(255, 255, 255, 40));
    p.setBrush(fill);
    p.setPen(QPen(QColor(255, 255, 255, 235), rim));
    p.drawEllipse(c, r - rim / 2, r - rim / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 245));
    const double g = r * 0.26;
    p.drawEllipse(c + QPointF(-r * 0.38, -r * 0.38), g, g);
}

QPainterPath playTriangle(QPointF a, QPointF b, QPointF c)
{
    QPainterPath t;
    t.moveTo(a);
    t.lineTo(b);
    t.lineTo(c);
    t.closeSubpath();
    return t;
}

// The program's mark: an amethyst tile with a rounded play triangle and
// bubbles rising from its tip ("poko poko").
QImage makeIcon(int px)
{
    QImage img = canvas(px, px);
    QPainter p(&img);
    begin(p);
    const double u = px / 256.0;   // pixels per unit
    p.scale(u, u);
    const int detail = px <= 16 ? 0 : px <= 32 ? 1 : 2;

    // Tile: full bleed on the smallest sizes, a little margin on big ones.
    const double insetPx = px >= 64 ? px / 32.0 : (px >= 32 ? 1.0 : 0.0);
    const double inset = insetPx / u;
    const QRectF tile(inset, inset, 256 - 2 * inset, 256 - 2 * inset);
    const double radius = tile.width() * 0.23;

    if (detail == 2) {
        // soft drop shadow below the tile
        for (int i = 3; i >= 1; --i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 10, 70, 18));
            const double grow = i * 1.6;
            p.drawRoundedRect(tile.adjusted(-grow, -grow + 3, grow, grow + 3),
                              radius + grow, radius + grow);
        }
    }

    QLinearGradient tileFill(tile.topLeft(), tile.bottomRight());
    tileFill.setColorAt(0.0, kLilac);
    tileFill.setColorAt(0.55, kAmethyst);
    tileFill.setColorAt(1.0, kDeep);
    p.setBrush(tileFill);
    if (detail == 0) {
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(tile, radius, radius);
    } else {
        const double w = 1.0 / u;   // one pixel
        p.setPen(QPen(kInk, w));
        p.drawRoundedRect(tile.adjusted(w / 2, w / 2, -w / 2, -w / 2), radius, radius);
    }

    if (detail >= 1) {
        // gloss over the upper part of the tile
        QPainterPath clip;
        clip.addRoundedRect(tile.adjusted(2 / u, 2 / u, -2 / u, -2 / u), radius, radius);
        p.save();
        p.setClipPath(clip);
        QLinearGradient gloss(0, tile.top(), 0, tile.top() + tile.height() * 0.55);
        gloss.setColorAt(0.0, QColor(255, 255, 255, 90));
        gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(gloss);
        p.drawEllipse(QRectF(tile.left() - tile.width() * 0.25, tile.top() - tile.height() * 0.62,
                             tile.width() * 1.5, tile.height() * 1.1));
        p.restore();
    }

    // Play triangle with rounded corners (a round-joined stroke of the same
    // colour around the polygon).
    QPointF a, b, c;
    double join;
    if (detail == 0) {
        a = {72, 60}; b = {72, 200}; c = {188, 130}; join = 40;
    } else {
        a = {78, 72}; b = {78, 192}; c = {180, 132}; join = 34;
    }
    const QPainterPath tri = playTriangle(a, b, c);
    if (detail >= 1) {
        p.setPen(QPen(QColor(40, 8, 80, 80), join, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(QColor(40, 8, 80, 80));
        p.drawPath(tri.translated(0, 7));
    }
    QLinearGradient triFill(0, a.y(), 0, b.y());
    triFill.setColorAt(0.0, QColor(255, 255, 255));
    triFill.setColorAt(1.0, QColor(0xee, 0xe4, 0xfc));
    p.setPen(QPen(QBrush(triFill), join, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(triFill);
    p.drawPath(tri);

    // Bubbles
    if (detail == 0) {
        bubble(p, {206, 56}, 30, px, false);
    } else if (detail == 1) {
        bubble(p, {190, 82}, 22, px, false);
        bubble(p, {212, 42}, 14, px, false);
    } else {
        bubble(p, {184, 86}, 21, px, true);
        bubble(p, {212, 52}, 15, px, true);
        bubble(p, {176, 38}, 9, px, true);
    }
    p.end();
    return img;
}

// ------------------------------------------------------ browser buttons ----

// Fill with a top-to-bottom amethyst gradient and a crisp dark outline.
void markFill(QPainter& p, const QPainterPath& path, double top, double bottom)
{
    QLinearGradient g(0, top, 0, bottom);
    g.setColorAt(0.0, QColor(0xa2, 0x74, 0xe0));
    g.setColorAt(1.0, QColor(0x62, 0x34, 0xa6));
    p.setBrush(g);
    p.setPen(QPen(kInk, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawPath(path);
}

QPainterPath leftArrow()
{
    // 16-unit grid; vertices on half units so that a one-unit outline sits
    // on whole pixels.
    QPainterPath a;
    a.moveTo(1.5, 8.0);
    a.lineTo(7.5, 2.0);
    a.lineTo(7.5, 5.5);
    a.lineTo(14.5, 5.5);
    a.lineTo(14.5, 10.5);
    a.lineTo(7.5, 10.5);
    a.lineTo(7.5, 14.0);
    a.closeSubpath();
    return a;
}

void drawBack(QPainter& p)
{
    markFill(p, leftArrow(), 2, 14);
}

void drawForward(QPainter& p)
{
    p.translate(16, 0);
    p.scale(-1, 1);
    markFill(p, leftArrow(), 2, 14);
}

void drawReload(QPainter& p)
{
    // A clockwise turn with its arrow head at the upper right.
    const QPointF c(8, 8.3);
    const double r = 5.0;
    const double startDeg = -8.0;
    const double spanDeg = -282.0;    // negative: clockwise
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);

    QLinearGradient g(0, 2, 0, 14);
    g.setColorAt(0.0, QColor(0x86, 0x58, 0xd0));
    g.setColorAt(1.0, QColor(0x4c, 0x22, 0x88));

    QPainterPath arc;
    arc.arcMoveTo(box, startDeg);
    arc.arcTo(box, startDeg, spanDeg + 6);   // the head covers the last stretch
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(g), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc);

    const double endDeg = startDeg + spanDeg;
    const double t = endDeg * M_PI / 180.0;
    const QPointF end(c.x() + r * std::cos(t), c.y() - r * std::sin(t));
    const QPointF dir(std::sin(t), std::cos(t));     // clockwise tangent
    const QPointF out(std::cos(t), -std::sin(t));    // away from the centre
    QPainterPath head;
    head.moveTo(end + dir * 2.9);
    head.lineTo(end + out * 3.2 - dir * 1.6);
    head.lineTo(end - out * 3.2 - dir * 1.6);
    head.closeSubpath();
    p.setPen(QPen(QBrush(g), 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(head);
}

void drawStop(QPainter& p)
{
    const QRectF sq(1.5, 1.5, 13, 13);
    QLinearGradient g(0, 1.5, 0, 14.5);
    g.setColorAt(0.0, QColor(0xf0, 0x5a, 0x5a));
    g.setColorAt(1.0, QColor(0xc4, 0x1c, 0x24));
    p.setBrush(g);
    p.setPen(QPen(QColor(0x86, 0x10, 0x18), 1.0));
    p.drawRoundedRect(sq, 2.5, 2.5);
    p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
}

void drawOutside(QPainter& p)
{
    // A page with an arrow leaving it at the upper right: open elsewhere.
    QLinearGradient g(0, 2, 0, 14);
    g.setColorAt(0.0, QColor(0x86, 0x58, 0xd0));
    g.setColorAt(1.0, QColor(0x4c, 0x22, 0x88));
    QPainterPath page;
    page.moveTo(7.0, 3.5);
    page.lineTo(3.5, 3.5);
    page.lineTo(3.5, 12.5);
    page.lineTo(12.5, 12.5);
    page.lineTo(12.5, 9.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QBrush(g), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(page);
    p.drawLine(QPointF(7.5, 8.5), QPointF(12.6, 3.4));
    QPainterPath head;
    head.moveTo(14.0, 2.0);
    head.lineTo(14.0, 7.2);
    head.lineTo(8.8, 2.0);
    head.closeSubpath();
    p.setPen(QPen(QBrush(g), 0.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(g);
    p.drawPath(head);
}

// ----------------------------------------------------------- binoculars ----

void drawBinoculars(QPainter& p)
{
    // 24-unit grid, seen from the front: two barrels joined by a hinge,
    // big lenses below.
    const QColor body(0x4a, 0x33, 0x6b);
    const QColor bodyLight(0x7a, 0x5e, 0xa3);

    auto barrel = [&](double x) {
        // eyepiece
        QLinearGradient eg(x, 0, x + 5, 0);
        eg.setColorAt(0.0, bodyLight);
        eg.setColorAt(1.0, body);
        p.setPen(QPen(kInk, 1.0));
        p.setBrush(eg);
        p.drawRoundedRect(QRectF(x + 2.0, 2.5, 5, 5), 1.2, 1.2);
        // body
        QLinearGradient bg(x, 0, x + 9, 0);
        bg.setColorAt(0.0, bodyLight);
        bg.setColorAt(0.6, body);
        bg.setColorAt(1.0, QColor(0x36, 0x22, 0x52));
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(x, 6.5, 9, 15), 3, 3);
        // lens
        const QPointF lc(x + 4.5, 16.5);
        QRadialGradient lg(lc + QPointF(-1.2, -1.2), 4.2);
        lg.setColorAt(0.0, QColor(0xf1, 0xe8, 0xff));
        lg.setColorAt(0.45, QColor(0xb9, 0x98, 0xee));
        lg.setColorAt(1.0, QColor(0x6d, 0x45, 0xb5));
        p.setPen(QPen(QColor(0x24, 0x12, 0x3d), 1.0));
        p.setBrush(lg);
        p.drawEllipse(lc, 3.3, 3.3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 230));
        p.drawEllipse(lc + QPointF(-1.2, -1.2), 0.9, 0.9);
    };
    // hinge between the barrels
    p.setPen(QPen(kInk, 1.0));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(9.5, 8.5, 5, 5), 1, 1);
    barrel(1.5);
    barrel(13.5);
}

// -------------------------------------------------------- style marks ----

void drawCheck(QPainter& p, const QColor& colour)
{
    // 12-unit grid: a tick for the check box indicator
    p.setPen(QPen(colour, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath t;
    t.moveTo(2.3, 6.4);
    t.lineTo(4.9, 9.0);
    t.lineTo(9.8, 3.2);
    p.drawPath(t);
}

void drawChevronDown(QPainter& p, const QColor& colour)
{
    // 10-unit grid: the drop-down arrow of combo boxes
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath v;
    v.moveTo(1.8, 3.5);
    v.lineTo(5.0, 6.7);
    v.lineTo(8.2, 3.5);
    p.drawPath(v);
}

// ------------------------------------------------------------- banners ----

QFont bannerFont(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("Noto Sans CJK JP"));
    f.setPixelSize(pixelSize);
    f.setWeight(bold ? QFont::Bold : QFont::Medium);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

// Largest font not above `pixelSize` whose rendering of `text` fits `width`.
QFont fitFont(const QString& text, int pixelSize, bool bold, double width)
{
    QFont f = bannerFont(pixelSize, bold);
    while (pixelSize > 9 && QFontMetricsF(f).horizontalAdvance(text) > width)
        f = bannerFont(--pixelSize, bold);
    return f;
}

void drawText(QPainter& p, const QFont& f, const QColor& colour, QPointF baseline,
              const QString& text)
{
    p.setFont(f);
    p.setPen(colour);
    p.drawText(baseline, text);
}

QPainterPath bannerShape(double w, double h)
{
    QPainterPath s;
    s.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 7, 7);
    return s;
}

// Banner for the affiliate video service: deep amethyst, white copy.
QImage makeAdBanner()
{
    const int w = 325, h = 50;
    QImage img = canvas(w, h);
    QPainter p(&img);
    begin(p);
    const QPainterPath shape = bannerShape(w, h);

    QLinearGradient bg(0, 0, w, h);
    bg.setColorAt(0.0, QColor(0x4a, 0x1f, 0x82));
    bg.setColorAt(0.6, QColor(0x6e, 0x36, 0xb4));
    bg.setColorAt(1.0, QColor(0x9a, 0x5c, 0xd8));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawPath(shape);

    p.save();
    p.setClipPath(shape);
    // decorative bubbles on the right
    p.setPen(QPen(QColor(255, 255, 255, 45), 1.5));
    p.setBrush(QColor(255, 255, 255, 18));
    p.drawEllipse(QPointF(262, 10), 17, 17);
    p.drawEllipse(QPointF(242, 44), 9, 9);
    p.drawEllipse(QPointF(282, 40), 6, 6);
    // sheen
    QLinearGradient sheen(0, 0, 0, h * 0.55);
    sheen.setColorAt(0.0, QColor(255, 255, 255, 46));
    sheen.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sheen);
    p.drawRect(QRectF(0, 0, w, h * 0.55));
    p.restore();

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x32, 0x12, 0x5c), 1.0));
    p.drawPath(shape);

    // emblem: a white disc with an amethyst play triangle
    const QPointF ec(27, 25);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2a, 0x0c, 0x4e, 90));
    p.drawEllipse(ec + QPointF(0, 1.5), 16, 16);
    p.setBrush(Qt::white);
    p.drawEllipse(ec, 16, 16);
    QPainterPath tri = playTriangle({ec.x() - 4.5, ec.y() - 7.5}, {ec.x() - 4.5, ec.y() + 7.5},
                                    {ec.x() + 8, ec.y()});
    p.setPen(QPen(kAmethyst, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(kAmethyst);
    p.drawPath(tri);

    // copy
    const QString title = QStringLiteral("おすすめ動画サービスはこちら");
    const QString sub = QStringLiteral("映画・ドラマ・アニメをたっぷり楽しもう");
    const double textX = 52, textRight = 288;
    const QFont tf = fitFont(title, 16, true, textRight - textX);
    const QFont sf = fitFont(sub, 11, false, textRight - textX);
    drawText(p, tf, QColor(0x24, 0x06, 0x44, 120), {textX, 24.0 + 1}, title);
    drawText(p, tf, Qt::white, {textX, 24.0}, title);
    drawText(p, sf, QColor(0xea, 0xdd, 0xff), {textX, 40.0}, sub);

    // call to action: a round button with a chevron
    const QPointF bc(305, 25);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2a, 0x0c, 0x4e, 90));
    p.drawEllipse(bc + QPointF(0, 1), 11, 11);
    p.setBrush(QColor(0xff, 0xd8, 0x4d));
    p.drawEllipse(bc, 11, 11);
    p.setPen(QPen(QColor(0x4a, 0x1f, 0x82), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath chev;
    chev.moveTo(bc + QPointF(-2.5, -5));
    chev.lineTo(bc + QPointF(2.8, 0));
    chev.lineTo(bc + QPointF(-2.5, 5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(chev);
    p.end();
    return img;
}

// Banner for the distributor's landing page: pale lavender, purple copy.
QImage makeLpBanner()
{
    const int w = 325, h = 50;
    QImage img = canvas(w, h);
    QPainter p(&img);
    begin(p);
    const QPainterPath shape = bannerShape(w, h);

    QLinearGradient bg(0, 0, 0, h);
    bg.setColorAt(0.0, QColor(0xff, 0xfe, 0xff));
    bg.setColorAt(1.0, QColor(0xe6, 0xd8, 0xf8));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawPath(shape);

    p.save();
    p.setClipPath(shape);
    // accent band on the left
    QLinearGradient band(0, 0, 0, h);
    band.setColorAt(0.0, QColor(0x8e, 0x5c, 0xd6));
    band.setColorAt(1.0, QColor(0x5a, 0x2c, 0x96));
    p.setBrush(band);
    p.drawRect(QRectF(0, 0, 52, h));
    // soft bubbles on the right
    p.setPen(QPen(QColor(0x9b, 0x72, 0xcf, 60), 1.5));
    p.setBrush(QColor(0x9b, 0x72, 0xcf, 20));
    p.drawEllipse(QPointF(300, 40), 16, 16);
    p.drawEllipse(QPointF(316, 11), 8, 8);
    p.restore();

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x7e, 0x54, 0xba), 1.0));
    p.drawPath(shape);

    // emblem on the band: a little house (the distributor's "home" page)
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath roof;
    roof.moveTo(15, 25);
    roof.lineTo(26, 14.5);
    roof.lineTo(37, 25);
    p.drawPath(roof);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath house;
    house.addRoundedRect(QRectF(18.5, 23, 15, 13), 1.5, 1.5);
    p.drawPath(house);
    p.setBrush(QColor(0x6e, 0x3c, 0xae));
    p.drawRoundedRect(QRectF(23.5, 28, 5, 8), 1, 1);

    // copy: the title followed by a drawn triangle
    const QString title = QStringLiteral("配布者のページはこちら");
    const QString sub = QStringLiteral("最新情報やおすすめ動画をチェック");
    const double textX = 62, textRight = 312;
    const QFont tf = fitFont(title, 16, true, textRight - textX - 16);
    const QFont sf = fitFont(sub, 11, false, textRight - textX);
    drawText(p, tf, QColor(0x4a, 0x20, 0x80), {textX, 24.0}, title);
    drawText(p, sf, QColor(0x6a, 0x55, 0x86), {textX, 40.0}, sub);

    const double tx = textX + QFontMetricsF(tf).horizontalAdvance(title) + 7;
    QPainterPath tri = playTriangle({tx, 12.5}, {tx, 22.5}, {tx + 8.5, 17.5});
    p.setPen(QPen(QColor(0x7b, 0x4a, 0xc0), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0x7b, 0x4a, 0xc0));
    p.drawPath(tri);
    p.end();
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: make-artwork OUTPUT-FOLDER\n");
        return 2;
    }
    gOutDir = args.at(1);
    if (!QDir().mkpath(gOutDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(gOutDir));
        return 1;
    }
    if (!QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK JP"))) {
        std::fprintf(stderr, "the font \"Noto Sans CJK JP\" is not installed\n");
        return 1;
    }

    for (int px : {16, 24, 32, 48, 64, 128, 256})
        save(makeIcon(px), QStringLiteral("icon-%1.png").arg(px));

    saveBoth(QStringLiteral("back"), 16, 16, drawBack);
    saveBoth(QStringLiteral("forward"), 16, 16, drawForward);
    saveBoth(QStringLiteral("reload"), 16, 16, drawReload);
    saveBoth(QStringLiteral("stop"), 16, 16, drawStop);
    saveBoth(QStringLiteral("outside"), 16, 16, drawOutside);
    saveBoth(QStringLiteral("binoculars"), 24, 24, drawBinoculars);

    saveBoth(QStringLiteral("check"), 12, 12, [](QPainter& p) { drawCheck(p, Qt::white); });
    saveBoth(QStringLiteral("arrow-down"), 10, 10,
             [](QPainter& p) { drawChevronDown(p, kDeep); });
    saveBoth(QStringLiteral("arrow-down-disabled"), 10, 10,
             [](QPainter& p) { drawChevronDown(p, kGreyMark); });

    save(makeAdBanner(), QStringLiteral("banner-ad.png"));
    save(makeLpBanner(), QStringLiteral("banner-lp.png"));

    return gFailures == 0 ? 0 : 1;
}
