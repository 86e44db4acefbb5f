#pragma once
// Keyboard work of the windows: date pickers that take typed digits after
// one click, and tab orders given as a list.
#include <vector>

class QDateTimeEdit;
class QWidget;

namespace kesti::app {

// A click on a section of the picker (day, month, year) selects it, so
// that the digits typed next replace it instead of being refused.
void selectSectionOnClick(QDateTimeEdit *picker);

// Tab runs through `widgets` in the order given.
void chainTabOrder(const std::vector<QWidget *> &widgets);

} // namespace kesti::app
