// The summary pages: the dynamics of the main indicators over the firm's
// periods (7-01, its columns and notes known only at the call) and the
// conclusion on the financial state (7-02), whose paragraphs are chosen
// from the fixed phrases below by the codes the analysis passes.
#include "ratios/normdefs.h"
#include "writers/pagedefs/layouts.h"
#include "writers/pagedefs/pagedefs.h"
#include "writers/pagedefs/summary.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <string>

namespace kestirep::pagedefs {

namespace {

// A caller's windows-1251 text as UTF-8 with & < > " escaped, so that it
// can stand among the page's own texts.
std::string escapedUtf8(std::string_view cp1251)
{
    std::string utf8;
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    // iconv_open reports failure as the value -1 cast to iconv_t, not as null.
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw IoError{errno};
    // A windows-1251 character takes at most three bytes in UTF-8 ("№" takes three), so the buffer
    // cannot run out, and a failed call below means a byte that has no conversion.
    std::string out(cp1251.size() * 3 + 4, '\0');
    // iconv takes a non-const pointer but only reads the input through it.
    char *in = const_cast<char *>(cp1251.data());
    size_t inLeft = cp1251.size();
    char *dst = out.data();
    size_t outLeft = out.size();
    // iconv moves the pointers and counts past what it has converted, so after a skipped byte the
    // next call resumes at the following one and appends to the same buffer.
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<size_t>(-1))
            break;
        // 0x98 has no character in windows-1251: skip it.
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    // outLeft is the unused tail of the buffer; without this cut the text would end in zero bytes.
    out.resize(out.size() - outLeft);
    // Going byte by byte is right for UTF-8, because the bytes of a multibyte character are all
    // 0x80 or above and cannot match these four. Writing to a second string keeps the "&" of a new
    // entity from being escaped again.
    for (char c : out) {
        switch (c) {
        case '&': utf8 += "&amp;"; break;
        case '<': utf8 += "&lt;"; break;
        case '>': utf8 += "&gt;"; break;
        case '"': utf8 += "&quot;"; break;
        default: utf8 += c; break;
        }
    }
    return utf8;
}

// The lines of a text, one per '\n'; no lines for an empty or null text.
std::vector<std::string> linesOf(const char *cp1251)
{
    std::vector<std::string> out;
    if (!cp1251 || !*cp1251)
        return out;
    std::string_view s(cp1251);
    while (!s.empty()) {
        // Without a further '\n' substr takes the rest, so the last line needs no terminator.
        // "a\n" gives one line; "a\n\nb" gives three, the middle one empty.
        const size_t end = s.find('\n');
        out.push_back(escapedUtf8(s.substr(0, end)));
        if (end == std::string_view::npos)
            break;
        s.remove_prefix(end + 1);
    }
    return out;
}

std::string joined(const std::vector<std::string> &items)
{
    std::string s;
    for (const std::string &i : items) {
        // The separator depends on the text so far, not on the index, so empty items at the start
        // add no "; ".
        if (!s.empty())
            s += "; ";
        s += i;
    }
    return s;
}

// Amounts carry the period's unit after their name ("\x1f", kUnitMark).
// forms: the form of each "стр." of the label in turn (LineCodes::apply).
struct Indicator {
    // The space after "\x1f" in the labels also ends the escape: a hexadecimal digit in its place
    // would be read as part of it.
    std::string_view label;
    Digits digits;
    std::string_view forms;
};
constexpr Indicator kIndicators[kDynamicsRows] = {
    {"Выручка (нетто) от продажи\x1f (ф. 2 стр. 010)", kMoney, "2"},
    {"Себестоимость проданных товаров, продукции, работ, услуг\x1f (ф. 2 стр. 020)", kMoney, "2"},
    {"Прибыль (убыток) от продаж\x1f (ф. 2 стр. 050)", kMoney, "2"},
    {"Чистая прибыль (убыток) отчетного периода\x1f (ф. 2 стр. 190)", kMoney, "2"},
    {"Итог баланса\x1f (стр. 700)", kMoney, "1"},
    {"Капитал и резервы\x1f (стр. 490)", kMoney, "1"},
    {"Оборотные активы\x1f (стр. 290)", kMoney, "1"},
    {"Краткосрочные обязательства\x1f (стр. 690)", kMoney, "1"},
    {"Величина собственных средств в обороте\x1f (стр. 490 - стр. 190)", kMoney, "1"},
    {"Коэффициент текущей ликвидности (стр. 290 / (стр. 610 + 620 + 630 + 660))", kCoef, "1"},
    {"Коэффициент финансовой независимости (автономии) (стр. 490 / стр. 700)", kCoef, "1"},
    {"Рентабельность продаж, % (стр. 050 / стр. 010 х 100)", kPercent, "2"},
    {"Экономическая рентабельность, % (стр. 190 / средняя стр. 300 х 100)", kPercent, "21"},
    {"Общий коэффициент оборачиваемости (ресурсоотдача) по средним остаткам, обороты (стр. 010 / средняя "
     "стр. 300)",
     kCoef, "21"},
};

// The captions carry their own numbers and are matched to the caller's pictures by position; the
// length of this list is also the greatest number of pictures shown.
constexpr std::string_view kPictureCaptions[] = {
    "Рисунок 1. Выручка и чистая прибыль",
    "Рисунок 2. Итог баланса и капитал и резервы",
    "Рисунок 3. Коэффициенты текущей ликвидности и финансовой независимости (автономии)",
};

// The verdicts of a norm of the table by zone code (the zone + 1; 0, not
// computed, has none).
const CodeTexts &verdicts(kesti::ratios::NormId id)
{
    // Built once, on the first call, for all norms. The returned references stay valid until the
    // program ends, so a page may be built from them at any time.
    static const std::array<CodeTexts, kesti::ratios::kNormCount> all = [] {
        std::array<CodeTexts, kesti::ratios::kNormCount> a;
        for (size_t n = 0; n < a.size(); ++n) {
            const kesti::ratios::NormDef &d = kesti::ratios::norm(kesti::ratios::NormId(n));
            // The bound is inclusive because a number of limits separates one more zone than that:
            // a norm with two limits has zones 0, 1 and 2 and gets codes 1, 2 and 3.
            for (int z = 0; z <= d.limits; ++z)
                a[n].push_back({z + 1, d.zone[size_t(z)].verdict});
        }
        return a;
    }();
    return all[size_t(id)];
}

} // namespace

