// Every analysis action: its name, the title suffix of its page, its
// computation and its writer. The menus and `kesti-cli report` read this
// table; a new analysis is one more row.
#include "analysis/analyses.h"

namespace kesti::analysis {

namespace {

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
    // Further analyses follow here.
};

} // namespace

std::span<const Analysis> analyses() { return kAnalyses; }

const Analysis *findAnalysis(std::string_view action)
{
    for (const Analysis &a : kAnalyses)
        if (action == a.action)
            return &a;
    return nullptr;
}

} // namespace kesti::analysis
