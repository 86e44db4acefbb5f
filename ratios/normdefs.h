#pragma once
// The norms of the solvency and stability ratios, described once: the text
// the pages print as the norm, the limits that split the values into zones,
// and for each zone the verdict the conclusion writes and whether the
// ratio's page marks it "да". Only constant data, so that the pages
// (libKestiRep) and the analyses read the same table; below both, it
// includes nothing of the program.
#include <array>
#include <string_view>

namespace kesti::ratios {

struct NormLimit {
    double at;
    // The limit is the top of a quoted interval: a value equal to it still
    // belongs to the zone below (0,7 is within "0,1–0,7"). Otherwise it is a
    // minimum, and a value equal to it is already in the zone above.
    bool intervalTop = false;
};

struct NormZone {
    std::string_view verdict;   // UTF-8, lower case: what follows the value in a sentence
    bool meets;                 // the page's mark: "да"
};

struct NormDef {
    std::string_view text;   // UTF-8, as the page shows it
    int limits;              // how many of `limit` are used, ascending
    std::array<NormLimit, 3> limit;
    std::array<NormZone, 4> zone;   // limits + 1 of them
};

// The ratios of the solvency page (L1–L4, L6, L7; L5 is judged by its
// change) and of the stability page (U1–U5).
enum NormId : int {
    kNormL1, kNormL2, kNormL3, kNormL4, kNormL6, kNormL7,
    kNormU1, kNormU2, kNormU3, kNormU4, kNormU5,
    kNormCount
};

inline constexpr std::array<NormDef, kNormCount> kNorms = {{
    {"не менее 1", 1, {{{1}}}, {{{"ниже норматива", false}, {"соответствует нормативу", true}}}},
    {"0,1–0,7",
     2,
     {{{0.1}, {0.7, true}}},
     {{{"ниже нижней границы норматива", false},
       {"в пределах норматива", true},
       {"выше верхней границы норматива, что не является недостатком: свободных денежных средств больше, "
        "чем нужно для текущих платежей",
        true}}}},
    {"допустимое 0,7–0,8; желательно не менее 1,5",
     3,
     {{{0.7}, {0.8, true}, {1.5}}},
     {{{"ниже допустимого значения", false},
       {"в пределах допустимого значения", true},
       {"выше допустимого значения, что не является недостатком, но ниже желательного", true},
       {"не ниже желательного значения", true}}}},
    {"необходимое 1,0; оптимальное не менее 2,0",
     2,
     {{{1}, {2}}},
     {{{"ниже необходимого значения", false},
       {"не ниже необходимого значения, но ниже оптимального", false},
       {"не ниже оптимального значения", true}}}},
    {"не менее 0,5 (зависит от отрасли)", 1, {{{0.5}}},
     {{{"ниже норматива", false}, {"соответствует нормативу", true}}}},
    {"не менее 0,1", 1, {{{0.1}}}, {{{"ниже норматива", false}, {"соответствует нормативу", true}}}},
    {"не выше 1,5",
     2,
     {{{0}, {1.5, true}}},
     {{{"отрицателен, так как собственный капитал отрицателен", false},
       {"соответствует нормативу", true},
       {"выше норматива", false}}}},
    {"нижняя граница 0,1; оптимальное не менее 0,5",
     2,
     {{{0.1}, {0.5}}},
     {{{"ниже нижней границы норматива", false},
       {"не ниже нижней границы норматива, но ниже оптимального значения", true},
       {"не ниже оптимального значения", true}}}},
    {"не менее 0,4–0,6",
     2,
     {{{0.4}, {0.6, true}}},
     {{{"ниже норматива", false},
       {"в пределах норматива", true},
       {"выше норматива, что не является недостатком: собственный капитал составляет большую часть "
        "источников",
        true}}}},
    {"не менее 0,7; оптимальное около 1,5", 1, {{{0.7}}},
     {{{"ниже норматива", false}, {"соответствует нормативу", true}}}},
    {"не менее 0,6", 1, {{{0.6}}}, {{{"ниже норматива", false}, {"соответствует нормативу", true}}}},
}};

constexpr const NormDef &norm(NormId id) { return kNorms[size_t(id)]; }

// The zone (0 .. limits) of a value as norms test it (rounded to 6 decimals).
constexpr int normZone(const NormDef &n, double tested)
{
    int z = 0;
    for (int i = 0; i < n.limits; ++i) {
        const NormLimit &l = n.limit[size_t(i)];
        if (tested > l.at || (tested == l.at && !l.intervalTop))
            ++z;
    }
    return z;
}

} // namespace kesti::ratios
