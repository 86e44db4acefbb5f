#pragma once
// The program-wide display of money amounts: no currency symbol and the
// current period's number of decimals, set by DBDecimal before an entry
// window or an analysis reads any figure.
#include <QString>
#include <QVariant>

namespace kesti::app {

class MoneyDisplay {
public:
    // A count outside 0..255 gives 0.
    static void setDecimals(int decimals);
    static void setDecimals(const QVariant &stored);   // NULL or unreadable gives 0
    static int decimals();
    // With thousands separators and exactly decimals() decimals.
    static QString text(double value);
    // Fixed notation with decimals() decimals, no separators, for editing.
    static QString editText(double value);
};

} // namespace kesti::app
