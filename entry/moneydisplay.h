#pragma once
// The program-wide display of money amounts: no currency symbol and the
// current period's number of decimals, set by DBDecimal before an entry
// window or an analysis reads any figure.
#include <QString>
#include <QVariant>

namespace kesti {

class MoneyDisplay {
public:
    // A count outside 0..255 gives 0.
    static void setDecimals(int decimals);
    static void setDecimals(const QVariant &stored);   // NULL or unreadable gives 0
    static int decimals();
    // With the locale's thousands separators and exactly decimals()
    // decimals: how a field shows an amount it is not editing.
    static QString text(double value);
    // Fixed notation with decimals() decimals, no separators, the locale's
    // decimal separator: what a field shows while it is edited, and what
    // parseUserNumber reads back.
    static QString editText(double value);
};

} // namespace kesti
