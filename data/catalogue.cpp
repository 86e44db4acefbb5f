/*
 * Holds the fixed description of the program's tables: for each one its data source, caption,
 * column set and columns with type, length, kind and caption. The statement tables are not written
 * out one by one. Tables with the same lines share a set, and a letter per table tells how a line
 * behaves there. The first call of tables() runs build(), which puts BASIS first, then walks
 * kOpeningOrder, finds each name's set and position in statementSets() and turns the letters into
 * columns. The lookups below read that one list, while addedTables() keeps two more tables outside
 * it. Names are views of string literals or of strings owned by sourceName(), so they stay valid
 * while the program runs.
 */
#include "data/catalogue.h"

#include <array>
#include <deque>
#include <stdexcept>
#include <string>

namespace kesti {

namespace {

// A line of a column set: its name, caption and, per table of the set (in
// the order of the set's table list), one letter for its kind there:
//   E entered, N stored not offered, C computed (no column),
//   L computed with the column left empty, Z left empty, - absent.
struct Line {
    // The column name, the same in each table of the set that has the line. It is unique only
    // within a set: S010 is a line of Form2, Form3 and Form4 with a different meaning in each, so
    // a line name needs its table beside it.
    std::string_view name;
    // Must have exactly as many letters as the set has tables; build() throws otherwise. For S180
    // of Form4, "ENEN" reads: entered in FORMA4 and FORMA4_INVEST, stored but not offered in
    // FORMA4_OSN and FORMA4_FINANS.
    std::string_view kinds;
    // May be empty and may repeat within a set ("Итого" stands three times in Form5_3), so a
    // caption cannot identify a line.
    std::string_view caption;
};

// One table of a set. The name has to match an entry of kOpeningOrder letter for letter: a table
// listed in a set but absent from that order is left out of tables() without an error.
struct TableInfo {
    std::string_view name;
    std::string_view caption;
};

// A family of tables with the same lines. Adding a table means appending it to the table list,
// appending a letter to every line of the set, and entering its name in kOpeningOrder with the
// array size raised.
struct SetInfo {
    // Copied into each Table built from this set, so code can tell the families apart without
    // comparing names; isAmountLine() uses it that way.
    ColumnSet set;
    // Reordering these entries without reordering the letters in every line would give tables each
    // other's column kinds, and no check would notice, since the counts still agree.
    std::vector<TableInfo> tables;   // the order the kind letters follow
    // Their order becomes the column order of each built table, after MAS_ID.
    std::vector<Line> lines;
};

// The opening order: BASIS first, then these.
constexpr std::array<std::string_view, 36> kOpeningOrder = {
    "BALANS", "BALANS_OLD", "BALANS_04", "BALANS_07", "BALANS_10",
    "FORMA2", "FORMA2_04", "FORMA2_07", "FORMA2_10", "FORMA2_OLD",
    "FORMA3", "FORMA3_POST", "FORMA3_ISPOL", "FORMA3_OLD",
    "FORMA4", "FORMA4_OSN", "FORMA4_INVEST", "FORMA4_FINANS",
    "FORMA5_1", "FORMA5_1_POL", "FORMA5_1_POG", "FORMA5_1_OLD",
    "FORMA5_2", "FORMA5_2_VOZN", "FORMA5_2_POG", "FORMA5_2_OLD",
    "FORMA5_3", "FORMA5_3_POST", "FORMA5_3_OUT", "FORMA5_3_OLD",
    "FORMA5_4", "FORMA5_4_NACHISL", "FORMA5_4_ISPOLZ", "FORMA5_4_OLD",
    "FORMA5_6", "FORMA5_6_OLD",
};

// Statement tables whose MAS_ID may be empty.
constexpr std::array<std::string_view, 10> kOptionalMasId = {
    "BALANS_04", "BALANS_07", "BALANS_10", "FORMA2_04", "FORMA2_07",
    "FORMA2_10", "FORMA5_2", "FORMA5_2_OLD", "FORMA5_3", "FORMA5_3_OLD",
};

// The source data for build(). Line order here is column order, and a table's place in its set
// picks its letter; the order of the tables in the finished catalogue comes from kOpeningOrder
// instead.
const std::vector<SetInfo> &statementSets()
{
    // Built once, on the first call, and kept, so the pointers build() takes into it stay good.
    // The views inside refer to string literals, which live as long as the program.
    static const std::vector<SetInfo> sets = {
        {ColumnSet::Balance,
         {{"BALANS", "Бухгалтерский баланс (форма №1) на конец отчетного периода"},
          {"BALANS_OLD", "Бухгалтерский баланс (форма №1) на начало отчетного периода"},
          {"BALANS_04", "Промежуточный бухгалтерский баланс на 01.04"},
          {"BALANS_07", "Промежуточный бухгалтерский баланс на 01.07"},
          {"BALANS_10", "Промежуточный бухгалтерский баланс на 01.10"}},
         {
             {"A110", "CCCCC", "Нематериальные активы"},
             {"A111", "EEEEE", "патенты, лицензии, товарные знаки, и т.п. активы"},
             {"A112", "EEEEE", "организационные расходы"},
             {"A113", "EEEEE", "деловая репутация организации"},
             {"A114", "NNNNN", ""},
             {"A120", "CCCCC", "Основные средства"},
             {"A121", "EEEEE", "земельные участки и объекты природопользования"},
             {"A122", "EEEEE", "здания, машины, оборудование"},
             {"A123", "NNNNN", ""},
             {"A130", "EEEEE", "Незавершенное строительство"},
             {"A135", "CCCCC", "Доходные вложения в материальные ценности"},
             {"A136", "EEEEE", "имущество для передачи в лизинг"},
             {"A137", "EEEEE", "имущество предоставляемое по договору проката"},
             {"A138", "NNNNN", ""},
             {"A140", "CCCCC", "Долгосрочные финансовые вложения"},
             {"A141", "EEEEE", "инвестиции в дочерние общества"},
             {"A142", "EEEEE", "инвестиции в зависимые общества"},
             {"A143", "EEEEE", "инвестиции в другие организации"},
             {"A144", "EEEEE", "займы предоставленные (более 12 мес.)"},
             {"A145", "EEEEE", "прочие долгосрочные финансовые вложения"},
             {"A150", "EEEEE", "Прочие внеоборотные активы"},
             {"A190", "CCCCC", "ИТОГО ПО РАЗДЕЛУ I."},
             {"A210", "CCCCC", "Запасы"},
             {"A211", "EEEEE", "сырье, материалы и другие аналогичные ценности"},
             {"A212", "EEEEE", "животные на выращивании и откорме"},
             {"A213", "EEEEE", "затраты в незавершенном производстве"},
             {"A214", "EEEEE", "готовая продукция и товары для перепродажи"},
             {"A215", "EEEEE", "товары отгруженные"},
             {"A216", "EEEEE", "расходы будущих периодов"},
             {"A217", "EEEEE", "прочие запасы и затраты"},
             {"A220", "EEEEE", "НДС по приобретенным ценностям"},
             {"A230", "CCCCC", "Дебиторская задолженность (более 12 мес.)"},
             {"A231", "EEEEE", "покупатели и заказчики"},
             {"A232", "EEEEE", "векселя к получению"},
             {"A233", "EEEEE", "задолженность дочерних и зависимых обществ"},
             {"A234", "EEEEE", "авансы выданные"},
             {"A235", "EEEEE", "прочие дебиторы"},
             {"A240", "CCCCC", "Дебиторская задолженность (до 12 мес.)"},
             {"A241", "EEEEE", "покупатели и заказчики"},
             {"A242", "EEEEE", "векселя к получению"},
             {"A243", "EEEEE", "задолженность дочерних и зависимых обществ"},
             {"A244", "EEEEE", "задолженность участников в уставный капитал"},
             {"A245", "EEEEE", "авансы выданные"},
             {"A246", "EEEEE", "прочие дебиторы"},
             {"A250", "CCCCC", "Краткосрочные финансовые вложения"},
             {"A251", "EEEEE", "займы предоставленные (до 12 мес.)"},
             {"A252", "EEEEE", "собственные акции, выкупленные у акционеров"},
             {"A253", "EEEEE", "прочие краткосрочные финансовые вложения"},
             {"A260", "CCCCC", "Денежные средства"},
             {"A261", "EEEEE", "касса"},
             {"A262", "EEEEE", "расчетные счета"},
             {"A263", "EEEEE", "валютные счета"},
             {"A264", "EEEEE", "прочие денежные средства"},
             {"A270", "EEEEE", "Прочие оборотные активы"},
             {"A290", "CCCCC", "ИТОГО ПО РАЗДЕЛУ II."},
             {"A300", "CCCCC", "Б А Л А Н С"},
             {"P410", "EEEEE", "Уставный капитал"},
             {"P420", "EEEEE", "Добавочный капитал"},
             {"P430", "CCCCC", "Резервный капитал"},
             {"P431", "EEEEE", "резервные фонды по законодательству"},
             {"P432", "EEEEE", "резервы по уставу"},
             {"P440", "EEEEE", "Фонд социальной сферы"},
             {"P450", "EEEEE", "Целевые финансирование и поступления"},
             {"P460", "EEEEE", "Нераспределенная прибыль прошлых лет"},
             {"P465", "EEEEE", "Непокрытый убыток прошлых лет ( )"},
             // The opening balance offers neither line of the reporting year.
             {"P470", "ENEEE", "Нераспределенная прибыль отчетного года"},
             {"P475", "ENEEE", "Непокрытый убыток отчетного года ( )"},
             {"P490", "CCCCC", "ИТОГО ПО РАЗДЕЛУ III."},
             {"P510", "CCCCC", "Заемные средства"},
             {"P511", "EEEEE", "кредиты банков (погашение более чем через 12 мес.)"},
             {"P512", "EEEEE", "заемные средства (погашение более чем через 12 мес.)"},
             {"P520", "EEEEE", "Прочие долгосрочные обязательства"},
             {"P590", "CCCCC", "ИТОГО ПО РАЗДЕЛУ IV."},
             {"P610", "CCCCC", "Заемные средства"},
             {"P611", "EEEEE", "кредиты банков (погашение в течение 12 мес.)"},
             {"P612", "EEEEE", "заемные средства (погашение в течение 12 мес.)"},
             {"P620", "CCCCC", "Кредиторская задолженность"},
             {"P621", "EEEEE", "поставщики и подрядчики"},
             {"P622", "EEEEE", "векселя к уплате"},
             {"P623", "EEEEE", "задолженность перед дочерними и завис. обществами"},
             {"P624", "EEEEE", "задолженность перед персоналом организации"},
             {"P625", "EEEEE", "задолженность перед гос. внебюджетными фондами"},
             {"P626", "EEEEE", "задолженность перед бюджетом"},
             {"P627", "EEEEE", "авансы полученные"},
             {"P628", "EEEEE", "прочие кредиторы"},
             {"P630", "EEEEE", "Задолженность участникам по выплате доходов"},
             {"P640", "EEEEE", "Доходы будущих периодов"},
             {"P650", "EEEEE", "Резервы предстоящих расходов и платежей"},
             {"P660", "EEEEE", "Прочие краткосрочные обязательства"},
             {"P690", "CCCCC", "ИТОГО ПО РАЗДЕЛУ V."},
             {"P700", "CCCCC", "Б А Л А Н С"},
             // Liquidity groups.
             {"A1", "CCCCC", "Наиболее ликвидные активы"},
             {"A2", "CCCCC", "Быстрореализуемые активы"},
             {"A3", "CCCCC", "Медленно реализуемые активы"},
             {"A4", "CCCCC", "Труднореализуемые активы"},
             {"P1", "CCCCC", "Наиболее срочные обязательства"},
             {"P2", "CCCCC", "Краткосрочные пассивы"},
             {"P3", "CCCCC", "Долгосрочные пассивы"},
             {"P4", "CCCCC", "Постоянные, или устойчивые пассивы"},
         }},
        {ColumnSet::Form2,
         {{"FORMA2", "Отчет о прибылях и убытках (форма №2) за отчетный период"},
          {"FORMA2_OLD", "Отчет о прибылях и убытках (форма №2) за аналогичный период предыдущего года"},
          {"FORMA2_04", "Промежуточный отчет о прибылях и убытках на 01.04"},
          {"FORMA2_07", "Промежуточный отчет о прибылях и убытках на 01.07"},
          {"FORMA2_10", "Промежуточный отчет о прибылях и убытках на 01.10"}},
         {
             {"S010", "CCCCC", "Выручка (нетто) от продажи"},
             {"S011", "EEEEE", "продукции"},
             {"S012", "EEEEE", "товаров"},
             {"S013", "EEEEE", "услуг промышленного характера"},
             {"S014", "NNNNN", ""},
             {"S020", "CCCCC", "Себестоимость проданных товаров и т.д."},
             {"S021", "EEEEE", "продукции"},
             {"S022", "EEEEE", "товаров"},
             {"S023", "EEEEE", "услуг промышленного характера"},
             {"S024", "NNNNN", ""},
             {"S029", "CCCCC", "Валовая прибыль"},
             {"S030", "EEEEE", "Коммерческие расходы"},
             {"S040", "EEEEE", "Управленческие расходы"},
             {"S050", "CCCCC", "Прибыль (убыток) от продаж"},
             {"S060", "EEEEE", "Проценты к получению"},
             {"S070", "EEEEE", "Проценты к уплате"},
             {"S080", "EEEEE", "Доходы от участия в других организациях"},
             {"S090", "EEEEE", "Прочие операционные доходы"},
             {"S100", "EEEEE", "Прочие операционные расходы"},
             {"S120", "EEEEE", "Внереализационные доходы"},
             {"S130", "EEEEE", "Внереализационные расходы"},
             {"S140", "CCCCC", "Прибыль (убыток) до налогообложения"},
             {"S150", "EEEEE", "Налог на прибыль и иные аналогичные платежи"},
             {"S160", "CCCCC", "Прибыль (убыток) от обычной деятельности"},
             {"S170", "EEEEE", "Чрезвычайные доходы"},
             {"S180", "EEEEE", "Чрезвычайные расходы"},
             {"S190", "CCCCC", "Чистая (нераспределенная) прибыль (убыток)"},
             {"INDEX", "--EEE", "Индекс инфляции за квартал"},
         }},
        {ColumnSet::Form3,
         {{"FORMA3", "Отчет об изменениях капитала (форма №3), остаток на конец периода"},
          {"FORMA3_POST", "Отчет об изменениях капитала (форма №3), поступило"},
          {"FORMA3_ISPOL", "Отчет об изменениях капитала (форма №3), израсходовано"},
          {"FORMA3_OLD", "Отчет об изменениях капитала (форма №3), остаток на начало периода"}},
         {
             {"S010", "LEEE", "Уставный (складочный) капитал"},
             {"S020", "LEEE", "Добавочный капитал"},
             {"S030", "LEEE", "Резервный фонд"},
             {"S040", "LEEE", ""},
             {"S050", "LEEE", "Нераспределенная прибыль прошлых лет"},
             {"S060", "LEEE", "Фонд социальной сферы"},
             {"S070", "LEEE", "Целевые финансирование и поступления"},
             {"S079", "CCCC", "ИТОГО по разделу I."},
             {"S080", "LEEE", "Всего"},
             {"S090", "LEEE", "Всего"},
         }},
        {ColumnSet::Form4,
         {{"FORMA4", "Отчет о движении денежных средств (форма №4), сумма"},
          {"FORMA4_OSN", "Отчет о движении денежных средств (форма №4), по текущей деятельности"},
          {"FORMA4_INVEST", "Отчет о движении денежных средств (форма №4), по инвестиционной деятельности"},
          {"FORMA4_FINANS", "Отчет о движении денежных средств (форма №4), по финансовой деятельности"}},
         {
             {"S010", "ENNN", "1. Остаток денежных средств на начало года"},
             {"S020", "EEEE", "2. Поступило денежных средств всего"},
             {"S030", "EENN", "выручка от продажи товаров, работ и услуг"},
             {"S040", "EEEE", "выручка от продажи основных средств и др."},
             {"S050", "EENN", "авансы, полученные от покупателей (заказч.)"},
             {"S060", "EEEE", "бюджетные ассигнования и др. цел. финансир."},
             {"S070", "EEEE", "безвозмездно"},
             {"S080", "EEEE", "кредиты полученные"},
             {"S085", "EEEE", "займы полученные"},
             {"S090", "EEEE", "дивиденды, проценты по фин. влож. из банка"},
             {"S110", "EEEE", "прочие поступления"},
             {"S120", "EEEE", "3. Направлено денежных средств - всего"},
             {"S130", "EEEE", "на оплату приобрет. товаров, работ, услуг"},
             {"S140", "ENNN", "на оплату труда"},
             {"S150", "ENNN", "отчисления в гос. внебюджетные фонды"},
             {"S160", "EEEE", "на выдачу подотчетных сумм"},
             {"S170", "EEEE", "на выдачу авансов"},
             {"S180", "ENEN", "на оплату долевого участия в строительстве"},
             {"S190", "ENEN", "на оплату машин, оборудования и транспорта"},
             {"S200", "EEEE", "на финансовые вложения"},
             {"S210", "ENEE", "на выплату дивидендов, процентов по ЦБ"},
             {"S220", "EENE", "на рассчеты с бюджетом"},
             {"S230", "EEEE", "на оплату по полученным кредитам, займам"},
             {"S250", "EEEE", "прочие выплаты, перечисления и т.п."},
             {"S260", "C---", "4. Остаток денежных средств"},
             {"S295", "E---", "Поступило из банка в кассу"},
         }},
        {ColumnSet::Form5_1,
         {{"FORMA5_1", "Приложение к балансу (форма №5), раздел 1, остаток на конец периода"},
          {"FORMA5_1_POL", "Приложение к балансу (форма №5), раздел 1, получено"},
          {"FORMA5_1_POG", "Приложение к балансу (форма №5), раздел 1, погашено"},
          {"FORMA5_1_OLD", "Приложение к балансу (форма №5), раздел 1, остаток на начало периода"}},
         {
             {"S110", "LEEE", "Долгосрочные кредиты банков"},
             {"S111", "LEEE", "не погашенные в срок"},
             {"S120", "LEEE", "Прочие долгосрочные займы"},
             {"S121", "LEEE", "не погашенные в срок"},
             {"S130", "LEEE", "Краткосрочные кредиты"},
             {"S131", "LEEE", "не погашенные в срок"},
             {"S140", "LEEE", "Краткосрочные займы"},
             {"S141", "LEEE", "не погашенные в срок"},
         }},
        {ColumnSet::Form5_2,
         {{"FORMA5_2", "Приложение к балансу (форма №5), раздел 2, остаток на конец периода"},
          {"FORMA5_2_VOZN", "Приложение к балансу (форма №5), раздел 2, возникло"},
          {"FORMA5_2_POG", "Приложение к балансу (форма №5), раздел 2, погашено"},
          {"FORMA5_2_OLD", "Приложение к балансу (форма №5), раздел 2, остаток на начало периода"}},
         {
             {"S210", "LEEE", "краткосрочная"},
             {"S211", "LEEE", "просроченная"},
             {"S212", "LEEE", "из нее длительностью свыше 3 мес."},
             {"S220", "LEEE", "долгосрочная"},
             {"S221", "LEEE", "просроченная"},
             {"S222", "LEEE", "из нее длительностью свыше 3 мес."},
             {"S223", "LEEE", "из стр. 220 задолженность, платежи по ко-"},
             {"S230", "LEEE", "краткосрочная"},
             {"S231", "LEEE", "просроченная"},
             {"S232", "LEEE", "из нее длительностью свыше 3 мес."},
             {"S240", "LEEE", "долгосрочная"},
             {"S241", "LEEE", "просроченная"},
             {"S242", "LEEE", "из нее длительностью свыше 3 мес."},
             {"S243", "LEEE", "из стр. 240 задолженность, платежи по ко-"},
             {"S250", "LEEE", "полученные"},
             {"S251", "LEEE", "от третьих лиц"},
             {"S260", "LEEE", "выданные"},
             {"S261", "LEEE", "третьим лицам"},
             {"S262", "ZNNN", ""},
             {"S263", "ZNNN", ""},
             {"S264", "ZNNN", ""},
             {"S265", "ZNNN", ""},
             {"S266", "ZNNN", ""},
             {"SSOM", "E--E", "сомнительная дебиторская задолженность"},
         }},
        {ColumnSet::Form5_3,
         {{"FORMA5_3", "Приложение к балансу (форма №5), раздел 3, остаток на конец периода"},
          {"FORMA5_3_POST", "Приложение к балансу (форма №5), раздел 3, поступило"},
          {"FORMA5_3_OUT", "Приложение к балансу (форма №5), раздел 3, выбыло"},
          {"FORMA5_3_OLD", "Приложение к балансу (форма №5), раздел 3, остаток на начало периода"}},
         {
             {"S310", "CCCC", "Права на объекты интеллектуальной собств-сти"},
             {"S311", "LEEE", "из авторских и иных договоров"},
             {"S312", "LEEE", "из патентов, свидетельств"},
             {"S313", "LEEE", "из прав \"ноу-хау\""},
             {"S314", "ZNNN", ""},
             {"S320", "LEEE", "Права на пользование природными объектами"},
             {"S330", "LEEE", "Организационные расходы"},
             {"S340", "LEEE", "Деловая репутация организации"},
             {"S349", "LEEE", "Прочие"},
             {"S350", "CCCC", "Итого"},
             {"S360", "LEEE", "Земельные участки и объекты природопользов."},
             {"S361", "LEEE", "Здания"},
             {"S362", "LEEE", "Сооружения"},
             {"S363", "LEEE", "Машины и оборудование"},
             {"S364", "LEEE", "Транспортные средства"},
             {"S365", "LEEE", "Производственный и хозяйственный инвентарь"},
             {"S366", "LEEE", "Рабочий скот"},
             {"S367", "LEEE", "Продуктивный скот"},
             {"S368", "LEEE", "Многолетние насаждения"},
             {"S369", "LEEE", "Другие виды основных средств"},
             {"S370", "CCCC", "Итого"},
             {"S371", "LEEE", "производственные"},
             {"S372", "LEEE", "непроизводственные"},
             {"S381", "LEEE", "Имущество для передачи в лизинг"},
             {"S382", "LEEE", "Имущество, предоставляемое в прокат"},
             {"S383", "LEEE", "Прочие"},
             {"S385", "CCCC", "Итого"},
             {"S393", "E--E", "Нематериальных активов"},
             {"S394", "C--C", "Основных средств - всего"},
             {"S395", "E--E", "- зданий и сооружений"},
             {"S396", "E--E", "- машин, оборуования, транспортных средств"},
             {"S397", "E--E", "- других"},
         }},
        {ColumnSet::Form5_4,
         {{"FORMA5_4", "Приложение к балансу (форма №5), раздел 4, остаток на конец периода"},
          {"FORMA5_4_NACHISL", "Приложение к балансу (форма №5), раздел 4, начислено"},
          {"FORMA5_4_ISPOLZ", "Приложение к балансу (форма №5), раздел 4, использовано"},
          {"FORMA5_4_OLD", "Приложение к балансу (форма №5), раздел 4, остаток на начало периода"}},
         {
             {"S410", "LEEE", "Собственные средства организации - всего"},
             {"S411", "LEEE", "прибыль, оставшаяся в распоряжении"},
             {"S420", "CCCC", "Привлеченные средства - всего"},
             {"S421", "LEEE", "кредиты банков"},
             {"S422", "LEEE", "заемные средства других организаций"},
             {"S423", "LEEE", "долевое участие в строительстве"},
             {"S424", "LEEE", "из бюджета"},
             {"S425", "LEEE", "из внебюджетных фондов"},
             {"S426", "LEEE", "прочие"},
             {"S430", "CCCC", "Всего собственных и привлеченных средств"},
             {"S440", "LEEE", "Незавершенное строительство"},
             {"S450", "LEEE", "Инвестиции в дочерние общества"},
             {"S460", "LEEE", "Инвестиции в зависимые общества"},
         }},
        {ColumnSet::Form5_6,
         {{"FORMA5_6", "Приложение к балансу (форма №5), раздел 6, за отчетный период"},
          {"FORMA5_6_OLD", "Приложение к балансу (форма №5), раздел 6, за предыдущий период"}},
         {
             {"S610", "EE", "Материальные затраты"},
             {"S620", "EE", "Затраты на оплату труда"},
             {"S630", "EE", "Отчисления на социальные нужды"},
             {"S640", "EE", "Амортизация"},
             {"S650", "EE", "Прочие расходы"},
             {"S660", "CC", "Итого по элементам затрат"},
             {"SPER", "CC", "Переменные"},
             {"SPOST", "EE", "Постоянные"},
         }},
    };
    return sets;
}

// Translates one letter of Line::kinds. The table and line names serve only the error message. The
// letter '-' has no kind, because it means there is no column; build() skips such lines before
// calling this.
ColumnKind kindOf(char letter, std::string_view table, std::string_view line)
{
    switch (letter) {
    case 'E': return ColumnKind::Entered;
    case 'N': return ColumnKind::NotOffered;
    case 'C': return ColumnKind::Computed;
    case 'L': return ColumnKind::ComputedEmpty;
    case 'Z': return ColumnKind::LeftEmpty;
    }
    // Reached for a letter outside the five above, such as a typing slip in the tables of letters.
    // The exception leaves through the first use of tables(), so the slip shows at once and not as
    // a wrongly treated column.
    throw std::logic_error("catalogue: bad kind of " + std::string(table) + "." + std::string(line));
}

// The key column that opens each table described here, kept in one place so that its type and kind
// agree everywhere. The 0 is the length, which is given only for Text columns. The caption is
// empty.
Column masId() { return {"MAS_ID", ColumnType::Integer, 0, ColumnKind::Key, ""}; }

// Gives the data source name of a statement table: FORMA2 becomes D_FORMA2, but FORMA2_04 becomes
// D_FORMA_2_04, with one more underscore. The result is a view, so its text must outlive the call:
// it is either a literal or a string kept in the static deque.
std::string_view sourceName(std::string_view table)
{
    // Data sources are D_ plus the table name, but the quarterly Form 2
    // ones were named after the form.
    static const std::array<std::pair<std::string_view, std::string_view>, 3> special = {{
        {"FORMA2_04", "D_FORMA_2_04"},
        {"FORMA2_07", "D_FORMA_2_07"},
        {"FORMA2_10", "D_FORMA_2_10"},
    }};
    // The exceptions are tried first; otherwise FORMA2_04 would get the composed name D_FORMA2_04,
    // which is not the name of its source.
    for (const auto &[t, s] : special)
        if (t == table)
            return s;
    // A deque keeps its elements in place when it grows at the end. A vector would move the
    // strings on reallocation, and a short string usually keeps its characters inside the object,
    // so views returned earlier would be left dangling.
    static std::deque<std::string> names;   // owns the composed names; never moves them
    // Each call that gets here adds a string, even for a name composed before. build() calls once
    // per table and its result is kept, so the deque stays small; a caller in a loop would make it
    // grow without end.
    names.push_back("D_" + std::string(table));
    return names.back();
}

// Describes the table of reporting periods, which is written out by hand because its columns have
// mixed types and belong to no lettered set.
Table makeBasis()
{
    Table t{"BASIS", "D_BASIS", "Отчетные периоды", ColumnSet::Basis, false, {}};
    // Text columns carry their length and the others 0. START and END share one caption.
    // INDEX_INFL is a Double like the statement lines, which is why isAmountLine() has to rule out
    // this table by its set.
    t.columns = {
        masId(),
        {"START", ColumnType::Date, 0, ColumnKind::Entered, "Дата начала/конца отчетного периода"},
        {"END", ColumnType::Date, 0, ColumnKind::Entered, "Дата начала/конца отчетного периода"},
        {"FIRM_NAME", ColumnType::Text, 100, ColumnKind::Entered, "Наименование фирмы"},
        {"ED_IZM", ColumnType::Text, 15, ColumnKind::Entered, "Валюта баланса"},
        {"INDEX_INFL", ColumnType::Double, 0, ColumnKind::Entered, "Индекс инфляции*"},
        {"RABOT", ColumnType::Integer, 0, ColumnKind::Entered, "Численность работников*"},
        {"DECIMAL", ColumnType::Integer, 0, ColumnKind::Entered, "Точность*"},
        {"R_K", ColumnType::Integer, 0, ColumnKind::Entered, "Округлять коэффициенты до"},
        {"R_P", ColumnType::Integer, 0, ColumnKind::Entered, "Округлять проценты до"},
    };
    return t;
}

// Assembles the list behind tables(). It throws std::logic_error when the data above disagree with
// each other: a name in no set, a line with the wrong number of letters, or an unknown letter.
std::vector<Table> build()
{
    std::vector<Table> out;
    // BASIS plus the 36 names of kOpeningOrder, so the vector does not reallocate while it fills.
    // A wrong number here would cost only time.
    out.reserve(37);
    // BASIS has to be the first element: statementTables() leaves out index 0 without looking at
    // the name.
    out.push_back(makeBasis());
    // The opening order and the order within a set differ, so the position must be looked up.
    // FORMA2_04 is the second Form 2 table to open but stands at position 2 of its set, counted
    // from 0. Taking 1 instead would read the letters of FORMA2_OLD, and the INDEX column
    // ("--EEE") would vanish from FORMA2_04.
    for (std::string_view name : kOpeningOrder) {
        const SetInfo *found = nullptr;
        size_t pos = 0;
        for (const SetInfo &s : statementSets())
            for (size_t i = 0; i < s.tables.size(); ++i)
                if (s.tables[i].name == name) {
                    // The search runs on after a match, so if a name stood in two sets the last
                    // would win. Each name stands in one set, and the data are small enough for
                    // the full scan not to matter.
                    found = &s;
                    pos = i;
                }
        // Catches a name spelled differently in the two lists. It also catches an entry deleted
        // from kOpeningOrder while its size stays 36: the array is then filled up with an empty
        // name, which no set has.
        if (!found)
            throw std::logic_error("catalogue: no column set for " + std::string(name));
        // Becomes true if the name is in kOptionalMasId. For BALANS_04 it is true and the table's
        // flag below is false; for BALANS it stays false and the flag is true, meaning MAS_ID must
        // be filled.
        bool optional = false;
        for (std::string_view o : kOptionalMasId)
            optional = optional || o == name;
        Table t{name, sourceName(name), found->tables[pos].caption, found->set, !optional, {}};
        // One more than the lines, for MAS_ID. This is an upper limit, since lines marked '-' give
        // no column: Form4 has 26 lines, so FORMA4 gets 27 columns, but FORMA4_OSN gets 25,
        // without S260 and S295.
        t.columns.reserve(found->lines.size() + 1);
        // The key goes in before the lines, so it has index 0 and the lines of the set start at
        // index 1.
        t.columns.push_back(masId());
        for (const Line &l : found->lines) {
            // Must come before the letter is read: with too short a string, kinds[pos] would reach
            // past its end. Too long a string is refused as well, since its letters could not be
            // matched to tables.
            if (l.kinds.size() != found->tables.size())
                throw std::logic_error("catalogue: kinds of " + std::string(l.name));
            // For P470 ("ENEEE"), BALANS at position 0 reads E and gets an entered column, while
            // BALANS_OLD at position 1 reads N and gets a stored column that is not offered.
            const char letter = l.kinds[pos];
            // The table has no such column at all, unlike N or Z, where the column exists. Adding
            // one here would describe a column the table lacks.
            if (letter == '-')
                continue;
            // All statement lines are Double, the INDEX line included; only the kind differs from
            // table to table.
            t.columns.push_back({l.name, ColumnType::Double, 0, kindOf(letter, name, l.name), l.caption});
        }
        out.push_back(std::move(t));
    }
    return out;
}

} // namespace

// Returns the position in columns, counted from 0, or -1 when there is no such column. The match
// is exact, case included. A '-' line counts as absent: INDEX gives -1 in FORMA2 and a real
// position in FORMA2_04.
int Table::indexOf(std::string_view name) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name == name)
            return int(i);
    return -1;
}

