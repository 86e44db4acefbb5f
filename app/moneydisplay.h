#pragma once
// The money display lives with the entry code, which the register and the
// entry windows share.
#include "entry/moneydisplay.h"

namespace kesti::app {
using kesti::MoneyDisplay;
}