// Counts lines by the same rule as linesOf, then brings the result into 1..kMaxDynamicsColumns.
// Null or empty text still gives one column, so the table keeps a value column even without
// periods.
int dynamicsColumns(const char *columns)
{
    size_t lines = 0;
    for (std::string_view s = columns ? columns : ""; !s.empty(); ++lines) {
        const size_t end = s.find('\n');
        // Taking the '\n' away with its line means that a final '\n' does not count as one more,
        // empty line.
        s.remove_prefix(end == std::string_view::npos ? s.size() : end + 1);
    }
    return static_cast<int>(std::clamp<size_t>(lines, 1, kMaxDynamicsColumns));
}

// Builds the 7-01 page for one call: the header, the rows, then notes and pictures. Array 0 holds
// the values period after period, array 1 the absolute change and array 2 the change in percent.
// The four text arguments are windows-1251 lists with one item a line; null or empty means no
// items.
DynamicsPage dynamicsPage(const char *columns, const char *otherUnit, const char *withoutForm2,
                          const char *pictures, const LineCodes &codes)
{
    DynamicsPage page;
    // The page owns the texts made here, and the definition is built from views into them. A deque
    // keeps its elements in place when it grows at the end; a growing vector would move them and
    // break earlier views of short strings.
    std::deque<std::string> &keep = page.texts;
    const auto hold = [&keep](std::string s) -> std::string_view { return keep.emplace_back(std::move(s)); };

    std::vector<std::string> headings = linesOf(columns);
    // dynamicsColumns returns at least 1, so without this empty heading the loop over the columns
    // would read past the end of the list.
    if (headings.empty())
        headings.emplace_back();
    // n is never greater than the number of headings. Lines beyond kMaxDynamicsColumns get no
    // column, so the caller has to put the periods to be shown first.
    const int n = dynamicsColumns(columns);
    const bool change = n >= 2;

    Table t;
    // The label column, one column a period and two for the change: three periods make 6 columns,
    // a single period makes 2.
    t.columns = 1 + n + (change ? 2 : 0);
    // With a change the header has two rows, and the other headings must span both so that the
    // second row holds only the two headings under the change.
    const int spans = change ? 2 : 1;
    std::vector<HeaderCell> top{{"Показатель", spans}};
    for (int p = 0; p < n; ++p)
        top.push_back({hold(headings[static_cast<size_t>(p)]), spans});
    if (change)
        top.push_back({"Изменение (+, -) за период", 1, 2});
    t.header.push_back(std::move(top));
    if (change)
        t.header.push_back({{"абсолютное"}, {"%"}});

    for (int r = 0; r < kDynamicsRows; ++r) {
        Row row;
        // Without codes the constant label is used as it is. With codes the label is a new string,
        // so it has to be held by the page before the row can view it.
        row.label = codes.empty() ? kIndicators[r].label : hold(codes.apply(kIndicators[r].label, kIndicators[r].forms));
        // Array 0 is laid out by period: for p = 2 and r = 3 the cell reads element 2 *
        // kDynamicsRows + 3.
        for (int p = 0; p < n; ++p)
            row.cells.push_back(number(0, p * kDynamicsRows + r, kIndicators[r].digits, Form::Plain));
        // These cells must follow the same condition as the two header columns, or rows and header
        // would differ in width. The second is a percentage whatever the indicator's own digits
        // are.
        if (change) {
            row.cells.push_back(number(1, r, kIndicators[r].digits, Form::Signed));
            row.cells.push_back(number(2, r, kPercent, Form::Signed));
        }
        t.rows.push_back(std::move(row));
    }

    // The 12 in this sentence is plain text and does not come from kMaxDynamicsColumns, so a
    // change of that limit has to be made here as well.
    t.lines.push_back(fixedLine("Графы: отчетные периоды фирмы в той же единице измерения, с датой окончания не "
                                "позже отчетного периода, не более 12 последних; изменение - от первого "
                                "периода к последнему."));
    if (!change)
        t.lines.push_back(fixedLine("Для анализа динамики нужны данные не менее двух отчетных периодов фирмы."));
    // The names were already escaped by linesOf, so they can be joined into the sentence as they
    // are. No names, no note.
    const std::vector<std::string> noForm2 = linesOf(withoutForm2);
    if (!noForm2.empty())
        t.lines.push_back(fixedLine(hold("Нет отчета о прибылях и убытках (форма № 2), его показатели не "
                                         "рассчитаны: " + joined(noForm2) + ".")));
    const std::vector<std::string> other = linesOf(otherUnit);
    if (!other.empty())
        t.lines.push_back(fixedLine(hold("Не включены периоды фирмы в другой единице измерения: " +
                                         joined(other) + ".")));
    // Source i takes caption i. Sources beyond the captions are ignored, and with fewer sources
    // the remaining captions are not printed.
    const std::vector<std::string> sources = linesOf(pictures);
    for (size_t i = 0; i < sources.size() && i < std::size(kPictureCaptions); ++i)
        t.lines.push_back(pictureLine(hold(sources[i]), kPictureCaptions[i]));

    page.def.file = "7-01";
    page.def.caption = "Динамика основных показателей";
    // The lengths of the three arrays, in the order of the indexes used in the cells. The change
    // arrays are declared for a single period too, although no cell reads them then.
    page.def.arrayLengths = {n * kDynamicsRows, kDynamicsRows, kDynamicsRows};
    page.def.tables.push_back(std::move(t));
    return page;
}

