#pragma once
// The decimal separator of the environment's regional settings
// (LC_NUMERIC), read without touching the process's own locale.
namespace kesti::shared {

char localeDecimalSeparator();   // '.' when the settings say nothing usable

} // namespace kesti::shared