// For callers that know the column must exist; where it may be missing, use indexOf(). The
// reference points into this table's own vector and lasts as long as that vector is unchanged.
const Column &Table::column(std::string_view name) const
{
    const int i = indexOf(name);
    // The parameter hides the member of the same name, so the table's name in the message needs
    // this->.
    if (i < 0)
        throw std::out_of_range("no column " + std::string(name) + " in " + std::string(this->name));
    return columns[size_t(i)];
}

// Two tables kept apart from tables(): findTable() and table() do not find them, and
// statementTables() does not list them. They are reached through this list or through
// identityTable() and auditTable().
const std::vector<Table> &addedTables()
{
    // The lambda runs once, on the first call, and the result is kept, so references to its
    // elements stay valid afterwards.
    static const std::vector<Table> added = [] {
        Table t{"BASIS_FIRM", "D_BASIS_FIRM", "Реквизиты организации и происхождение периода", ColumnSet::Identity, true, {}};
        t.columns = {
            masId(),
            {"INN", ColumnType::Text, 12, ColumnKind::Entered, "ИНН"},
            {"KPP", ColumnType::Text, 9, ColumnKind::Entered, "КПП"},
            {"OKVED", ColumnType::Text, 8, ColumnKind::Entered, "ОКВЭД"},
            {"OKPO", ColumnType::Text, 10, ColumnKind::Entered, "ОКПО"},
            {"OKFS", ColumnType::Text, 2, ColumnKind::Entered, "Форма собственности (ОКФС)"},
            {"ORIGIN", ColumnType::Text, 20, ColumnKind::Entered, "Источник данных"},
        };
        // Two columns are marked Key here, MAS_ID and TABLE_NAME, so an entry belongs to one table
        // within one period. The other four are of the kind Recorded, not Entered.
        Table a{"BASIS_AUDIT", "D_BASIS_AUDIT", "Кто создал и кто сохранил строки периода", ColumnSet::Audit, true, {}};
        a.columns = {
            masId(),
            {"TABLE_NAME", ColumnType::Text, 31, ColumnKind::Key, "Таблица"},
            {"CREATED_BY", ColumnType::Text, 63, ColumnKind::Recorded, "Создал"},
            {"CREATED_AT", ColumnType::Timestamp, 0, ColumnKind::Recorded, "Создано"},
            {"SAVED_BY", ColumnType::Text, 63, ColumnKind::Recorded, "Сохранил"},
            {"SAVED_AT", ColumnType::Timestamp, 0, ColumnKind::Recorded, "Сохранено"},
        };
        std::vector<Table> out;
        // The order matters: identityTable() takes the first element and auditTable() the second.
        // A further table belongs after these two.
        out.push_back(std::move(t));
        out.push_back(std::move(a));
        return out;
    }();
    return added;
}

