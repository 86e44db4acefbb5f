// The firm's INN checked by its check digits: apart from the e-filing
// reader, so that a period file's import checks it without the XML library.
#include "import/efiling.h"

#include <QRegularExpression>

namespace kesti::import {

bool innValid(const QString &inn)
{
    auto digit = [&](int i) { return inn[i].digitValue(); };
    auto check = [&](std::initializer_list<int> weights) {
        int sum = 0, i = 0;
        for (int w : weights)
            sum += w * digit(i++);
        return sum % 11 % 10;
    };
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!digits.match(inn).hasMatch())
        return false;
    if (inn.size() == 10)
        return check({2, 4, 10, 3, 5, 9, 4, 6, 8}) == digit(9);
    if (inn.size() == 12)
        return check({7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) == digit(10)
               && check({3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) == digit(11);
    return false;
}

QString innWarning(const QString &inn) { return QStringLiteral("Контрольное число ИНН %1 не сходится").arg(inn); }

} // namespace kesti::import
