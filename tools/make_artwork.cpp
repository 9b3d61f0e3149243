// Draws the window icon (resource 130) and the picture of the main window (resource 131)
// into src/resources/. Run once after changing the drawing:
//
//   cmake --build build/default --target pellox-artwork
//   QT_QPA_PLATFORM=offscreen build/default/src/ui/pellox-artwork src/resources
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdio>

namespace {

// Paints a programmer box and a microcontroller with vector shapes and saves the results as PNG
// files in the directory given on the command line. DrawBox and DrawChip scale their shapes from
// the rectangle they get, so the same box serves icons from 16 to 256 pixels and the banner. Icon
// and Banner each create an image, paint on it and return it, and main saves them. The painter's
// pen and brush carry over from one drawing step to the next, so the order of the steps matters.
const QColor kBoxBlue(0x1f, 0x5f, 0xa8);
const QColor kBoxDark(0x12, 0x3a, 0x6b);
const QColor kLedGreen(0x3c, 0xe0, 0x5a);
const QColor kChip(0x2b, 0x2b, 0x30);
const QColor kPin(0xc9, 0xa2, 0x4a);

// A microcontroller package with pins on four sides.
void DrawChip(QPainter& p, const QRectF& body, int pinsPerSide) {
    const qreal pinLength = body.width() * 0.12;
    // Dividing by one more than the count leaves a full pitch at both ends. A 40 wide body with 5
    // pins has pins centred every 6.67, each 3 wide. The vertical positions also come from the
    // width, so the body is expected to be square.
    const qreal pitch = body.width() / (pinsPerSide + 1);
    const qreal pinWidth = pitch * 0.45;
    p.setPen(Qt::NoPen);
    p.setBrush(kPin);
    for (int i = 1; i <= pinsPerSide; ++i) {
        const qreal x = body.left() + i * pitch - pinWidth / 2;
        const qreal y = body.top() + i * pitch - pinWidth / 2;
        p.drawRect(QRectF(x, body.top() - pinLength, pinWidth, pinLength));
        p.drawRect(QRectF(x, body.bottom(), pinWidth, pinLength));
        p.drawRect(QRectF(body.left() - pinLength, y, pinLength, pinWidth));
        p.drawRect(QRectF(body.right(), y, pinLength, pinWidth));
    }
    // The body goes on after the pins and covers their inner ends where its edge overlaps them.
    p.setBrush(kChip);
    p.drawRoundedRect(body, body.width() * 0.06, body.width() * 0.06);
    p.setBrush(QColor(0x55, 0x55, 0x5c));
    const qreal dot = body.width() * 0.12;
    p.drawEllipse(QRectF(body.left() + dot * 0.6, body.top() + dot * 0.6, dot, dot));
}

// The programmer box: a blue case with a status light and a lightning mark.
void DrawBox(QPainter& p, const QRectF& r) {
    // Gradient points are in the painter's coordinates, not relative to the shape, so they are
    // taken from the rectangle.
    QLinearGradient shade(r.topLeft(), r.bottomLeft());
    shade.setColorAt(0, kBoxBlue.lighter(125));
    shade.setColorAt(1, kBoxDark);
    p.setPen(QPen(kBoxDark.darker(130), r.width() * 0.02));
    p.setBrush(shade);
    p.drawRoundedRect(r, r.width() * 0.14, r.width() * 0.14);

    const qreal led = r.width() * 0.12;
    QRadialGradient glow(QPointF(r.right() - led * 1.6, r.top() + led * 1.6), led);
    glow.setColorAt(0, kLedGreen.lighter(150));
    glow.setColorAt(1, kLedGreen.darker(120));
    // Drops the outline pen, which would otherwise also edge the light and the bolt below.
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    // The disc's radius is 0.6 of the gradient's, so its rim stops short of the darkest green.
    p.drawEllipse(QPointF(r.right() - led * 1.6, r.top() + led * 1.6), led * 0.6, led * 0.6);

    QPainterPath bolt;
    const qreal w = r.width(), h = r.height();
    const QPointF o = r.topLeft();
    // Corners are fractions of the box, so the bolt keeps its place at any size.
    bolt.moveTo(o + QPointF(w * 0.55, h * 0.18));
    bolt.lineTo(o + QPointF(w * 0.30, h * 0.55));
    bolt.lineTo(o + QPointF(w * 0.48, h * 0.55));
    bolt.lineTo(o + QPointF(w * 0.40, h * 0.84));
    bolt.lineTo(o + QPointF(w * 0.70, h * 0.44));
    bolt.lineTo(o + QPointF(w * 0.52, h * 0.44));
    bolt.closeSubpath();
    p.setBrush(QColor(0xff, 0xd2, 0x3f));
    p.drawPath(bolt);
}

QImage Icon(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, and the margin around the box has to be
    // transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawBox(p, QRectF(size * 0.06, size * 0.06, size * 0.88, size * 0.88));
    return image;
}

QImage Banner() {
    const int w = 362, h = 105;
    QImage image(w, h, QImage::Format_RGB888);  // 24-bit colour
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0, QColor(0x0d, 0x22, 0x45));
    sky.setColorAt(1, QColor(0x1c, 0x4f, 0x8c));
    // Covers the whole image, which also replaces its uninitialised pixels.
    p.fillRect(image.rect(), sky);

