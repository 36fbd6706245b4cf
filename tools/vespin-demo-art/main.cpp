// Draws the background pictures of the demo configuration.
//
//   vespin-demo-art <demo folder>
//
// writes <folder>/pictures/{maison,salon,cuisine,exterieur,meteo}.png. The pictures
// are committed; run this again only to change them. The places drawn here (room
// cards, lamp spots, windows, the gate) match the object rectangles of the demo's
// Trans.Cfg on a 1024x768 screen. Gradients run vertically only, so that every row
// is one colour and the files stay small.

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>
#include <functional>

namespace {

// The demo's screen size; object rectangles of the demo configuration are given in this 1024x768
// space, and every plan's content starts below kHeaderHeight.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kHeaderHeight = 96;

const QColor kInk(44, 62, 80);
const QColor kWall(60, 72, 88);
const QColor kWindowBlue(120, 180, 230);
const QColor kLabel(90, 100, 115);

// Sizes are in pixels, not points, so text keeps its size on the 1024x768 picture whatever the
// screen resolution; the SansSerif hint lets Qt pick another sans-serif family when the named one
// is not installed.
QFont panelFont(int pixels, bool bold) {
    QFont font(QStringLiteral("Comic Sans MS"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void smooth(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

// Every full-screen picture starts here: no alpha channel, white where nothing else is drawn.
QImage newScreen() {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The gradient line runs from the top-left to the bottom-left corner, so colour changes only with
// y and each row is a single colour.
void fillVertical(QPainter& painter, const QRectF& box, const QColor& top, const QColor& bottom) {
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0.0, top);
    fill.setColorAt(1.0, bottom);
    painter.fillRect(box, fill);
}

// The dark band at the top of every plan: the back button sits at its left, the
// clock at its right, the plan's name in between.
void drawHeader(QPainter& painter, const QString& title) {
    fillVertical(painter, QRectF(0, 0, kWidth, kHeaderHeight), QColor(33, 58, 92),
                 QColor(24, 42, 68));
    // A 4 px orange rule along the bottom of the band; the title rectangle below stops above it.
    painter.fillRect(QRectF(0, kHeaderHeight - 4, kWidth, 4), QColor(241, 170, 60));
    painter.setPen(Qt::white);
    painter.setFont(panelFont(40, true));
    // The title starts at x 112, leaving the left of the band for the back button, and is centred
    // vertically in the 92 px above the rule.
    painter.drawText(QRectF(112, 0, 500, kHeaderHeight - 4), Qt::AlignLeft | Qt::AlignVCenter,
                     title);
}

// Draws, in order, a shadow, the white card, a coloured title band, the title, the icon and a
// touch hint, each later layer over the earlier ones.
void drawCard(QPainter& painter, const QRectF& box, const QColor& accent, const QString& title,
              const std::function<void(QPainter&, const QRectF&)>& drawIcon) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 28));
    // The translucent shadow is the card moved 5 px down and drawn first, so only a strip below
    // the white card shows.
    painter.drawRoundedRect(box.translated(0, 5), 18, 18);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 18, 18);

    QPainterPath band;
    band.addRoundedRect(box, 18, 18);
    QPainterPath top;
    // adjusted(0, 0, 0, -(h - 64)) leaves the top 64 px of the card: for a 360 px card the bottom
    // moves up 296 px.
    top.addRect(box.adjusted(0, 0, 0, -(box.height() - 64)));
    painter.setBrush(accent);
    // Intersecting the rounded card with the top rectangle gives a band with rounded top corners
    // and a straight lower edge.
    painter.drawPath(band.intersected(top));

    painter.setPen(Qt::white);
    painter.setFont(panelFont(30, true));
    painter.drawText(box.adjusted(0, 0, 0, -(box.height() - 64)), Qt::AlignCenter, title);

    // The icon area is inset 40 px at the sides, 92 px at the top and 70 px at the bottom: a
    // 304x360 card gives a 224x198 box; the icon functions use only its centre.
    const QRectF iconBox = box.adjusted(40, 92, -40, -70);
    drawIcon(painter, iconBox);

    painter.setPen(kLabel);
    painter.setFont(panelFont(18, false));
    // Keeps the strip from 56 px above the bottom to 12 px above it: on a card at y 124 with
    // height 360 that is y 428 to 472.
    painter.drawText(box.adjusted(0, box.height() - 56, 0, -12), Qt::AlignCenter,
                     QStringLiteral("Toucher pour entrer"));
}

// All parts are fixed offsets from the box centre, not scaled to the box: the sofa spans 220 px
// across and from 50 above to 80 below the centre.
void drawSofaIcon(QPainter& painter, const QRectF& box) {
    painter.setPen(QPen(kInk, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(214, 234, 248));
    const QPointF c = box.center();
    painter.drawRoundedRect(QRectF(c.x() - 90, c.y() - 50, 180, 70), 16, 16);
    painter.drawRoundedRect(QRectF(c.x() - 110, c.y() - 10, 40, 70), 14, 14);
    painter.drawRoundedRect(QRectF(c.x() + 70, c.y() - 10, 40, 70), 14, 14);
    painter.drawRoundedRect(QRectF(c.x() - 70, c.y() + 10, 140, 50), 10, 10);
    painter.drawLine(QPointF(c.x() - 95, c.y() + 60), QPointF(c.x() - 95, c.y() + 80));
    painter.drawLine(QPointF(c.x() + 95, c.y() + 60), QPointF(c.x() + 95, c.y() + 80));
}

void drawPotIcon(QPainter& painter, const QRectF& box) {
    painter.setPen(QPen(kInk, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(253, 235, 208));
    const QPointF c = box.center();
    painter.drawRoundedRect(QRectF(c.x() - 80, c.y() - 25, 160, 95), 18, 18);
    painter.drawLine(QPointF(c.x() - 100, c.y() - 25), QPointF(c.x() + 100, c.y() - 25));
    painter.drawLine(QPointF(c.x() - 80, c.y() + 5), QPointF(c.x() - 115, c.y() + 5));
    painter.drawLine(QPointF(c.x() + 80, c.y() + 5), QPointF(c.x() + 115, c.y() + 5));
    painter.setBrush(Qt::NoBrush);
    // Three steam curls, 35 px apart, each an S-shaped curve rising from 45 to 90 px above the
    // centre.
    for (int i = -1; i <= 1; ++i) {
        QPainterPath steam;
        const double x = c.x() + i * 35;
        steam.moveTo(x, c.y() - 45);
        steam.cubicTo(x - 15, c.y() - 60, x + 15, c.y() - 75, x, c.y() - 90);
        painter.drawPath(steam);
    }
}

void drawTreeIcon(QPainter& painter, const QRectF& box) {
    painter.setPen(QPen(kInk, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = box.center();
    painter.setBrush(QColor(160, 110, 70));
    painter.drawRect(QRectF(c.x() - 12, c.y() + 10, 24, 70));
    painter.setBrush(QColor(200, 235, 200));
    painter.drawEllipse(QPointF(c.x(), c.y() - 25), 75, 62);
    painter.drawLine(QPointF(c.x() - 120, c.y() + 80), QPointF(c.x() + 120, c.y() + 80));
}

// The walls of a room seen from above, with gaps where the windows are.
void drawRoomWalls(QPainter& painter, const QRectF& room, const QList<QLineF>& windows) {
    // The floor is filled first with no pen, then the outline drawn over it; the 14 px pen
    // straddles the room edge, so walls reach 7 px inside and outside it.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 246, 238));
    painter.drawRect(room);
    painter.setPen(QPen(kWall, 14, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(room);
    // A 16 px floor-coloured line first covers the 14 px wall along the window, then a 6 px blue
    // line marks the glass; flat caps stop both exactly at the window's endpoints.
    for (const QLineF& window : windows) {
        painter.setPen(QPen(QColor(250, 246, 238), 16, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(window);
        painter.setPen(QPen(kWindowBlue, 6, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(window);
    }
}

// A small caption under an object's place.
void drawCaption(QPainter& painter, const QRectF& objectBox, const QString& text) {
    painter.setPen(kLabel);
    painter.setFont(panelFont(17, true));
    // The caption rectangle is 60 px wider than the object on each side and starts 2 px under it,
    // so a label longer than a small object still fits centred.
    painter.drawText(
        QRectF(objectBox.left() - 60, objectBox.bottom() + 2, objectBox.width() + 120, 26),
        Qt::AlignHCenter | Qt::AlignTop, text);
}

// A soft halo on the floor where a ceiling light hangs.
void drawLightSpot(QPainter& painter, const QRectF& objectBox) {
    painter.setPen(QPen(QColor(241, 170, 60, 140), 3, Qt::DashLine));
    painter.setBrush(QColor(255, 236, 179, 120));
    // Radii are 0.72 of the width and height, so a 96x96 place gets a halo of radius about 69 px,
    // reaching past its box on every side.
    painter.drawEllipse(objectBox.center(), objectBox.width() * 0.72, objectBox.height() * 0.72);
}

void drawPanelBox(QPainter& painter, const QRectF& box, const QString& title) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 22));
    painter.drawRoundedRect(box.translated(0, 4), 16, 16);
    painter.setBrush(QColor(255, 255, 255, 245));
    painter.drawRoundedRect(box, 16, 16);
    // An empty title leaves a plain box.
    if (!title.isEmpty()) {
        painter.setPen(kInk);
        painter.setFont(panelFont(20, true));
        painter.drawText(box.adjusted(20, 8, -20, 0), Qt::AlignLeft | Qt::AlignTop, title);
    }
}

QImage maison() {
    QImage image = newScreen();
    QPainter painter(&image);
    smooth(painter);
    fillVertical(painter, QRectF(0, kHeaderHeight, kWidth, kHeight - kHeaderHeight),
                 QColor(236, 242, 248), QColor(214, 224, 236));
    drawHeader(painter, QStringLiteral("Maison"));

    // Three 304 px cards at x 32, 360 and 688 with 24 px between them: the last ends at 992,
    // leaving the same 32 px margin at the right.
    drawCard(painter, QRectF(32, 124, 304, 360), QColor(52, 152, 219), QStringLiteral("Salon"),
             drawSofaIcon);
    drawCard(painter, QRectF(360, 124, 304, 360), QColor(230, 126, 34), QStringLiteral("Cuisine"),
             drawPotIcon);
    drawCard(painter, QRectF(688, 124, 304, 360), QColor(39, 174, 96), QStringLiteral("Extérieur"),
             drawTreeIcon);

    // The box runs from y 512 to 744, 28 px below the cards' bottom at 484 and 24 px above the
    // screen's lower edge.
    drawPanelBox(painter, QRectF(32, 512, 960, 232), QStringLiteral("En ce moment"));
    painter.setPen(QPen(QColor(210, 218, 228), 2));
    // The two thin dividers at x 176 and 664 split the box into three columns.
    painter.drawLine(QPointF(176, 552), QPointF(176, 724));
    painter.drawLine(QPointF(664, 552), QPointF(664, 724));
    drawCaption(painter, QRectF(744, 560, 105, 81), QStringLiteral("Chauffage"));
    painter.setPen(kLabel);
    painter.setFont(panelFont(15, false));
    painter.drawText(QRectF(680, 680, 296, 48), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("Toucher : Normal / Eco"));
    return image;
}

QImage salon() {
    QImage image = newScreen();
    QPainter painter(&image);
    smooth(painter);
    fillVertical(painter, QRectF(0, kHeaderHeight, kWidth, kHeight - kHeaderHeight),
                 QColor(226, 236, 246), QColor(206, 220, 236));
    drawHeader(painter, QStringLiteral("Salon"));

    // The room spans x 48 to 728; its windows are a gap in the top wall from x 420 to 640 and one
    // in the left wall from y 380 to 520.
    const QRectF room(48, 132, 680, 596);
    drawRoomWalls(painter, room, {QLineF(420, 132, 640, 132), QLineF(48, 380, 48, 520)});
    // Rug, sofa, low table, television.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(214, 234, 248));
    painter.drawRoundedRect(QRectF(150, 470, 360, 200), 24, 24);
    painter.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(174, 214, 241));
    painter.drawRoundedRect(QRectF(130, 640, 400, 64), 14, 14);
    painter.drawRoundedRect(QRectF(130, 600, 40, 104), 12, 12);
    painter.drawRoundedRect(QRectF(490, 600, 40, 104), 12, 12);
    painter.setBrush(QColor(222, 184, 135));
    painter.drawRoundedRect(QRectF(250, 530, 160, 60), 10, 10);
    painter.setBrush(QColor(80, 90, 105));
    painter.drawRect(QRectF(660, 420, 26, 200));
    // Dining table with chairs.
    painter.setBrush(QColor(222, 184, 135));
    painter.drawEllipse(QPointF(580, 330), 64, 64);
    painter.setBrush(Qt::white);
    // Four chairs 88 px above, below, left and right of the table's centre at (580, 330).
    for (const QPointF& p :
         {QPointF(580, 242), QPointF(580, 418), QPointF(492, 330), QPointF(668, 330)}) {
        painter.drawRoundedRect(QRectF(p.x() - 18, p.y() - 18, 36, 36), 8, 8);
    }

    // The halo and its caption use the same rectangle, so each caption sits under its lamp's
    // place.
    drawLightSpot(painter, QRectF(232, 244, 96, 96));
    drawCaption(painter, QRectF(232, 244, 96, 96), QStringLiteral("Plafonnier"));
    drawLightSpot(painter, QRectF(592, 612, 64, 64));
    drawCaption(painter, QRectF(592, 612, 64, 64), QStringLiteral("Lampadaire"));
    // The shutter places get a caption only, no halo.
    drawCaption(painter, QRectF(440, 150, 70, 70), QStringLiteral("Volet baie"));
    drawCaption(painter, QRectF(72, 412, 70, 70), QStringLiteral("Volet"));

    // The side panel starts at x 752, 24 px right of the room's wall at 728, and runs to 992.
    drawPanelBox(painter, QRectF(752, 132, 240, 596), QStringLiteral("Ambiance"));
    painter.setPen(kLabel);
    painter.setFont(panelFont(15, false));
    painter.drawText(QRectF(768, 640, 208, 80), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("Volets : glisser vers le haut ou vers le bas"));
    return image;
}

QImage cuisine() {
    QImage image = newScreen();
    QPainter painter(&image);
    smooth(painter);
    fillVertical(painter, QRectF(0, kHeaderHeight, kWidth, kHeight - kHeaderHeight),
                 QColor(250, 238, 224), QColor(240, 222, 202));
    drawHeader(painter, QStringLiteral("Cuisine"));

    const QRectF room(48, 132, 680, 596);
    drawRoomWalls(painter, room, {QLineF(250, 132, 450, 132)});
    // L-shaped worktop along the top and right walls, an island, a table.
    painter.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(236, 240, 241));
    QPainterPath worktop;
    // One closed outline for the L: a strip along the top wall from x 60 to 715, 70 px deep, and a
    // strip down the right wall from y 145 to 520, 75 px wide.
    worktop.moveTo(60, 145);
    worktop.lineTo(715, 145);
    worktop.lineTo(715, 520);
    worktop.lineTo(640, 520);
    worktop.lineTo(640, 215);
    worktop.lineTo(60, 215);
    worktop.closeSubpath();
    painter.drawPath(worktop);
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(QPointF(560, 180), 20, 20);  // hob
    painter.drawEllipse(QPointF(600, 180), 14, 14);
    painter.drawRoundedRect(QRectF(655, 300, 45, 70), 8, 8);  // sink
    painter.setBrush(QColor(222, 184, 135));
    painter.drawRoundedRect(QRectF(250, 372, 260, 140), 12, 12);  // island
    painter.drawRoundedRect(QRectF(110, 560, 200, 120), 12, 12);  // table
    painter.setBrush(Qt::white);
    // Two chairs above and two below the table, 120 px apart.
    for (const QPointF& p :
         {QPointF(150, 540), QPointF(270, 540), QPointF(150, 700), QPointF(270, 700)}) {
        painter.drawRoundedRect(QRectF(p.x() - 18, p.y() - 14, 36, 28), 8, 8);
    }

    drawLightSpot(painter, QRectF(332, 387, 96, 96));
    drawCaption(painter, QRectF(332, 387, 96, 96), QStringLiteral("Suspension"));
    drawLightSpot(painter, QRectF(178, 588, 64, 64));
    drawCaption(painter, QRectF(178, 588, 64, 64), QStringLiteral("Table"));
    drawCaption(painter, QRectF(315, 226, 70, 70), QStringLiteral("Volet"));

    drawPanelBox(painter, QRectF(752, 132, 240, 596), QStringLiteral("Appareils"));
    drawCaption(painter, QRectF(820, 560, 105, 81), QStringLiteral("Chauffe-eau"));
    return image;
}

QImage exterieur() {
    QImage image = newScreen();
    QPainter painter(&image);
    smooth(painter);
    // Sky, then lawn.
    fillVertical(painter, QRectF(0, kHeaderHeight, kWidth, 300), QColor(170, 214, 245),
                 QColor(226, 242, 252));
    fillVertical(painter, QRectF(0, 396, kWidth, kHeight - 396), QColor(168, 214, 140),
                 QColor(120, 180, 100));
    drawHeader(painter, QStringLiteral("Extérieur"));

    // The house, seen from the garden.
    painter.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(250, 240, 220));
    painter.drawRect(QRectF(120, 250, 330, 190));
    painter.setBrush(QColor(192, 90, 70));
    QPolygonF roof;
    // The roof's base runs from x 95 to 475, 25 px past the house walls on each side.
    roof << QPointF(95, 255) << QPointF(285, 150) << QPointF(475, 255);
    painter.drawPolygon(roof);
    painter.setBrush(kWindowBlue);
    painter.drawRect(QRectF(150, 290, 70, 60));
    painter.drawRect(QRectF(350, 290, 70, 60));
    painter.setBrush(QColor(160, 110, 70));
    painter.drawRect(QRectF(255, 340, 60, 100));
    // Terrace in front of the house.
    painter.setBrush(QColor(215, 205, 190));
    painter.drawRect(QRectF(120, 440, 330, 44));

    // Path from the door to the gate, and the fence with its gap.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(226, 214, 190));
    QPolygonF path;
    // A trapezoid from the door's foot at the terrace edge (x 265 to 305, y 484) widening toward
    // the gate (x 580 to 660, y 690).
    path << QPointF(265, 484) << QPointF(305, 484) << QPointF(660, 690) << QPointF(580, 690);
    painter.drawPolygon(path);
    painter.setPen(QPen(QColor(250, 250, 250), 8, Qt::SolidLine, Qt::FlatCap));
    // Pickets every 28 px on the left part (x 40 up to 488) and every 18 px on the right part (x
    // 700 to 736); nothing is drawn between, which leaves the gate opening where the path ends.
    for (int x = 40; x <= 500; x += 28) {
        painter.drawLine(QPointF(x, 680), QPointF(x, 730));
    }
    for (int x = 700; x <= 736; x += 18) {
        painter.drawLine(QPointF(x, 680), QPointF(x, 730));
    }
    // Two rails join each part's pickets, ending 4 px past its outer pickets.
    painter.drawLine(QPointF(36, 696), QPointF(504, 696));
    painter.drawLine(QPointF(36, 716), QPointF(504, 716));
    painter.drawLine(QPointF(696, 696), QPointF(740, 696));
    painter.drawLine(QPointF(696, 716), QPointF(740, 716));

    // A tree on the right of the lawn.
    painter.setPen(QPen(kInk, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(160, 110, 70));
    painter.drawRect(QRectF(520, 340, 22, 90));
    painter.setBrush(QColor(110, 170, 90));
    painter.drawEllipse(QPointF(531, 310), 60, 55);

    drawLightSpot(painter, QRectF(160, 472, 64, 64));
    drawCaption(painter, QRectF(160, 472, 64, 64), QStringLiteral("Terrasse"));
    drawLightSpot(painter, QRectF(396, 560, 64, 64));
    drawCaption(painter, QRectF(396, 560, 64, 64), QStringLiteral("Allée"));
    drawCaption(painter, QRectF(556, 592, 128, 128), QStringLiteral("Portail"));

    drawPanelBox(painter, QRectF(752, 132, 240, 596), QStringLiteral("Jardin"));
    return image;
}

// The picture of the Image object of the garden: a sun behind a cloud.
QImage meteo() {
    // Unlike the screen pictures this one is 200x150 with a transparent background, so only the
    // sun and cloud are opaque.
    QImage image(200, 150, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    smooth(painter);
    painter.setPen(QPen(QColor(243, 156, 18), 6, Qt::SolidLine, Qt::RoundCap));
    const QPointF sun(120, 60);
    // Twelve rays, 30 degrees apart, each drawn along the x axis after rotating about the sun's
    // centre; they run 48 to 62 px out, 8 px clear of the 40 px disc.
    for (int i = 0; i < 12; ++i) {
        painter.save();
        painter.translate(sun);
        painter.rotate(i * 30);
        painter.drawLine(QPointF(48, 0), QPointF(62, 0));
        painter.restore();
    }
    painter.setBrush(QColor(248, 196, 40));
    painter.drawEllipse(sun, 40, 40);
    painter.setPen(QPen(QColor(127, 140, 141), 4));
    painter.setBrush(Qt::white);
    QPainterPath cloud;
    cloud.addEllipse(QPointF(70, 100), 34, 28);
    cloud.addEllipse(QPointF(110, 88), 38, 34);
    cloud.addEllipse(QPointF(148, 104), 30, 24);
    cloud.addRoundedRect(QRectF(40, 100, 136, 30), 15, 15);
    // With the winding rule, simplified() merges the overlapping ellipses and the base into one
    // outline, so only the cloud's outer edge is stroked.
    cloud.setFillRule(Qt::WindingFill);
    painter.drawPath(cloud.simplified());
    return image;
}

bool save(const QImage& image, const QString& path) {
    // Quality 0 asks Qt's PNG writer for its strongest compression, giving the smallest file.
    if (!image.save(path, "PNG", 0)) {
        QTextStream(stderr) << "vespin-demo-art: cannot write " << path << "\n";
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Only set when unset, so a caller can still choose another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: vespin-demo-art <demo folder>\n";
        return 2;
    }
    const QDir folder(args[1]);
    // mkpath also succeeds when the folder already exists; pictures is created inside the given
    // demo folder.
    if (!folder.mkpath(QStringLiteral("pictures"))) {
        QTextStream(stderr) << "vespin-demo-art: cannot create " << args[1] << "/pictures\n";
        return 1;
    }
    // The base ends with a slash, so each file name is simply appended.
    const QString base = folder.filePath(QStringLiteral("pictures/"));
    // The && chain stops at the first failed write; pictures already written stay on disk and the
    // exit code is 1.
    const bool ok = save(maison(), base + QStringLiteral("maison.png")) &&
                    save(salon(), base + QStringLiteral("salon.png")) &&
                    save(cuisine(), base + QStringLiteral("cuisine.png")) &&
                    save(exterieur(), base + QStringLiteral("exterieur.png")) &&
                    save(meteo(), base + QStringLiteral("meteo.png"));
    return ok ? 0 : 1;
}
