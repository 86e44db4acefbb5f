#pragma once
// Exchange rates of a conversion: reading them as the user typed them, and
// dividing an amount by one.
#include <QLocale>
#include <QString>

#include <cstdint>

namespace kesti {

// The dates a rate belongs to.
enum class RateDate { Start, End, Apr, Jul, Oct };

// Old units per new unit. The intra-year rates stay 1 unless asked for.
struct ValutRates {
    double start = 1;
    double end = 1;
    double apr = 1;
    double jul = 1;
    double oct = 1;

    double of(RateDate d) const;
};

// The rates as typed, in the order of the dialog's boxes.
struct RateTexts {
    QString start, end, apr, jul, oct;
};

enum class RateProblem { None, Unreadable, NotPositive };

// Reads the start and end rates, and the three intra-year rates only when
// intraYear is set (otherwise they are neither read nor checked and stay
// 1). A text that is not a number is Unreadable, before any rate is
// compared with 0; a rate of 0 or less is NotPositive. out is set only for
// None. A comma or a point is the decimal separator under any locale.
RateProblem checkRates(const RateTexts &texts, bool intraYear, ValutRates &out,
                       const QLocale &locale = QLocale());

// The message for a problem of checkRates (empty for None).
QString rateProblemText(RateProblem problem);

// A stored amount divided by a rate: the value as a four-decimal amount,
// divided by the rate and rounded to four decimals, halves to the even
// neighbour. The division is exact for the rate's decimal text (the
// shortest one that reads back as the same double), so a quotient that is
// exactly a half at the fifth decimal is seen as one. False when the value
// or the quotient lies outside the four-decimal range, or the rate is not
// a finite positive number; out is left alone then.
bool divideAmount(double value, double rate, double &out);

} // namespace kesti
