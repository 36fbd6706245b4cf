// Draws the panel's built-in pictures and its program icon.
//
//   vespin-artwork <resources folder>
//
// writes <folder>/pictures/<number>.png, <folder>/vespin.png (the icon the panel
// carries, 128 pixels) and <folder>/icons/<N>x<N>/vespin.png (the icon installed
// for the desktop at each size). The pictures are committed; run this again only
// to change the artwork.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <cmath>
#include <functional>

namespace {

// The canvas is premultiplied ARGB and is filled transparent, since a new QImage holds no defined
// pixels. Anything left unpainted stays see-through in the PNG.
QImage newCanvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Turns on both antialiasing hints for the smooth pictures. The shutter drawing switches
// antialiasing off again on its own painter.
void smooth(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

// A glossy round or square button face.
void drawButtonFace(QPainter& painter, const QRectF& box, const QColor& base, bool round) {
    // The face shades vertically: half again lighter at the top, the base colour in the middle,
    // darker at the bottom. Its outline is 4 pixels wide in a colour twice as dark.
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0.0, base.lighter(150));
    fill.setColorAt(0.5, base);
    fill.setColorAt(1.0, base.darker(150));
    painter.setPen(QPen(base.darker(200), 4));
    painter.setBrush(fill);
    if (round) {
        painter.drawEllipse(box);
    } else {
        painter.drawRoundedRect(box, 18, 18);
    }
    // Highlight on the upper half.
    QRectF shine = box.adjusted(box.width() * 0.18, box.height() * 0.06, -box.width() * 0.18,
                                -box.height() * 0.55);
    // The shine box is inset 18% on each side, starts 6% from the top and loses the bottom 55%. On
    // the 116-pixel button that is about 74 by 45 pixels, fading from translucent white to
    // nothing.
    QLinearGradient gloss(shine.topLeft(), shine.bottomLeft());
    gloss.setColorAt(0.0, QColor(255, 255, 255, 150));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gloss);
    if (round) {
        painter.drawEllipse(shine);
    } else {
        painter.drawRoundedRect(shine, 10, 10);
    }
}

// Draws a green round button with a white triangle pointing left, its tip at (38,64). The wide
// round-joined pen softens the triangle's corners.
QImage previousChild() {
    QImage image = newCanvas(128, 128);
    QPainter painter(&image);
    smooth(painter);
    drawButtonFace(painter, QRectF(6, 6, 116, 116), QColor(40, 160, 60), true);
    QPolygonF triangle;
    triangle << QPointF(38, 64) << QPointF(82, 36) << QPointF(82, 92);
    painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPolygon(triangle);
    return image;
}