    // A faint trace pattern, as on a circuit board.
    p.setPen(QPen(QColor(255, 255, 255, 28), 1.5));
    // The lines end at x 290, 302 or 314 in turn, then slope 10 down. The last, at y 96, runs off
    // the bottom edge. No brush is set yet, so the circles stay hollow.
    for (int i = 0; i < 7; ++i) {
        const qreal y = 12 + i * 14;
        p.drawLine(QPointF(210, y), QPointF(290 + (i % 3) * 12, y));
        p.drawLine(QPointF(290 + (i % 3) * 12, y), QPointF(310 + (i % 3) * 12, y + 10));
        p.drawEllipse(QPointF(210, y), 2.5, 2.5);
    }

    DrawBox(p, QRectF(14, 12, 70, 70));
    // The cable from the box to the target.
    p.setPen(QPen(QColor(0xe8, 0xe8, 0xe8), 3, Qt::SolidLine, Qt::RoundCap));
    // DrawBox leaves the bolt's yellow brush set, and drawPath would fill the open curve with it.
    p.setBrush(Qt::NoBrush);
    QPainterPath cable;
    // Starts at the middle of the box's bottom edge (14 + 35, 12 + 70) and ends under the chip's
    // centre, at the tips of its lower pins (70 + 4.8). The chip is drawn afterwards, over the
    // cable's end.
    cable.moveTo(49, 82);
    cable.cubicTo(QPointF(55, 112), QPointF(310, 112), QPointF(326, 75));
    p.drawPath(cable);
    DrawChip(p, QRectF(306, 30, 40, 40), 5);

    QFont title("Liberation Sans");
    // Sizes in pixels keep the text in proportion to the fixed 362 by 105 picture whatever the
    // screen's resolution.
    title.setPixelSize(40);
    title.setWeight(QFont::Black);
    title.setItalic(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(98, 4, 200, 48), Qt::AlignLeft | Qt::AlignVCenter, "Pellox");

    QFont line("Liberation Sans");
    line.setPixelSize(13);
    p.setFont(line);
    p.setPen(QColor(0xcf, 0xe0, 0xf5));
    p.drawText(QRectF(100, 50, 200, 18), Qt::AlignLeft | Qt::AlignVCenter, "USB flash programmer");
    p.setPen(QColor(0x9c, 0xc3, 0xee));
    p.drawText(QRectF(100, 68, 200, 18), Qt::AlignLeft | Qt::AlignVCenter,
               "RL78  \u00b7  RX  \u00b7  RA");
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // Must exist before any text is drawn. It also removes Qt's own options from argc, so the
    // count is checked after it.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellox-artwork DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    bool ok = Icon(256).save(dir + "/icon_130.png");
    // The save stands left of && so that it still runs after an earlier failure, while ok stays
    // false once any save has failed.
    ok = Icon(32).save(dir + "/icon_130_32.png") && ok;
    ok = Icon(16).save(dir + "/icon_130_16.png") && ok;
    // The other sizes of the desktop's icon theme, drawn at their own size.
    for (int size : {48, 64, 128}) {
        ok = Icon(size).save(dir + "/icon_130_" + QString::number(size) + ".png") && ok;
    }
    ok = Banner().save(dir + "/bitmap_131.png") && ok;
    if (!ok) std::fprintf(stderr, "pellox-artwork: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
