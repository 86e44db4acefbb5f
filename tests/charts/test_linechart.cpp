// The value axis of the pages' line charts: its marks for every range a
// period's figures can give, and drawing with figures that are no number.
#include "charts/linechart.h"

#include <QGuiApplication>
#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kesti::charts::ticks;

// The range is first widened to hold 0, then both ends go outward to a multiple of the step. For
// -30 to 70 the step is 20, so the marks run from -40 to 80; 120 to 950 becomes 0 to 1000 by 200.
TEST(ChartAxis, MarksStepByOneTwoOrFiveTimesAPowerOfTenAndTakeInZero)
{
    struct Case {
        double low, high;
        std::vector<double> marks;
    } const cases[] = {
        {0, 10, {0, 2, 4, 6, 8, 10}},
        {120, 950, {0, 200, 400, 600, 800, 1000}},   // 0 is on the axis
        {-30, 70, {-40, -20, 0, 20, 40, 60, 80}},
        {-5, -1, {-5, -4, -3, -2, -1, 0}},
        {0, 0, {0, 0.2, 0.4, 0.6, 0.8, 1}},          // nothing to show: a unit
        {0.013, 0.047, {0, 0.01, 0.02, 0.03, 0.04, 0.05}},
        {0, 3e6, {0, 1e6, 2e6, 3e6}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.low << " .. " << c.high);
        const std::vector<double> got = ticks(c.low, c.high);
        ASSERT_EQ(got.size(), c.marks.size());
        // The tolerance is absolute up to 1 and relative above it: 1e-9 for a mark of 0.6, 0.003
        // for 3e6.
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.marks[i], 1e-9 * std::max(1.0, std::fabs(c.marks[i]))) << i;
    }
}

TEST(ChartAxis, BoundsThatAreNoNumberOrTheLargestDoublesGiveAFewFiniteMarks)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double big = std::numeric_limits<double>::max();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Besides infinities and NaN, the pair -big and big matters because its difference overflows
    // to infinity though both bounds are finite. The last pair is so small that a step can come
    // close to underflow.
    const std::pair<double, double> cases[] = {
        {0, inf}, {-inf, 0}, {-inf, inf}, {nan, 5}, {0, nan}, {-big, big}, {0, big}, {-big, 0}, {1e-300, 3e-300},
    };
    for (const auto &[low, high] : cases) {
        SCOPED_TRACE(::testing::Message() << low << " .. " << high);
        const std::vector<double> got = ticks(low, high);
        ASSERT_GE(got.size(), 2u);
        EXPECT_LE(got.size(), 12u);
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(std::isfinite(got[i])) << i;
            // Strictly rising, so a step lost in rounding, which would repeat a mark, is noticed.
            if (i > 0)
                EXPECT_GT(got[i], got[i - 1]) << i;
        }
        // The bounds of figures a period can hold lie on the axis.
        if (std::fabs(low) < 1e300)
            EXPECT_LE(got.front(), std::min(low, 0.0));
        // False for NaN and infinity, so each bound is judged by itself: for NaN and 5 the last
        // mark must still reach 5.
        if (std::fabs(high) < 1e300)
            EXPECT_GE(got.back(), std::max(high, 0.0));
    }
}

TEST(ChartDrawing, AFigureThatIsNoNumberIsLeftOutLikeAMissingOne)
{
    kesti::charts::LineChart chart;
    chart.title = QStringLiteral("Выручка");
    chart.categories = {QStringLiteral("2002"), QStringLiteral("2003"), QStringLiteral("2004")};
    chart.series.push_back({QStringLiteral("Выручка"), {100.0, std::numeric_limits<double>::infinity(), 300.0}});
    chart.series.push_back({QStringLiteral("Прибыль"), {std::numeric_limits<double>::quiet_NaN(), 20.0, 30.0}});
    const QImage image = kesti::charts::draw(chart);
    ASSERT_FALSE(image.isNull());
    // The figures that are numbers are still drawn in their colours.
    int coloured = 0;
    // Black, white and grey have saturation 0, so only clearly coloured pixels are counted.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            coloured += c.saturation() > 100;
        }
    EXPECT_GT(coloured, 50);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the application object, which picks the platform plugin when constructed. A
    // platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Drawing text into an image needs the fonts that come with a QGuiApplication, so the tests
    // have their own main.
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
