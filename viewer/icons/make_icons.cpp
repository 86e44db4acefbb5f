// Draws the viewer's tool bar pictures (26 x 26, indices 0 to 6) and its
// window icon into PNG files. Run once after changing a picture:
//   make_viewer_icons <folder>
// The PNGs it writes are committed beside this file and compiled into the
// library as resources.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

const QColor kOutline(70, 70, 80);

// The outline runs through half coordinates, so that a pen one unit wide fills whole pixels
// instead of smearing over two. The same holds for the other outlines here.
void documentGlyph(QPainter &p)
{
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(13.5, 1.5);
    page.lineTo(18.5, 6.5);
    page.lineTo(18.5, 22.5);
    page.lineTo(3.5, 22.5);
    page.closeSubpath();
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    // The fold is left open: its brush still fills the triangle, and the slanting edge has already
    // been drawn as part of the page outline.
    QPainterPath fold;
    fold.moveTo(13.5, 1.5);
    fold.lineTo(13.5, 6.5);
    fold.lineTo(18.5, 6.5);
    p.setBrush(QColor(220, 225, 235));
    p.drawPath(fold);
    p.setPen(QPen(QColor(40, 90, 190), 1.4));
    for (int y = 9; y <= 19; y += 3)
        p.drawLine(QPointF(6, y), QPointF(y == 19 ? 12 : 16, y));
    p.drawLine(QPointF(6, 5), QPointF(11, 5));
}

void sheetGlyph(QPainter &p)
{
    const QRectF sheet(2.5, 2.5, 17, 19);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.setBrush(QColor(40, 140, 70));
    // The header band repeats the sheet's left, top and right edges, so the outlines coincide.
    p.drawRect(QRectF(2.5, 2.5, 17, 4));
    p.setPen(QPen(QColor(90, 160, 110), 1));
    // Lines fall at 10.5, 14 and 17.5; with the two upright ones at 8.5 and 14 they make four rows
    // of three cells under the band.
    for (double y = 10.5; y < 21; y += 3.5)
        p.drawLine(QPointF(3, y), QPointF(19, y));
    for (double x = 8.5; x < 19; x += 5.5)
        p.drawLine(QPointF(x, 7), QPointF(x, 21));
}

void globeGlyph(QPainter &p)
{
    const QRectF ball(2.5, 2.5, 18, 18);
    // The light centre lies up and left of the ball's centre at (11.5, 11.5). The farthest edge is
    // about 13.95 away, so a radius of 14 just spreads the shading over the whole ball.
    QRadialGradient sea(QPointF(8, 8), 14);
    sea.setColorAt(0, QColor(150, 200, 255));
    sea.setColorAt(1, QColor(30, 90, 180));
    p.setPen(QPen(QColor(20, 60, 130), 1));
    p.setBrush(sea);
    p.drawEllipse(ball);
    // Without this the ellipse of the meridians would be filled and hide the shaded ball.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(230, 240, 255), 1));
    p.drawEllipse(QRectF(7.5, 2.5, 8, 18));
    p.drawLine(QPointF(11.5, 2.5), QPointF(11.5, 20.5));
    p.drawLine(QPointF(2.5, 11.5), QPointF(20.5, 11.5));
    p.drawLine(QPointF(4.5, 7), QPointF(18.5, 7));
    p.drawLine(QPointF(4.5, 16), QPointF(18.5, 16));
}

// An arrow pointing right: a shaft from `tail` to `neck` between the two
// shaft heights, and a head from `neck` to `tip` between the two head heights.
QPainterPath rightArrow(qreal tail, qreal neck, qreal tip, qreal shaftTop, qreal shaftBottom,
                        qreal headTop, qreal headBottom)
{
    QPainterPath arrow;
    arrow.moveTo(tail, shaftTop);
    arrow.lineTo(neck, shaftTop);
    arrow.lineTo(neck, headTop);
    // The tip lies halfway between the head heights, so the arrow is symmetric only if the shaft
    // has the same middle: for 13 and 25 the tip is at 19, as is the middle of 16.5 and 21.5.
    arrow.lineTo(tip, (headTop + headBottom) / 2);
    arrow.lineTo(neck, headBottom);
    arrow.lineTo(neck, shaftBottom);
    arrow.lineTo(tail, shaftBottom);
    arrow.closeSubpath();
    return arrow;
}

// The "send" mark: an arrow leaving to the right.
void sendMark(QPainter &p)
{
    // Painted after a glyph, the arrow covers its lower right part and stays inside the 26 pixel
    // picture.
    p.setPen(QPen(QColor(150, 70, 0), 1));
    p.setBrush(QColor(250, 150, 30));
    p.drawPath(rightArrow(12.5, 18.5, 25, 16.5, 21.5, 13, 25));
}