QImage previousRoot() {
    QImage image = newCanvas(128, 128);
    QPainter painter(&image);
    smooth(painter);
    drawButtonFace(painter, QRectF(6, 6, 116, 116), QColor(200, 30, 30), false);
    QPen pen(Qt::white, 11, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Power symbol: an open ring and a bar through its gap.
    painter.drawArc(QRectF(34, 36, 60, 60), 60 * 16, -300 * 16);
    painter.drawLine(QPointF(64, 26), QPointF(64, 64));
    return image;
}

// A light bulb; lit adds a yellow glass and rays.
QImage lamp(bool lit) {
    QImage image = newCanvas(96, 96);
    QPainter painter(&image);
    smooth(painter);
    if (lit) {
        painter.setPen(QPen(QColor(255, 200, 0), 4, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 7; ++i) {
            // i from 0 to 6 gives angles from π to 2π in sixths. Since y grows downward, their
            // sines are zero or negative, so the seven rays fan over the upper half. They run from
            // radius 33 to 44 around (48,36), starting 9 pixels outside the glass of radius 24.
            const double angle = M_PI * (1.0 + i / 6.0);
            const QPointF c(48, 36);
            painter.drawLine(c + QPointF(std::cos(angle) * 33, std::sin(angle) * 33),
                             c + QPointF(std::cos(angle) * 44, std::sin(angle) * 44));
        }
    }
    QPainterPath glass;
    glass.addEllipse(QRectF(24, 12, 48, 48));
    QPainterPath neck;
    neck.moveTo(34, 52);
    neck.lineTo(62, 52);
    neck.lineTo(58, 68);
    neck.lineTo(38, 68);
    neck.closeSubpath();
    // The bulb and its neck are joined into one path, so the outline goes once around both with no
    // line where they meet.
    glass = glass.united(neck);
    // The gradient centre sits up and left of the glass centre (48,36), which puts the brightest
    // spot there.
    QRadialGradient fill(QPointF(42, 30), 36);
    if (lit) {
        fill.setColorAt(0.0, QColor(255, 255, 210));
        fill.setColorAt(0.5, QColor(255, 235, 60));
        fill.setColorAt(1.0, QColor(240, 190, 0));
        painter.setPen(QPen(QColor(200, 150, 0), 2));
    } else {
        fill.setColorAt(0.0, QColor(245, 245, 245));
        fill.setColorAt(1.0, QColor(175, 180, 185));
        painter.setPen(QPen(QColor(110, 110, 115), 2));
    }
    painter.setBrush(fill);
    painter.drawPath(glass);
    // Filament.
    painter.setPen(QPen(lit ? QColor(230, 110, 0) : QColor(120, 120, 120), 2));
    painter.setBrush(Qt::NoBrush);
    QPainterPath filament;
    filament.moveTo(40, 52);
    filament.lineTo(44, 38);
    filament.lineTo(48, 44);
    filament.lineTo(52, 38);
    filament.lineTo(56, 52);
    painter.drawPath(filament);
    // Screw base.
    painter.setPen(QPen(QColor(70, 70, 75), 1));
    // Draws three metal bands 6 pixels tall at y 68, 74 and 80, each light in the middle and dark
    // toward x 38 and 58. The dark contact at y 86 closes the base.
    for (int i = 0; i < 3; ++i) {
        QLinearGradient metal(QPointF(38, 0), QPointF(58, 0));
        metal.setColorAt(0.0, QColor(120, 120, 125));
        metal.setColorAt(0.5, QColor(215, 215, 220));
        metal.setColorAt(1.0, QColor(110, 110, 115));
        painter.setBrush(metal);
        painter.drawRoundedRect(QRectF(37, 68 + i * 6, 22, 6), 2, 2);
    }
    painter.setBrush(QColor(50, 50, 55));
    painter.drawRoundedRect(QRectF(43, 86, 10, 5), 2, 2);
    return image;
}

// A roller shutter in its box; slats cover the window down to slatsBottom.
void drawShutter(QPainter& painter, int slatsBottom) {
    // Antialiasing is off so the shutter's one- and two-pixel stripes keep hard edges at 35
    // pixels.
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Window opening (sky) and frame.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(170, 215, 245));
    // With no pen, the sky fills x 3 to 31 and y 6 to 32, exactly the space between the rails, the
    // box and the sill.
    painter.drawRect(3, 6, 29, 27);
    painter.setBrush(QColor(90, 90, 95));
    painter.drawRect(1, 0, 33, 6);   // box
    painter.drawRect(1, 6, 2, 28);   // left rail
    painter.drawRect(32, 6, 2, 28);  // right rail
    painter.drawRect(1, 33, 33, 2);  // sill
    // Slats.
    for (int y = 6; y + 3 <= slatsBottom; y += 3) {
        painter.setBrush(QColor(200, 200, 205));
        painter.drawRect(3, y, 29, 2);
        painter.setBrush(QColor(140, 140, 148));
        painter.drawRect(3, y + 2, 29, 1);
    }
}

void drawArrow(QPainter& painter, bool down) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Both arrows share a shaft from x 14 to 21 and a head from x 9 to 26, centred on 17.5. The
    // down arrow has its tip at y 31; the up arrow mirrors it with the tip at y 13.
    QPolygonF arrow;
    if (down) {
        arrow << QPointF(14, 13) << QPointF(21, 13) << QPointF(21, 21) << QPointF(26, 21)
              << QPointF(17.5, 31) << QPointF(9, 21) << QPointF(14, 21);
    } else {
        arrow << QPointF(14, 31) << QPointF(21, 31) << QPointF(21, 23) << QPointF(26, 23)
              << QPointF(17.5, 13) << QPointF(9, 23) << QPointF(14, 23);
    }
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(QColor(20, 110, 220));
    painter.drawPolygon(arrow);
}

QImage shutterClosed() {
    QImage image = newCanvas(35, 35);
    QPainter painter(&image);
    drawShutter(painter, 33);
    return image;
}

QImage shutterMoving(bool down) {
    QImage image = newCanvas(35, 35);
    QPainter painter(&image);
    // The moving shutter is half closed at 18, with the direction arrow drawn over it.
    drawShutter(painter, 18);
    drawArrow(painter, down);
    return image;
}

