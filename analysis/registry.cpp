// Every analysis action: its name, the title suffix of its page, its
// computation and its writer. The menus and `kesti-cli report` read this
// table; a new analysis is one more row.
#include "analysis/analyses.h"
#include "analysis/further.h"
#include "analysis/checks.h"
#include "analysis/dynamics.h"

namespace kesti::analysis {

namespace {

// A row gives the action name, the title suffix, the compute function, the writer and, for the T7
// rows, a run function of their own. The number in writerCall goes with the count of arrays the
// compute function returns: computeT2_03 returns three and its row says 3, computeT5_02 returns
// eleven and its row says 11. Changing one means changing the other. T6_07 and T6_07_2 share one
// writer because receivablesPayables builds the same three arrays for both methods. T7_01 has no
// writer, so code that takes a writer from a row must allow for null there.
const Analysis kAnalyses[] = {
    {"T2_02", " - Сравнительный аналитический баланс", computeT2_02, writerCall<KestiSend202, 8>},
    {"T2_03", " - Горизонтальный анализ баланса", computeT2_03, writerCall<KestiSend203, 3>},
    {"T2_04", " - Анализ ликвидности баланса", computeT2_04, writerCall<KestiSend204, 6>},
    {"T2_19", " - Динамика состояния активов по кварталам", computeT2_19, writerCall<KestiSend219, 10>},
    {"T2_20", " - Динамика источников имущества по кварталам", computeT2_20, writerCall<KestiSend220, 10>},
    {"T3_01", " - Факторный анализ прибыли", computeT3_01, writerCall<KestiSend301, 6>},
    {"T4_01", " - Анализ движения собственного капитала", computeT4_01, writerCall<KestiSend401, 8>},
    {"T5_02", " - Анализ отчета о движении денежных средств прямым методом", computeT5_02,
     writerCall<KestiSend502, 11>},
    {"T6_01", " - Анализ заемных средств", computeT6_01, writerCall<KestiSend601, 6>},
    {"T6_07", " - Сравнительный анализ дебиторской и кредиторской задолженности 1", computeT6_07,
     writerCall<KestiSend607, 3>},
    {"T6_07_2", " - Сравнительный анализ дебиторской и кредиторской задолженности 2", computeT6_07_2,
     writerCall<KestiSend607, 3>},
    // The further analyses.
    {"T2_06", " - Коэффициенты платежеспособности", computeT2_06, writerCall<KestiSend206, 5>},
    {"T2_07", " - Оценка структуры баланса", computeT2_07, writerCall<KestiSend207, 4>},
    {"T2_08", " - Система показателей Бивера", computeT2_08, writerCall<KestiSend208, 4>},
    {"T2_11", " - Показатели финансовой устойчивости", computeT2_11, writerCall<KestiSend211, 5>},
    {"T2_12", " - Определение типа финансовой ситуации", computeT2_12, writerCall<KestiSend212, 3>},
    {"T2_18", " - Классификация уровня финансового состояния организации", computeT2_18, writerCall<KestiSend218, 4>},
    {"T2_21", " - Классификация уровня финансового состояния организации по кварталам", computeT2_21, writerCall<KestiSend221, 10>},
    {"T2_23", " - Значения коэффициентов деловой активности - метод №1", computeT2_23, writerCall<KestiSend223, 3>},
    {"T2_23_2", " - Значения коэффициентов деловой активности - метод №2", computeT2_23_2, writerCall<KestiSend2232, 1>},
    {"T2_25", " - Расчет потребности в собственном оборотном капитале", computeT2_25, writerCall<KestiSend225, 4>},
    {"T3_02", " - Анализ затрат по элементам", computeT3_02, writerCall<KestiSend302, 7>},
    {"T3_05", " - Факторный анализ затрат", computeT3_05, writerCall<KestiSend305, 7>},
    {"T3_06", " - Анализ критического объема реализации", computeT3_06, writerCall<KestiSend306, 4>},
    {"T3_10", " - Влияние факторов на чистую прибыль отчетного периода", computeT3_10, writerCall<KestiSend310, 4>},
    {"T3_11", " - Внутригодовая динамика влияния факторов на прибыль", computeT3_11, writerCall<KestiSend311, 7>},
    {"T3_12", " - Динамика влияния факторов на рентабельность продаж, %", computeT3_12, writerCall<KestiSend312, 6>},
    {"T3_13", " - Показатели рентабельности, %", computeT3_13, writerCall<KestiSend313, 3>},
    {"T4_02", " - Расчет чистых активов в балансовой оценке", computeT4_02, writerCall<KestiSend402, 3>},
    {"T5_04", " - Движение денежных средств (косвенный метод)", computeT5_04, writerCall<KestiSend504, 2>},
    {"T6_02", " - Анализ состава и движения дебиторской задолженности", computeT6_02, writerCall<KestiSend602, 11>},
    {"T6_03", " - Анализ оборачиваемости дебиторской задолженности - Метод №1", computeT6_03, writerCall<KestiSend603, 3>},
    {"T6_03_2", " - Анализ оборачиваемости дебиторской задолженности - Метод №2", computeT6_03_2, writerCall<KestiSend6032, 1>},
    {"T6_04", " - Анализ оборачиваемости кредиторской задолженности - Метод №1", computeT6_04, writerCall<KestiSend604, 3>},
    {"T6_04_02", " - Анализ оборачиваемости кредиторской задолженности - Метод №2", computeT6_04_02, writerCall<KestiSend60402, 1>},
    {"T6_05", " - Анализ состава и движения кредиторской задолженности", computeT6_05, writerCall<KestiSend605, 11>},
    {"T6_8", " - Анализ объема, структуры и динамики нематериальных активов", computeT6_8, writerCall<KestiSend608, 12>},
    {"T6_10", " - Анализ эффективности нематериальных активов", computeT6_10, writerCall<KestiSend610, 4>},
    {"T6_11", " - Анализ наличия и движения основных средств", computeT6_11, writerCall<KestiSend611, 12>},
    {"T6_12", " - Анализ состояния и эффективности использования основных средств", computeT6_12, writerCall<KestiSend612, 4>},
    {"T6_13", " - Анализ состава и движения средств финансирования", computeT6_13, writerCall<KestiSend613, 12>},
    // The summary over the firm's periods and the control ratios.
    {"T7_01", " - Динамика основных показателей", computeT7_01, nullptr, runT7_01},
    {"T7_02", " - Заключение о финансовом состоянии", computeT7_02, writerCall<KestiSend702, 2>, runT7_02},
    {"T7_03", " - Контрольные соотношения", computeT7_03, writerCall<KestiSend703, 4>, runT7_03},
};

} // namespace

// The span views the static table itself, so it stays valid for the whole run and copies no row.
// Rows come in table order, which is not the order of the names: T6_07 precedes T2_06. The menu
// order is set separately in app/actions.cpp.
std::span<const Analysis> analyses() { return kAnalyses; }

// The result points into the static table, so the caller must not free it and may keep it. The
// name has to match exactly, including case and the uneven spelling of some rows: "T6_8" is found,
// while "T6_08" is not.
const Analysis *findAnalysis(std::string_view action)
{
    // The comparison is by characters, so any text with the same spelling will do. The first match
    // ends the search, so action names have to be unique: a second row with the same name would
    // never be reached from here.
    for (const Analysis &a : kAnalyses)
        if (action == a.action)
            return &a;
    // Not every menu action is an analysis of this table. SummaryTable, for example, has an entry
    // in app/actions.cpp and no row here, so looking it up ends with null, which callers must test
    // before using the result.
    return nullptr;
}

} // namespace kesti::analysis