namespace {

// Arrays: Values, Codes (see summary_layout.h for what each element holds).
// The text naming a line is the caller's, with or without its code.
PageDef buildPage702(const CodeTexts &salesMissing)
{
    using V = ConclusionValue;
    using C = ConclusionCode;
    using kesti::ratios::kNormL2;
    using kesti::ratios::kNormL3;
    using kesti::ratios::kNormL4;
    using kesti::ratios::kNormU3;
    using kesti::ratios::kNormU5;
    // Only a changed total needs these: code 3, unchanged, has its own sentence, and codes 0 and 4
    // go to balanceMissing.
    static const CodeTexts balanceTrend{{1, "стоимость имущества организации выросла на "},
                                        {2, "стоимость имущества организации снизилась на "}};
    // Two separate reasons why the structure paragraph is replaced: 0 when the balance total is
    // zero at both dates, 4 when the shares cannot be rounded to the period's precision.
    static const CodeTexts balanceMissing{
        {0, "<b>Структура баланса.</b> Анализ структуры баланса не может быть выполнен: итог баланса равен "
            "нулю на начало и на конец периода."},
        {4, "<b>Структура баланса.</b> Анализ структуры баланса не может быть выполнен: доли статей не "
            "могут быть округлены с точностью процентов, заданной для периода."}};
    static const CodeTexts ownWorking{{1, "собственный капитал покрывает внеоборотные активы."},
                                      {2, "собственного капитала недостаточно для покрытия внеоборотных активов."}};
    // Code 0 replaces the whole paragraph, since all three liquidity ratios are missing together
    // when there are no short-term liabilities.
    static const CodeTexts liquidityMissing{
        {0, "<b>Ликвидность.</b> Коэффициенты ликвидности не могут быть рассчитаны: на конец периода нет "
            "краткосрочных обязательств."}};
    // Chosen by code 0 of the autonomy mark, which therefore also stands for the stability ratio
    // and the type of situation in that paragraph.
    static const CodeTexts stabilityMissing{
        {0, "<b>Финансовая устойчивость.</b> Показатели финансовой устойчивости не могут быть рассчитаны: "
            "итог баланса на конец периода равен нулю."}};
    // The types of the situation page, inside a sentence.
    static const CodeTexts situation{{1, "абсолютная независимость финансового состояния"},
                                     {2, "нормальная независимость финансового состояния"},
                                     {3, "неустойчивое финансовое состояние"},
                                     {4, "кризисное финансовое состояние"}};
    // Used only when no indicator could be computed; a partial result has code 2 and prints the
    // groups with the number of missing indicators.
    static const CodeTexts beaverMissing{
        {0, "Показатели Бивера за отчетный период не могут быть рассчитаны: итог баланса и заемный капитал "
            "на конец периода равны нулю."}};
    // Codes 1 and 2 read the same here and differ only in netAssetsNegative. Code 3, equal to the
    // charter capital, is absent because its sentence has no difference to state.
    static const CodeTexts netAssets{{1, " меньше уставного капитала ("}, {2, " меньше уставного капитала ("},
                                     {4, " превышает уставный капитал ("}};
    // Codes 2 and 4 have empty texts on purpose: the line is shown for 1, 2 and 4, and this way
    // each of them has an entry.
    static const CodeTexts netAssetsNegative{{1, " Стоимость чистых активов отрицательна."}, {2, ""}, {4, ""}};
    // The word tells profit from loss, so the amount after it is written with amountBy.
    static const CodeTexts profit{{1, "чистая прибыль "}, {2, "чистый убыток "}};
    static const CodeTexts trend{{1, "выросла"}, {2, "снизилась"}, {3, "не изменилась"}};
    // Together with trend this covers codes 0 to 4: 1 to 3 have a direction to describe, 0 and 4
    // each have a reason why there is none.
    static const CodeTexts trendMissing{
        {0, "Для оценки динамики рентабельности нужны данные не менее двух отчетных периодов фирмы."},
        {4, "Динамика рентабельности продаж не может быть оценена: рентабельность первого или последнего "
            "периода фирмы не рассчитана."}};
    // The closing paragraph.
    static const CodeTexts classOf{
        {1, "к I классу — организаций с абсолютной финансовой устойчивостью и абсолютно платежеспособных"},
        {2, "ко II классу — организаций нормального финансового состояния"},
        {3, "к III классу — организаций, финансовое состояние которых можно оценить как среднее"},
        {4, "к IV классу — организаций с неустойчивым финансовым состоянием"},
        {5, "к V классу — организаций с кризисным финансовым состоянием"}};
    static const CodeTexts summaryMissing{
        {0, "<b>Вывод.</b> Общий вывод о финансовом состоянии не может быть сделан: итог баланса на конец "
            "периода равен нулю."}};
    // All five trend codes need a text here, because the closing paragraph is shown by kSummary
    // and not by kTrend: the conclusion can be drawn even when the trend cannot.
    static const CodeTexts trendVerdict{
        {0, "Динамику оценить нельзя: в базе один отчетный период фирмы."},
        {1, "Рентабельность продаж по отчетным периодам фирмы растет."},
        {2, "Рентабельность продаж по отчетным периодам фирмы снижается."},
        {3, "Рентабельность продаж по отчетным периодам фирмы не меняется."},
        {4, "Динамику рентабельности продаж оценить нельзя."}};

    // The lambda runs at once, before the function returns, so capturing the locals by reference
    // is sound.
    return [&] {
        const auto amount = [](int e) { return pieceAmount(0, e); };
        // For amounts whose direction the words before them already give, as in "снизилась на" or
        // "чистый убыток"; amount is for plain balances.
        const auto amountBy = [](int e) { return pieceAmount(0, e, true); };
        const auto coef = [](int e) { return pieceNumber(0, e, kCoef, Form::Bare); };
        const auto percent = [](int e) { return pieceNumber(0, e, kPercent, Form::Bare); };
        // Signed, since it stands in brackets after the two values and has to show the direction
        // itself.
        const auto percentChange = [](int e) { return pieceNumber(0, e, kPercent, Form::Signed); };
        const auto count = [](int e) { return pieceNumber(0, e, Digits::Zero, Form::Bare); };
        const auto codeOf = [](int e, const CodeTexts &t) { return pieceCode(1, e, t); };
        // Takes the first list by value and appends to that copy, so totals, beaver and the other
        // shared parts can be used in several lines. Inside this function the name hides the
        // joined that puts strings together.
        const auto joined = [](std::vector<Piece> a, const std::vector<Piece> &b) {
            a.insert(a.end(), b.begin(), b.end());
            return a;
        };
        // A ratio, its norm as its page prints it and the verdict on its value.
        const auto ratioOf = [&](std::string_view name, int value, kesti::ratios::NormId id, int verdict) {
            // The printed norm and the verdict come from the same id, so they cannot disagree; the
            // verdict element must hold that norm's zone + 1. The name brings its own punctuation,
            // such as a leading "; ", so that ratios can be chained into one sentence.
            return std::vector<Piece>{piece(name), coef(value), piece(" (норматив: "),
                                      piece(kesti::ratios::norm(id).text), piece(") — "),
                                      codeOf(verdict, verdicts(id))};
        };

        // Ends in a colon because either of two continuations follows: the change with its amount
        // and percentage, or the sentence that nothing changed.
        const std::vector<Piece> totals{piece("<b>Структура баланса.</b> Итог баланса на начало периода "),
                                        amount(V::kTotalStart), piece(", на конец периода "),
                                        amount(V::kTotalEnd), piece(": ")};
        // Closes both forms of the structure paragraph, hence the space at its start. It has no
        // full stop of its own, as the ownWorking texts end with one.
        const std::vector<Piece> structureTail{
            piece(" Доля оборотных активов в имуществе на конец периода "), percent(V::kCurrentAssetsShare),
            piece(" %. Величина собственных средств в обороте на конец периода "), amount(V::kOwnWorkingCapital),
            piece(": "), codeOf(C::kOwnWorking, ownWorking)};
        // Left without a final full stop so that one line can end here and the other can go on
        // with the number of indicators not computed.
        const std::vector<Piece> beaver{piece("По системе показателей Бивера за отчетный период в группе 1 "
                                              "«Благополучные компании» — "),
                                        count(V::kBeaverGroup1), piece(", в группе 2 «За 5 лет до банкротства» — "),
                                        count(V::kBeaverGroup2), piece(", в группе 3 «За 1 год до банкротства» — "),
                                        count(V::kBeaverGroup3), piece(" из пяти показателей")};
        // Ends right after the amount; the continuations start with their own space.
        const std::vector<Piece> netAssetsHead{piece("<b>Чистые активы.</b> Стоимость чистых активов на конец "
                                                     "периода "),
                                               amount(V::kNetAssets)};

        Table t{1, true, {}, {}, {}};
        // The order here is the order on the page. Paragraphs that depend on a code are
        // alternatives with separate code lists: for kStructure, 1 and 2 give the change, 3 the
        // unchanged total, and 0 and 4 balanceMissing. A new code therefore needs a place in one
        // of the alternatives. kAutonomyMark has two roles, choosing the verdict on the ratio and
        // deciding whether the stability paragraph is shown, so its list must contain every
        // verdict code of that norm.
        t.lines = {
            onlyWhen(partsLine(joined(joined(totals, {codeOf(C::kStructure, balanceTrend), amountBy(V::kTotalChange),
                                                      piece(" (на "), magnitudeOf(percent(V::kTotalChangePercent)),
                                                      piece(" %).")}),
                                      structureTail)),
                     1, C::kStructure, {1, 2}),
            onlyWhen(partsLine(joined(joined(totals, {piece("стоимость имущества организации не изменилась.")}),
                                      structureTail)),
                     1, C::kStructure, {3}),
            codeLine(1, C::kStructure, balanceMissing),

            onlyWhen(partsLine(joined(joined(joined({piece("<b>Ликвидность.</b> На конец периода ")},
                                                    ratioOf("коэффициент абсолютной ликвидности ",
                                                            V::kAbsoluteLiquidity, kNormL2, C::kAbsoluteMark)),
                                             joined(ratioOf("; коэффициент «критической оценки» ", V::kQuickLiquidity,
                                                            kNormL3, C::kQuickMark),
                                                    ratioOf("; коэффициент текущей ликвидности ",
                                                            V::kCurrentLiquidity, kNormL4, C::kCurrentMark))),
                                      {piece(".")})),
                     1, C::kLiquidity, {1}),
            codeLine(1, C::kLiquidity, liquidityMissing),

            onlyWhen(partsLine(joined(joined(ratioOf("<b>Финансовая устойчивость.</b> Коэффициент финансовой "
                                                     "независимости (автономии) на конец периода ",
                                                     V::kAutonomy, kNormU3, C::kAutonomyMark),
                                             ratioOf("; коэффициент финансовой устойчивости ", V::kStability,
                                                     kNormU5, C::kStabilityMark)),
                                      {piece(". Тип финансовой ситуации на конец периода — "),
                                       codeOf(C::kSituation, situation), piece(". "),
                                       codeOf(C::kSituation, situationConclusions())})),
                     1, C::kAutonomyMark, {1, 2, 3}),
            codeLine(1, C::kAutonomyMark, stabilityMissing),

            partsLine({piece("<b>Рейтинговая оценка.</b> Сумма баллов на конец периода "),
                       pieceNumber(0, V::kScoringPoints, Digits::One, Form::Bare), piece(": "),
                       codeOf(C::kScoringClass, classTexts()), piece(".")}),
            onlyWhen(partsLine(joined(beaver, {piece(".")})), 1, C::kBeaver, {1}),
            onlyWhen(partsLine(joined(beaver, {piece("; не рассчитано показателей: "), count(V::kBeaverMissing),
                                               piece(".")})),
                     1, C::kBeaver, {2}),
            codeLine(1, C::kBeaver, beaverMissing),

            onlyWhen(partsLine(joined(netAssetsHead, {codeOf(C::kNetAssets, netAssets), amount(V::kCharterCapital),
                                                      piece(") на "), amountBy(V::kNetAssetsExcess), piece("."),
                                                      codeOf(C::kNetAssets, netAssetsNegative)})),
                     1, C::kNetAssets, {1, 2, 4}),
            onlyWhen(partsLine(joined(netAssetsHead, {piece(" равна уставному капиталу.")})), 1, C::kNetAssets,
                     {3}),

            onlyWhen(partsLine({piece("<b>Рентабельность.</b> Рентабельность продаж за отчетный период "),
                                percent(V::kReturnOnSales), piece(" %, "), codeOf(C::kNetProfit, profit),
                                amountBy(V::kNetProfit), piece(".")}),
                     1, C::kReturnOnSales, {1}),
            codeLine(1, C::kReturnOnSales, salesMissing),
            onlyWhen(partsLine({piece("Динамика по "), count(V::kPeriods),
                                piece(" отчетным периодам фирмы: рентабельность продаж "), codeOf(C::kTrend, trend),
                                piece(" с "), percent(V::kReturnOnSalesFirst), piece(" % до "),
                                percent(V::kReturnOnSalesLast), piece(" % ("),
                                percentChange(V::kReturnOnSalesChange), piece(" п.п.).")}),
                     1, C::kTrend, {1, 2, 3}),
            codeLine(1, C::kTrend, trendMissing),

            onlyWhen(partsLine({piece("<b>Вывод.</b> По рейтинговой оценке организация относится "),
                                codeOf(C::kScoringClass, classOf), piece("; тип финансовой ситуации — "),
                                codeOf(C::kSituation, situation), piece(". "), codeOf(C::kTrend, trendVerdict)}),
                     1, C::kSummary, {1}),
            codeLine(1, C::kSummary, summaryMissing),

            fixedLine("Заключение составлено по значениям страниц «Сравнительный аналитический баланс», "
                      "«Коэффициенты платежеспособности», «Показатели финансовой устойчивости», «Определение "
                      "типа финансовой ситуации», «Классификация уровня финансового состояния организации», "
                      "«Система показателей Бивера», «Расчет чистых активов в балансовой оценке» и «Динамика "
                      "основных показателей»."),
        };
        // The lengths follow the array numbers in the pieces: 0 is the values, 1 the codes.
        // Swapping them would declare the wrong size for both.
        return PageDef{"7-02", "Заключение о финансовом состоянии", {kConclusionValues, kConclusionCodes},
                       {std::move(t)}};
    }();
}

// Kept apart from the other texts because it names a form line: with a list that has "2.010=2110",
// the coded page prints "стр. 010 (2110) формы № 2".
constexpr std::string_view kSalesMissing =
    "<b>Рентабельность.</b> Рентабельность продаж за отчетный период не может быть рассчитана: "
    "выручка от продажи (стр. 010 формы № 2) равна нулю или отчет о прибылях и убытках не заполнен.";

} // namespace

// The page with plain line numbers, built on the first call and shared afterwards. The text table
// is declared before the page made from it, so it is also destroyed after it.
const PageDef &page702()
{
    static const CodeTexts salesMissing{{0, kSalesMissing}};
    static const PageDef p = buildPage702(salesMissing);
    return p;
}

// The same page with the codes of one period, built anew for each call because the codes differ.
// An empty list leaves the text unchanged, so the wording then equals that of the shared page.
CodedPage page702(const LineCodes &codes)
{
    CodedPage page;
    const std::string_view text = page.texts.emplace_back(codes.apply(kSalesMissing, "2"));
    page.def = buildPage702(page.codeTexts.emplace_back(CodeTexts{{0, text}}));
    return page;
}

} // namespace kestirep::pagedefs
