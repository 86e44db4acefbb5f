#include "entry/numbertext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using kesti::parseUserNumber;
using kesti::userNumberText;

namespace {

const QLocale kC = QLocale::c();
const QLocale kRu(QLocale::Russian, QLocale::Russia);      // groups with a no-break space
const QLocale kDe(QLocale::German, QLocale::Germany);      // groups with "."
const QLocale kEn(QLocale::English, QLocale::UnitedStates); // groups with ","

struct Case {
    const char *text;
    const QLocale *locale;
    std::optional<double> expected;
};

TEST(NumberText, ReadsWhatTheUserTypes)
{
    const Case cases[] = {
        // Both separators under every locale.
        {"1,08", &kC, 1.08},
        {"1.08", &kC, 1.08},
        {"1,08", &kRu, 1.08},
        {"1.5", &kRu, 1.5},
        {"1.5", &kDe, 1.5},
        {"1,5", &kEn, 1.5},
        {"108", &kC, 108},
        {"-2,5", &kRu, -2.5},
        {"+2.5", &kRu, 2.5},
        {"\u22123", &kRu, -3},
        {",5", &kRu, 0.5},
        {"5.", &kRu, 5},
        {"  12,25\t", &kC, 12.25},
        {"-0", &kC, 0.0},
        // Blanks between digits group them.
        {"1 234 567,89", &kRu, 1234567.89},
        {"1\u00a0234", &kRu, 1234},
        {"1\u202f234.5", &kC, 1234.5},
        {"12 34", &kEn, 1234},
        // Three digits after a separator that is not the locale's group one.
        {"1.234", &kRu, 1.234},
        {"1,234", &kDe, 1.234},
        {"1.234", &kEn, 1.234},
        {"1.234", &kC, 1.234},
        // The nearest double to the decimal text.
        {"0.1", &kC, 0.1},
        {"2.00004", &kC, 2.00004},
        {"9007199254740993", &kC, 9007199254740992.0},
        {"0.30000000000000004", &kC, 0.30000000000000004},

        // Refused.
        {"", &kRu, std::nullopt},
        {"   ", &kRu, std::nullopt},
        {"-", &kRu, std::nullopt},
        {",", &kRu, std::nullopt},
        {"1e5", &kC, std::nullopt},
        {"1E5", &kRu, std::nullopt},
        {"inf", &kC, std::nullopt},
        {"nan", &kC, std::nullopt},
        {"Infinity", &kEn, std::nullopt},
        {"0x10", &kC, std::nullopt},
        {"1,2.3", &kRu, std::nullopt},
        {"1.2.3", &kRu, std::nullopt},
        {"1,234.5", &kEn, std::nullopt},
        {"1.234", &kDe, std::nullopt},     // 1234 or 1.234?
        {"1,234", &kEn, std::nullopt},
        {"--1", &kC, std::nullopt},
        {"1-", &kC, std::nullopt},
        {"- 1", &kC, std::nullopt},
        {"1  234", &kRu, std::nullopt},    // one blank between digits only
        {"1 ,5", &kRu, std::nullopt},
        {"1,5 5", &kRu, std::nullopt},     // no grouping in the decimals
        {"12a", &kC, std::nullopt},
        {"\u0661\u0662", &kC, std::nullopt}, // digits other than ASCII
        {"1'234", &kC, std::nullopt},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const std::optional<double> got = parseUserNumber(text, *c.locale);
        if (!c.expected) {
            EXPECT_FALSE(got.has_value()) << c.text << " under " << c.locale->name().toStdString()
                                          << " gave " << got.value_or(0);
            continue;
        }
        ASSERT_TRUE(got.has_value()) << c.text << " under " << c.locale->name().toStdString();
        EXPECT_EQ(*got, *c.expected) << c.text;
        EXPECT_FALSE(std::signbit(*got) && *got == 0) << c.text;
    }
}

TEST(NumberText, RefusesNumbersBeyondADouble)
{
    EXPECT_FALSE(parseUserNumber(QString(400, u'9')).has_value());
    EXPECT_TRUE(parseUserNumber(QString(300, u'9')).has_value());
}

// What the program puts into an edit field reads back as the same value
// under the same locale, with the locale's separator and never an exponent.
TEST(NumberText, EditTextReadsBack)
{
    const double values[] = {0, 1.08, -2.5, 0.1, 1e-7, 123456789012.25, 1e20, -0.0};
    for (const QLocale *locale : {&kC, &kRu, &kDe, &kEn}) {
        for (double v : values) {
            const QString text = userNumberText(v, -1, *locale);
            EXPECT_FALSE(text.contains(u'e') || text.contains(u'E')) << text.toStdString();
            const std::optional<double> back = parseUserNumber(text, *locale);
            ASSERT_TRUE(back.has_value()) << text.toStdString();
            EXPECT_EQ(*back, v) << text.toStdString();
        }
    }
    EXPECT_EQ(userNumberText(1.5, -1, kRu), QStringLiteral("1,5"));
    EXPECT_EQ(userNumberText(1.5, -1, kEn), QStringLiteral("1.5"));
    EXPECT_EQ(userNumberText(1234.5, 2, kRu), QStringLiteral("1234,50"));
    EXPECT_EQ(userNumberText(-0.001, 2, kRu), QStringLiteral("0,00"));
}

} // namespace
