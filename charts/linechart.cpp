/*
 * Draws a line chart of one or more series into an image of fixed size and saves it as PNG. Saving
 * starts with drawing: the finite values give the range, the range gives round axis marks, and the
 * widest mark label sets the left margin, so the scales can be fixed only after the marks are
 * known. Grid, axes, lines, markers and legend are then painted through the same two mappings from
 * value and category to pixels. Failures are thrown as errors that carry the chart's title.
 */
#include "charts/linechart.h"

#include "data/error.h"
#include "shared/systemerror.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace kesti::charts {

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 330;
// Colours and marker shapes both repeat after three series, so a fourth series looks like the
// first.
const QColor kColours[] = {QColor(0x1f, 0x4e, 0x9c), QColor(0xc0, 0x39, 0x2b), QColor(0x2e, 0x8b, 0x57)};

QFont chartFont(int pointSize, bool bold = false)
{
    // DejaVu Sans carries Cyrillic and is installed with the program's
    // packages; the family list falls back to any sans serif font.
    QFont f(QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

// A marker of its own shape per series, so that the lines differ in a
// black-and-white print as well.
void marker(QPainter &p, int series, QPointF at)
{
    // Centred on `at` and painted with whatever pen and brush the caller has set on the painter.
    const double r = 3.5;
    switch (series % 3) {
    case 0: p.drawEllipse(at, r, r); break;
    case 1: p.drawRect(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r)); break;
    default: {
        QPolygonF tri{{at.x(), at.y() - r - 1}, {at.x() + r + 1, at.y() + r}, {at.x() - r - 1, at.y() + r}};
        p.drawPolygon(tri);
        break;
    }
    }
}

} // namespace

// Fixed notation without group separators, so the only character to localise is the decimal point.
// draw() measures and paints its labels with this same text, which keeps the margin wide enough
// for them.
QString axisNumber(double v, int digits)
{
    digits = std::clamp(digits, 0, 18);
    if (v == 0)
        v = 0;   // no "-0"
    QString s = QString::number(v, 'f', digits);
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String("."))
        s.replace(QLatin1Char('.'), point);
    return s;
}

// Round axis marks in ascending order that cover the range and include 0. The step is the first of
// 1, 2, 5 or 10 times a power of ten that is at least a fifth of the range. For 0 to 37 a fifth is
// 7.4, the step becomes 10 and the marks are 0, 10, 20, 30, 40.
std::vector<double> ticks(double low, double high)
{
    // A bound that is no number (infinite, NaN) cannot be placed: the axis
    // keeps to 0 on that side. Far beyond any figure, the bounds are held
    // where the steps below still add up.
    constexpr double kFarthest = 1e300;
    low = std::isfinite(low) ? std::max(low, -kFarthest) : 0;
    high = std::isfinite(high) ? std::min(high, kFarthest) : 0;
    low = std::min(low, 0.0);
    high = std::max(high, 0.0);
    // No values, or only zeros, would leave a range of no height; it becomes 0 to 1, marked every
    // 0.2.
    if (!(high > low)) {
        high = low + 1;
    }
    const double raw = (high - low) / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        step = m * power;
        if (step >= raw)
            break;
    }
    std::vector<double> out;
    // The first mark lies at or below the low bound: -3 with step 5 starts at -5. The small
    // addition keeps a quotient that rounding left just under a whole number from costing an extra
    // step.
    const double first = std::floor(low / step + 1e-9) * step;
    // The limit lies almost a step past the high bound, so the last mark reaches the bound without
    // a spare one after it. Sums that miss zero by rounding are set to exactly 0, which draw()
    // relies on to find the zero line.
    for (double t = first; t < high + step * 0.999; t += step)
        out.push_back(std::fabs(t) < step * 1e-9 ? 0.0 : t);
    // draw() divides by the distance between the first and last mark, so it needs two of them.
    if (out.size() < 2)
        out.push_back(out.back() + step);
    return out;
}

