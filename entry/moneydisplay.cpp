/*
 * Keeps one process-wide decimal count and formats amounts with it, through QLocale for display
 * and userNumberText for editing.
 */
#include "entry/moneydisplay.h"

#include "entry/numbertext.h"

#include <QLocale>

namespace kesti {

namespace {
int g_decimals = 0;
}

void MoneyDisplay::setDecimals(int decimals)
{
    g_decimals = (decimals >= 0 && decimals <= 255) ? decimals : 0;
}

void MoneyDisplay::setDecimals(const QVariant &stored)
{
    bool ok = false;
    const qlonglong n = stored.isNull() ? 0 : stored.toLongLong(&ok);
    // The range is checked before narrowing, since 4294967298 cut to int would become 2.
    setDecimals(ok && n >= 0 && n <= 255 ? int(n) : 0);
}

int MoneyDisplay::decimals() { return g_decimals; }

QString MoneyDisplay::text(double value)
{
    QLocale locale = QLocale();
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    // The comparison also catches -0.0, which could print a minus sign.
    return locale.toString(value == 0 ? 0.0 : value, 'f', g_decimals);
}

QString MoneyDisplay::editText(double value) { return userNumberText(value, g_decimals); }

} // namespace kesti
