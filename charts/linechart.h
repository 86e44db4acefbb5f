#pragma once
// Line charts with markers, drawn by the program into PNG pictures that a
// page shows beside itself (Temp/Images/...): the viewer, the PDF and the
// browser copy show them as they show any picture of a page.
//
// Drawing needs the fonts of a QGuiApplication (the offscreen platform
// serves where there is no display); without one the drawing fails with a
// message instead of crashing.
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kesti::charts {

struct Series {
    QString name;                          // the legend's text
    std::vector<std::optional<double>> values;   // one per category; empty: no point there
};

struct LineChart {
    QString title;
    QString valueAxis;        // the vertical axis's caption ("тыс. руб.")
    QStringList categories;   // the horizontal axis, left to right; "\n" breaks a text
    std::vector<Series> series;
    int digits = 0;           // decimals of the axis labels
};

// Axis labels in the pages' number form: fixed digits, the regional
// decimal separator, no group separators, an ASCII minus.
QString axisNumber(double v, int digits);

// Ticks from below the smallest to above the largest value (0 included),
// on a step of 1, 2 or 5 times a power of ten; at least two.
std::vector<double> ticks(double low, double high);

QImage draw(const LineChart &chart);
// Draws and writes the picture to path (PNG); throws kesti::Error with a
// Russian message when it cannot be drawn or written.
void write(const LineChart &chart, const QString &path);

} // namespace kesti::charts