QImage draw(const LineChart &chart)
{
    // Font metrics and text painting need a QGuiApplication; a plain QCoreApplication gives null
    // here and the chart is refused before anything is painted.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw Error("Диаграмма «" + chart.title.toStdString() +
                    "» не может быть нарисована: нет графической подсистемы для шрифтов");
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the background has to be filled first.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const QFont text = chartFont(8), title = chartFont(9, true);
    const QFontMetrics fm(text);

    double low = 0, high = 0;
    // The first finite value replaces both starting zeros; later ones only widen the range.
    bool any = false;
    for (const Series &s : chart.series)
        for (const std::optional<double> &v : s.values)
            if (v && std::isfinite(*v)) {
                low = any ? std::min(low, *v) : *v;
                high = any ? std::max(high, *v) : *v;
                any = true;
            }
    const std::vector<double> marks = ticks(low, high);
    int labelWidth = 0;
    for (double t : marks)
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(axisNumber(t, chart.digits)));

    // Room above the plot for the title and the value axis caption, and below it for two lines of
    // category text and the legend.
    const int top = 28 + fm.height();
    const int legendHeight = fm.height() + 10;
    const int bottom = kHeight - 2 * fm.height() - 10 - legendHeight;
    const int left = 12 + labelWidth + 8;
    const int right = kWidth - 16;
    const double lo = marks.front(), hi = marks.back();
    // Pixel rows grow downwards: the lowest mark falls on `bottom`, the highest on `top`.
    const auto y = [&](double v) { return bottom - (v - lo) / (hi - lo) * (bottom - top); };
    const int n = int(chart.categories.size());
    const double slot = n > 0 ? double(right - left) / n : double(right - left);
    // Each category sits in the middle of its slot; with a slot of 100 pixels the first is 50
    // right of the axis.
    const auto x = [&](int i) { return left + slot * (i + 0.5); };

    p.setPen(Qt::black);
    if (!chart.title.isEmpty()) {
        p.setFont(title);
        p.drawText(QRect(0, 4, kWidth, 20), Qt::AlignCenter, chart.title);
    }
    p.setFont(text);
    p.drawText(QRect(4, chart.title.isEmpty() ? 4 : 24, kWidth / 2, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               chart.valueAxis);

    // Grid and value axis.
    for (double t : marks) {
        const double ty = y(t);
        p.setPen(QPen(t == 0 ? QColor(0x60, 0x60, 0x60) : QColor(0xdd, 0xdd, 0xdd), 1));
        p.drawLine(QPointF(left, ty), QPointF(right, ty));
        p.setPen(Qt::black);
        p.drawText(QRectF(4, ty - fm.height() / 2.0, labelWidth + 4, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
                   axisNumber(t, chart.digits));
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(left, top, left, bottom);
    p.drawLine(left, bottom, right, bottom);

    // Category axis: the period texts, broken at "\n".
    for (int i = 0; i < n; ++i) {
        p.drawLine(QPointF(x(i), bottom), QPointF(x(i), bottom + 4));
        p.drawText(QRectF(x(i) - slot / 2, bottom + 5, slot, 2 * fm.height() + 2), Qt::AlignHCenter | Qt::AlignTop,
                   chart.categories.at(i));
    }

    // Lines with markers; a missing value (or one that is no number)
    // breaks its line.
    for (size_t s = 0; s < chart.series.size(); ++s) {
        const QColor colour = kColours[s % std::size(kColours)];
        const Series &series = chart.series[s];
        const auto shown = [&](int i) {
            const std::optional<double> &v = series.values[size_t(i)];
            return v && std::isfinite(*v);
        };
        p.setPen(QPen(colour, 2));
        // A segment needs both its ends. Values 5, none, 7, 8 give one line, from the third to the
        // fourth, while the markers below still show the lone 5. The size check allows a series
        // shorter than the categories.
        for (int i = 0; i + 1 < n && size_t(i + 1) < series.values.size(); ++i)
            if (shown(i) && shown(i + 1))
                p.drawLine(QPointF(x(i), y(*series.values[size_t(i)])),
                           QPointF(x(i + 1), y(*series.values[size_t(i) + 1])));
        p.setBrush(colour);
        for (int i = 0; i < n && size_t(i) < series.values.size(); ++i)
            if (shown(i))
                marker(p, int(s), QPointF(x(i), y(*series.values[size_t(i)])));
        p.setBrush(Qt::NoBrush);
    }

    // Legend, centred under the axis.
    int legendWidth = 0;
    // The same widths as the advance of `lx` below; they have to change together or the legend is
    // no longer centred.
    for (const Series &s : chart.series)
        legendWidth += 34 + fm.horizontalAdvance(s.name) + 16;
    int lx = std::max(4, (kWidth - legendWidth) / 2);
    const int ly = kHeight - legendHeight / 2 - 2;
    for (size_t s = 0; s < chart.series.size(); ++s) {
        const QColor colour = kColours[s % std::size(kColours)];
        p.setPen(QPen(colour, 2));
        p.drawLine(lx, ly, lx + 24, ly);
        p.setBrush(colour);
        marker(p, int(s), QPointF(lx + 12, ly));
        p.setBrush(Qt::NoBrush);
        p.setPen(Qt::black);
        const int w = fm.horizontalAdvance(chart.series[s].name);
        p.drawText(QRect(lx + 30, ly - fm.height() / 2, w + 4, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   chart.series[s].name);
        lx += 34 + w + 16;
    }
    // Painting has to end before the image is handed out, while the painter still refers to it.
    p.end();
    return image;
}

// The chart is drawn before the file is opened, so an error in drawing leaves the disk untouched.
// QSaveFile puts the new content in place only on commit, so an existing file survives a failed
// write. PNG is lossless: the 80 affects compression, not the picture.
void write(const LineChart &chart, const QString &path)
{
    const QImage image = draw(chart);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG", 80) || !file.commit())
        throw Error("Не удалось записать диаграмму «" + chart.title.toStdString() + "» в файл " +
                    QFileInfo(path).absoluteFilePath().toStdString() + ": " + shared::reasonOfText(file.errorString().toStdString()));
}

} // namespace kesti::charts