QImage gate() {
    QImage image = newCanvas(128, 128);
    QPainter painter(&image);
    smooth(painter);
    // Ground.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(150, 150, 150));
    painter.drawRect(QRectF(0, 112, 128, 8));
    // Bars of the two leaves.
    painter.setPen(QPen(QColor(60, 60, 60), 4, Qt::SolidLine, Qt::FlatCap));
    // Bars stand every 9 pixels from x 27 to 99, nine in all. Their tops rise by a quarter pixel
    // per pixel toward x 64, from 49.25 at the outer bars to 40.25 at x 63, so the leaves form a
    // shallow arch.
    for (int x = 27; x <= 101; x += 9) {
        const double top = 40 + std::abs(64 - x) * 0.25;
        painter.drawLine(QPointF(x, top), QPointF(x, 108));
    }
    painter.setPen(QPen(QColor(60, 60, 60), 5));
    painter.drawLine(QPointF(22, 56), QPointF(106, 56));
    painter.drawLine(QPointF(22, 100), QPointF(106, 100));
    painter.setPen(QPen(QColor(60, 60, 60), 2));
    painter.drawLine(QPointF(64, 40), QPointF(64, 110));
    // Blue posts with caps.
    painter.setPen(QPen(QColor(10, 50, 120), 2));
    // Posts stand at x 6 and 106, 16 pixels wide, each with its own horizontal gradient. Each has
    // a cap 22 pixels wide that overhangs 3 pixels on each side.
    for (double x : {6.0, 106.0}) {
        QLinearGradient blue(QPointF(x, 0), QPointF(x + 16, 0));
        blue.setColorAt(0.0, QColor(40, 110, 220));
        blue.setColorAt(0.5, QColor(90, 160, 255));
        blue.setColorAt(1.0, QColor(25, 80, 180));
        painter.setBrush(blue);
        painter.drawRect(QRectF(x, 30, 16, 84));
        painter.drawRect(QRectF(x - 3, 22, 22, 9));
    }
    return image;
}

// A small radiator standing for a heating appliance.
QImage mode() {
    QImage image = newCanvas(35, 27);
    QPainter painter(&image);
    smooth(painter);
    painter.setPen(QPen(QColor(95, 95, 100), 1));
    painter.setBrush(QColor(175, 175, 180));
    for (int i = 0; i < 6; ++i) {
        // Six fins 4 pixels wide at a 4.8-pixel pitch, the last ending at 31.5. The half-pixel
        // coordinates put the 1-pixel outline on whole pixels.
        painter.drawRoundedRect(QRectF(3.5 + i * 4.8, 3.5, 4, 19), 2, 2);
    }
    painter.setBrush(QColor(130, 130, 135));
    painter.drawRect(QRectF(2.5, 7.5, 30, 2));
    painter.drawRect(QRectF(2.5, 17.5, 30, 2));
    painter.drawRect(QRectF(5.5, 22.5, 2, 3));
    painter.drawRect(QRectF(27.5, 22.5, 2, 3));
    return image;
}

QImage directionPad() {
    QImage image = newCanvas(93, 93);
    QPainter painter(&image);
    smooth(painter);
    QRadialGradient fill(QPointF(40, 36), 52);
    fill.setColorAt(0.0, QColor(110, 110, 115, 220));
    fill.setColorAt(1.0, QColor(40, 40, 45, 220));
    painter.setPen(QPen(QColor(230, 230, 230), 3));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(2.5, 2.5, 88, 88));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(230, 230, 230));
    painter.drawEllipse(QRectF(38.5, 38.5, 16, 16));
    painter.setBrush(Qt::white);
    const QPointF centre(46.5, 46.5);
    // One arrow is defined pointing up, its tip 40 pixels above the centre, and is rotated a
    // quarter turn per pass. save and restore stop the rotations from adding up.
    for (int quarter = 0; quarter < 4; ++quarter) {
        painter.save();
        painter.translate(centre);
        painter.rotate(90.0 * quarter);
        QPolygonF arrow;
        arrow << QPointF(0, -40) << QPointF(-12, -25) << QPointF(12, -25);
        painter.drawPolygon(arrow);
        painter.restore();
    }
    return image;
}