// The "save" mark: a small diskette.
void saveMark(QPainter &p)
{
    const QRectF disk(14.5, 14.5, 10.5, 10.5);
    p.setPen(QPen(QColor(20, 30, 70), 1));
    p.setBrush(QColor(50, 70, 150));
    p.drawRect(disk);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(16.5, 15, 6.5, 4));
    p.setBrush(QColor(190, 195, 205));
    p.drawRect(QRectF(17, 21, 6, 4));
    // The body's colour again, so that this patch looks like a hole in the grey shutter.
    p.setBrush(QColor(50, 70, 150));
    p.drawRect(QRectF(21, 22, 1.5, 2.5));
}

void exitPicture(QPainter &p)
{
    // Door frame and an open door, with an arrow going out.
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(4.5, 2.5, 12, 21));
    // The door shares the frame's left edge, and its free edge reaches down to 25.5, below the
    // frame's 23.5, which makes it look swung towards the viewer. It must be drawn after the
    // frame.
    QPainterPath door;
    door.moveTo(4.5, 2.5);
    door.lineTo(11.5, 5);
    door.lineTo(11.5, 25.5);
    door.lineTo(4.5, 23.5);
    door.closeSubpath();
    p.setBrush(QColor(150, 90, 40));
    p.setPen(QPen(QColor(90, 50, 20), 1));
    p.drawPath(door);
    p.setBrush(QColor(240, 200, 80));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(9.8, 14.5), 1, 1);
    p.setPen(QPen(QColor(120, 20, 20), 1));
    p.setBrush(QColor(215, 50, 40));
    p.drawPath(rightArrow(13.5, 19, 25, 11.5, 15.5, 8, 19));
}

// The window icon: a report page with a bar chart and a rising line.
void windowIcon(QPainter &p)
{
    // The shapes below use the same 26 unit grid as the tool bar pictures; the scale stretches it
    // to the 32 pixels that main asks for, so a change of that size needs a change here.
    p.scale(32.0 / 26.0, 32.0 / 26.0);
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(2.5, 1.5, 21, 23), 1.5, 1.5);
    const QColor bars[] = {QColor(40, 90, 190), QColor(40, 140, 70), QColor(215, 110, 30)};
    const double heights[] = {7, 11, 15};
    for (int i = 0; i < 3; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(bars[i]);
        // The bars stand on a common base at 21 and y grows downwards, so the height is
        // subtracted: the tops are at 14, 10 and 6.
        p.drawRect(QRectF(6 + i * 5.5, 21 - heights[i], 4, heights[i]));
    }
    p.setPen(QPen(QColor(200, 30, 30), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The last bar's brush is still set and would fill the area under the open trend line.
    p.setBrush(Qt::NoBrush);
    QPainterPath trend;
    trend.moveTo(6, 11);
    trend.lineTo(11.5, 8.5);
    trend.lineTo(16, 9.5);
    trend.lineTo(21, 4.5);
    p.drawPath(trend);
}

// Paints one square picture on a transparent ground and saves it; false when the file could not be
// written.
bool draw(const QString &path, int size, const std::function<void(QPainter &)> &paint)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before painting.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    // The painter is ended before the image is saved, so that all drawing has reached it.
    p.end();
    return image.save(path, "PNG");
}

} // namespace

int main(int argc, char **argv)
{
    // Made before the count is checked, since Qt takes the options it knows out of argc and argv.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_viewer_icons <folder>\n");
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    // The position is the file name: 0 to 2 are the send pictures, 3 to 5 the save pictures in the
    // same order of glyphs, 6 the exit. Each mark comes after its glyph to lie on top.
    const std::function<void(QPainter &)> pictures[] = {
        [](QPainter &p) { documentGlyph(p); sendMark(p); },
        [](QPainter &p) { sheetGlyph(p); sendMark(p); },
        [](QPainter &p) { globeGlyph(p); sendMark(p); },
        [](QPainter &p) { documentGlyph(p); saveMark(p); },
        [](QPainter &p) { sheetGlyph(p); saveMark(p); },
        [](QPainter &p) { globeGlyph(p); saveMark(p); },
        exitPicture,
    };
    bool ok = true;
    // The bound must match the length of the list. draw stands before ok, so one failed file does
    // not keep the others from being written.
    for (int i = 0; i < 7; ++i)
        ok = draw(dir.filePath(QStringLiteral("%1.png").arg(i)), 26, pictures[i]) && ok;
    ok = draw(dir.filePath(QStringLiteral("window.png")), 32, windowIcon) && ok;
    return ok ? 0 : 1;
}
