#pragma once
// The control ratios between the statements, described once: each check
// is a line of one table that must equal a line of another by the forms'
// own definitions. Only constant data, so that the page of the checks
// (libKestiRep) and their evaluation (analysis/checks.h) read the same list;
// below both, it includes nothing of the program.
#include <array>
#include <string_view>

namespace kesti::ratios {

struct CheckSide {
    std::string_view table;    // "BALANS_OLD"
    std::string_view column;   // "A300"
};

struct CheckDef {
    std::string_view text;     // UTF-8, as the page and kesti-cli say it
    CheckSide left, right;
};

inline constexpr std::array<CheckDef, 16> kCheckDefs = {{
    {"Актив (стр. 300) равен пассиву (стр. 700) на начало периода", {"BALANS_OLD", "A300"}, {"BALANS_OLD", "P700"}},
    {"Актив (стр. 300) равен пассиву (стр. 700) на конец периода", {"BALANS", "A300"}, {"BALANS", "P700"}},
    {"Актив (стр. 300) равен пассиву (стр. 700) на 01.04", {"BALANS_04", "A300"}, {"BALANS_04", "P700"}},
    {"Актив (стр. 300) равен пассиву (стр. 700) на 01.07", {"BALANS_07", "A300"}, {"BALANS_07", "P700"}},
    {"Актив (стр. 300) равен пассиву (стр. 700) на 01.10", {"BALANS_10", "A300"}, {"BALANS_10", "P700"}},
    {"Остаток денежных средств на начало года (ф. 4, стр. 010) равен денежным средствам баланса на "
     "начало периода (стр. 260)",
     {"FORMA4", "S010"}, {"BALANS_OLD", "A260"}},
    {"Остаток денежных средств (ф. 4, стр. 260) равен денежным средствам баланса на конец периода "
     "(стр. 260)",
     {"FORMA4", "S260"}, {"BALANS", "A260"}},
    {"Уставный капитал на конец периода (ф. 3, стр. 010) равен стр. 410 баланса", {"FORMA3", "S010"}, {"BALANS", "P410"}},
    {"Добавочный капитал на конец периода (ф. 3, стр. 020) равен стр. 420 баланса", {"FORMA3", "S020"}, {"BALANS", "P420"}},
    {"Резервный фонд на конец периода (ф. 3, стр. 030) равен резервному капиталу баланса (стр. 430)",
     {"FORMA3", "S030"}, {"BALANS", "P430"}},
    {"Фонд социальной сферы на конец периода (ф. 3, стр. 060) равен стр. 440 баланса", {"FORMA3", "S060"}, {"BALANS", "P440"}},
    {"Целевые финансирование и поступления на конец периода (ф. 3, стр. 070) равны стр. 450 баланса",
     {"FORMA3", "S070"}, {"BALANS", "P450"}},
    {"Долгосрочные кредиты банков на конец периода (ф. 5, стр. 110) равны стр. 511 баланса",
     {"FORMA5_1", "S110"}, {"BALANS", "P511"}},
    {"Прочие долгосрочные займы на конец периода (ф. 5, стр. 120) равны стр. 512 баланса",
     {"FORMA5_1", "S120"}, {"BALANS", "P512"}},
    {"Краткосрочные кредиты на конец периода (ф. 5, стр. 130) равны стр. 611 баланса", {"FORMA5_1", "S130"}, {"BALANS", "P611"}},
    {"Краткосрочные займы на конец периода (ф. 5, стр. 140) равны стр. 612 баланса", {"FORMA5_1", "S140"}, {"BALANS", "P612"}},
}};

// What a check found, as the page codes it.
enum class CheckState { NotApplicable = 3, Holds = 1, Differs = 2 };

} // namespace kesti::ratios