QImage sleepScreen() {
    // The sleep screen is an opaque 1024 by 768 image on white, unlike the transparent pictures.
    QImage image(1024, 768, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    smooth(painter);
    // In a corner: the panel writes its own two lines across the middle.
    const QRectF badge(760, 668, 240, 72);
    painter.setPen(QPen(QColor(90, 160, 220), 2));
    painter.setBrush(QColor(200, 228, 250));
    painter.drawRoundedRect(badge, 16, 16);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(22);
    painter.setFont(font);
    painter.setPen(QColor(40, 90, 150));
    painter.drawText(badge, Qt::AlignCenter, QStringLiteral("Veille en cours..."));
    return image;
}

// The program icon: a wall panel showing a lit bulb and a house roof, drawn on a
// 128-pixel grid and scaled to size.
constexpr int kIconGrid = 128;
constexpr int kDesktopIconSizes[] = {48, 64, 128, 256};

QImage programIcon(int size = kIconGrid) {
    QImage image = newCanvas(size, size);
    QPainter painter(&image);
    smooth(painter);
    // Scaling lets the drawing below keep its 128-grid coordinates at any size. At 48 pixels the
    // factor is 0.375.
    painter.scale(double(size) / kIconGrid, double(size) / kIconGrid);
    QLinearGradient frame(QPointF(0, 8), QPointF(0, 120));
    frame.setColorAt(0.0, QColor(70, 75, 85));
    frame.setColorAt(1.0, QColor(30, 32, 38));
    painter.setPen(Qt::NoPen);
    painter.setBrush(frame);
    painter.drawRoundedRect(QRectF(6, 14, 116, 100), 14, 14);
    QLinearGradient screen(QPointF(0, 22), QPointF(0, 106));
    screen.setColorAt(0.0, QColor(80, 160, 240));
    screen.setColorAt(1.0, QColor(20, 80, 170));
    painter.setBrush(screen);
    painter.drawRoundedRect(QRectF(14, 22, 100, 84), 8, 8);
    // Roof and house.
    painter.setBrush(Qt::white);
    QPolygonF roof;
    roof << QPointF(26, 66) << QPointF(52, 40) << QPointF(78, 66);
    painter.drawPolygon(roof);
    painter.drawRect(QRectF(33, 64, 38, 30));
    painter.setBrush(QColor(20, 80, 170));
    painter.drawRect(QRectF(47, 76, 10, 18));
    // Lit bulb.
    painter.setBrush(QColor(255, 220, 40));
    painter.drawEllipse(QRectF(80, 38, 24, 24));
    painter.setBrush(QColor(220, 220, 225));
    painter.drawRect(QRectF(86, 60, 12, 8));
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform is set before QGuiApplication starts, so the tool runs with no
    // display. The application object is still needed for fonts and text drawing.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: vespin-artwork <resources folder>\n";
        return 2;
    }
    const QDir resources(QString::fromLocal8Bit(argv[1]));
    // mkpath creates pictures and any missing parents, and succeeds when the folder already
    // exists.
    if (!resources.mkpath(QStringLiteral("pictures"))) {
        err << "cannot create " << resources.filePath(QStringLiteral("pictures")) << "\n";
        return 1;
    }
    // Each number names its PNG file. std::function lets plain functions and lambdas that bind an
    // argument share one table.
    const std::pair<int, std::function<QImage()>> pictures[] = {
        {314, previousChild},
        {315, previousRoot},
        {316, [] { return lamp(false); }},
        {317, [] { return lamp(true); }},
        {319, shutterClosed},
        {321, [] { return shutterMoving(true); }},
        {322, [] { return shutterMoving(false); }},
        {324, gate},
        {325, mode},
        {326, directionPad},
        {327, sleepScreen},
    };
    for (const auto& [number, draw] : pictures) {
        const QString path = resources.filePath(QStringLiteral("pictures/%1.png").arg(number));
        // Each picture is drawn just before it is saved. The first failure stops with status 1 and
        // leaves the files already written in place.
        if (!draw().save(path, "PNG")) {
            err << "cannot write " << path << "\n";
            return 1;
        }
    }
    const QString iconPath = resources.filePath(QStringLiteral("vespin.png"));
    if (!programIcon().save(iconPath, "PNG")) {
        err << "cannot write " << iconPath << "\n";
        return 1;
    }
    for (int size : kDesktopIconSizes) {
        const QString folder = QStringLiteral("icons/%1x%1").arg(size);
        const QString path = resources.filePath(folder + QStringLiteral("/vespin.png"));
        // Short-circuiting means the icon is not drawn when its folder cannot be made. Both
        // failures report the same path.
        if (!resources.mkpath(folder) || !programIcon(size).save(path, "PNG")) {
            err << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