const Table &identityTable() { return addedTables().front(); }
const Table &auditTable() { return addedTables()[1]; }

// The catalogue in opening order, BASIS first. It is built on the first call, and C++ makes other
// threads wait for that to finish. If build() throws, nothing is kept and the next call tries
// again.
const std::vector<Table> &tables()
{
    static const std::vector<Table> all = build();
    return all;
}

// Gives the tables of tables() except BASIS, 36 pointers in opening order. The vector is new on
// each call, but the pointers lead into the kept catalogue, so they may be held and must not be
// deleted.
std::vector<const Table *> statementTables()
{
    std::vector<const Table *> out;
    const auto &all = tables();
    out.reserve(all.size() - 1);
    // Starts at 1 to pass over BASIS, relying on build() having put it first.
    for (size_t i = 1; i < all.size(); ++i)
        out.push_back(&all[i]);
    return out;
}

// Looks a table up by its exact name and returns null when it is not in tables(), which includes
// BASIS_FIRM and BASIS_AUDIT. The pointer leads into the kept catalogue and stays valid.
const Table *findTable(std::string_view name)
{
    for (const Table &t : tables())
        if (t.name == name)
            return &t;
    return nullptr;
}

// The same lookup for names that must exist: an unknown name throws std::out_of_range, so the
// caller has no null to check.
const Table &table(std::string_view name)
{
    if (const Table *t = findTable(name))
        return *t;
    throw std::out_of_range("no table " + std::string(name));
}

bool isAmountLine(const Table &t, const Column &c)
{
    // Each test rules out something different: the set drops INDEX_INFL of BASIS, the type drops
    // MAS_ID and the text columns, and the name drops INDEX, a Double that holds a price index and
    // not money. So S010 of FORMA2_04 passes and INDEX beside it does not. The kind is not looked
    // at, so computed lines pass too.
    return t.set != ColumnSet::Basis && c.type == ColumnType::Double && c.name != "INDEX";
}

const std::vector<std::string_view> &currencyUnits()
{
    // Three currencies with four scales each, in the same order: units, thousands, millions,
    // billions. Index / 4 gives the currency and index % 4 the scale: "€ млн. евро" is at 10, so
    // currency 2 and scale 2, a factor of 1000 twice. A new entry in the middle would break this
    // pattern.
    static const std::vector<std::string_view> units = {
        "руб.", "тыс. руб.", "млн. руб.", "млрд. руб.",
        "$ долл.", "$ тыс. долл.", "$ млн. долл.", "$ млрд. долл.",
        "€ евро", "€ тыс. евро", "€ млн. евро", "€ млрд. евро",
    };
    return units;
}

} // namespace kesti
