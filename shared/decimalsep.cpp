/*
 * Reads the radix character from a temporary locale object built from the environment.
 */
#include "shared/decimalsep.h"

#include <langinfo.h>
#include <locale.h>

namespace kesti::shared {

char localeDecimalSeparator()
{
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0))
        return '.';
    const char *radix = nl_langinfo_l(RADIXCHAR, loc);
    // A radix of more than one byte does not fit a char, so it becomes '.' as well.
    const char separator = (radix && radix[0] && !radix[1]) ? radix[0] : '.';
    freelocale(loc);
    return separator;
}

} // namespace kesti::shared
