#pragma once
// Pieces that several page descriptions share: value columns, the common
// header layouts and the code texts of marks.
#include "writers/generic.h"

#include <initializer_list>
#include <string_view>

namespace kestirep::pagedefs {

using namespace kestirep::generic;

// One value column of a row: array `array` at the row's element, in a form.
struct Col {
    int array;
    Form form;
    bool crossed = false;   // the row shows "Х" here
};
inline Col plain(int array) { return {array, Form::Plain}; }
inline Col sign(int array) { return {array, Form::Signed}; }
inline Col bare(int array) { return {array, Form::Bare}; }
inline Col crossCol() { return {0, Form::Plain, true}; }

// A row whose cells are element `element` of the given columns' arrays.
inline Row row(std::string_view label, int element, Digits digits, std::initializer_list<Col> cols)
{
    Row r;
    r.label = label;
    for (const Col &c : cols)
        r.cells.push_back(c.crossed ? cross() : number(c.array, element, digits, c.form));
    return r;
}

// Number forms by kind of value.
constexpr Digits kMoney = Digits::Money;
constexpr Digits kCoef = Digits::Coef;
constexpr Digits kPercent = Digits::Percent;
constexpr Digits kDays = Digits::Zero;
constexpr Digits kHeads = Digits::Zero;

// "да" / "нет" of a norm test; 0 (not tested or not computable) shows "-".
inline const CodeTexts &markTexts()
{
    static const CodeTexts texts{{1, "да"}, {2, "нет"}};
    return texts;
}

// Ratios with norms: 7 columns in two header rows.
inline std::vector<std::vector<HeaderCell>> headerRatios()
{
    return {{{"Показатель", 2}, {"Нормативное значение", 2}, {"На начало периода", 2},
             {"На конец периода", 2}, {"Изменение (+, -)", 2}, {"Соответствие нормативу", 1, 2}},
            {{"на начало"}, {"на конец"}}};
}
// Two dates.
inline std::vector<std::vector<HeaderCell>> headerDates()
{
    return {{{"Показатель"}, {"На начало периода"}, {"На конец периода"}, {"Изменение (+, -)"}}};
}
// Two years.
inline std::vector<std::vector<HeaderCell>> headerYears()
{
    return {{{"Показатель"}, {"За прошлый период"}, {"За отчетный период"}, {"Изменение (+, -)"}}};
}
// The reporting year only.
inline std::vector<std::vector<HeaderCell>> headerReportingYear()
{
    return {{{"Показатель"}, {"За отчетный период"}}};
}
// Movement of a form 5 section: 12 columns.
inline std::vector<std::vector<HeaderCell>> headerMovement(std::string_view in, std::string_view out)
{
    return {{{"Показатель", 2},
             {"Остаток на начало периода", 1, 2},
             {in, 1, 2},
             {out, 1, 2},
             {"Остаток на конец периода", 1, 2},
             {"Изменение (+, -)", 1, 2},
             {"Темп роста остатка, %", 2}},
            {{"сумма"}, {"%"}, {"сумма"}, {"%"}, {"сумма"}, {"%"}, {"сумма"}, {"%"}, {"суммы"},
             {"удельного веса"}}};
}

} // namespace kestirep::pagedefs
