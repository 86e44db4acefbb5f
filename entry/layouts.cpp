/*
 * Builds the descriptions of the entry windows: their tabs, the rows and columns on each tab, and
 * the tables a window opens, posts and calculates. The row lists are written in a short notation
 * that tab() expands, looking up every line in the catalogue, so a line that none of the tab's
 * tables has makes the whole build throw. build() runs on the first call of entryLayouts(), and
 * the lookups by name return pointers and references into that one shared vector. Once a layout
 * exists, entryCell() combines one of its rows with one of its columns and tells what stands at
 * the crossing.
 */
#include "entry/layouts.h"

#include <stdexcept>
#include <string>

namespace kesti {

namespace {

// How a row is written below; build() turns it into an EntryRow.
enum Flags : unsigned {
    kSub = 1,            // indented one step
    kBold = 2,           // name and cells in bold
    kIndex = 4,          // the inflation index cells
    kCrossAbsent = 8,    // a column without the line shows the cross mark
    kMinus = 16,         // in brackets on the paper form: typed with a minus
};

// One row as the lists below write it. The members are views and own no text, so whatever is
// passed in must outlive the row; the lists use string literals, which last as long as the
// program.
struct R {
    RowKind kind;
    std::string_view code;
    std::string_view field;    // "" : letter + code
    std::string_view text;     // headings; lines: "" takes the catalogue's caption
    unsigned flags;
};

// Leaves field and text empty on purpose: tab() then derives the column from the code and takes
// the caption from the catalogue.
R line(std::string_view code, unsigned flags = 0) { return {RowKind::Line, code, {}, {}, flags}; }
R sub(std::string_view code, unsigned flags = 0) { return line(code, flags | kSub); }
// A line bound to a named column, without a code.
R named(std::string_view field, unsigned flags = 0, std::string_view text = {})
{
    // The field is used as it stands, with no letter put in front, which suits columns such as
    // SPOST that have no numeric code. Without a text the catalogue's caption is taken, as for
    // ordinary lines.
    return {RowKind::Line, {}, field, text, flags};
}
// Headings and sections carry no field, so tab() looks nothing up for them and entryCell() returns
// an untouched cell.
R head(std::string_view text) { return {RowKind::Heading, {}, {}, text, 0}; }
R subHead(std::string_view text) { return {RowKind::Heading, {}, {}, text, kSub}; }
R section(std::string_view text) { return {RowKind::Section, {}, {}, text, 0}; }

// The letter that names a line's column: A for assets and P for
// liabilities in the balance tables, S everywhere else.
enum class Letters { Balance, S };

// The code stays text, which keeps its leading zeros: "010" becomes "S010". In the balance tables
// "300" becomes "A300" and "410" becomes "P410".
std::string fieldName(Letters letters, std::string_view code)
{
    // The number is needed just for the comparison. std::stoi throws on a code that does not start
    // with a number, so a balance line without a code has to be written with named().
    if (letters == Letters::Balance)
        return (std::stoi(std::string(code)) < 400 ? "A" : "P") + std::string(code);
    return "S" + std::string(code);
}

// Expands the short rows into EntryRow and ties each line to a catalogue column. The columns are
// taken by value because every tab keeps its own list, while callers reuse one list for several
// tabs. The tab's tables need not all have a line; one is enough.
EntryTab tab(std::string_view title, std::string_view lineHeading, std::vector<EntryColumn> columns,
             Letters letters, bool runsCalc, const std::vector<R> &rows)
{
    EntryTab t{title, lineHeading, std::move(columns), runsCalc, {}};
    t.rows.reserve(rows.size());
    for (const R &r : rows) {
        EntryRow row{r.kind, r.code, r.field, r.text};
        row.indented = r.flags & kSub;
        row.bold = r.flags & kBold;
        row.index = r.flags & kIndex;
        row.crossAbsent = r.flags & kCrossAbsent;
        row.typedNegative = r.flags & kMinus;
        if (r.kind == RowKind::Line) {
            const std::string field = r.field.empty() ? fieldName(letters, r.code) : std::string(r.field);
            // The line's column and name are the catalogue's, from the
            // first table of the tab that has it.
            const Column *col = nullptr;
            // The order of the columns decides whose caption is shown: the search stops at the
            // first table with the line, even if a later one words it differently.
            for (const EntryColumn &c : t.columns) {
                const Table &def = table(c.table);
                if (def.indexOf(field) >= 0) {
                    col = &def.column(field);
                    break;
                }
            }
            // Raised while the layouts are being built, so one wrong code in a list stops all the
            // windows, not just its own tab.
            if (!col)
                throw std::logic_error("entry layout: no column " + field + " on tab " + std::string(title));
            // The catalogue's name is used and not the local string field, which is gone at the
            // end of this pass of the loop.
            row.field = col->name;
            // A text given in the list wins over the catalogue, as with the inflation index row of
            // form 2.
            if (row.caption.empty())
                row.caption = col->caption;
        }
        t.rows.push_back(row);
    }
    if (rows.empty())
        throw std::logic_error("entry layout: empty tab");
    return t;
}

// ---- form No. 1 ---------------------------------------------------------------

std::vector<EntryTab> balanceTabs(const std::vector<EntryColumn> &cols)
{
    // Used for both the two-column balance and the three-column one with dates within the year.
    // The rows are the same in both; the columns come from the caller, so a change to a list here
    // shows in both windows.
    const std::string_view h = "Наименование строки";
    const std::string_view incl = "в том числе:";
    auto t = [&](std::string_view title, const std::vector<R> &rows) {
        return tab(title, h, cols, Letters::Balance, false, rows);
    };
    return {
        t("АКТИВ 110 - 138",
          {section("I. ВНЕОБОРОТНЫЕ АКТИВЫ"),
           line("110"), subHead(incl), sub("111"), sub("112"), sub("113"),
           line("120"), subHead(incl), sub("121"), sub("122"),
           line("130"),
           line("135"), subHead(incl), sub("136"), sub("137")}),
        t("140 - 217",
          {line("140"), subHead(incl), sub("141"), sub("142"), sub("143"), sub("144"), sub("145"),
           line("150"), line("190"),
           section("II. ОБОРОТНЫЕ АКТИВЫ"),
           line("210"), subHead(incl), sub("211"), sub("212"), sub("213"), sub("214"), sub("215"),
           sub("216"), sub("217")}),
        t("220 - 246",
          {line("220"),
           line("230"), subHead(incl), sub("231"), sub("232"), sub("233"), sub("234"), sub("235"),
           line("240"), subHead(incl), sub("241"), sub("242"), sub("243"), sub("244"), sub("245"),
           sub("246")}),
        t("250 - 300",
          {line("250"), subHead(incl), sub("251"), sub("252"), sub("253"),
           line("260"), subHead(incl), sub("261"), sub("262"), sub("263"), sub("264"),
           line("270"), line("290"), line("300")}),
        t("ПАССИВ 410 - 490",
          {section("III. КАПИТАЛ И РЕЗЕРВЫ"),
           line("410"), line("420"),
           line("430"), subHead(incl), sub("431"), sub("432"),
           line("440"), line("450"), line("460"), line("465", kMinus), line("470"), line("475", kMinus), line("490")}),
        t("510 - 612",
          {section("IV. ДОЛГОСРОЧНЫЕ ОБЯЗАТЕЛЬСТВА"),
           line("510"), subHead(incl), sub("511"), sub("512"),
           line("520"), line("590"),
           section("V. КРАТКОСРОЧНЫЕ ОБЯЗАТЕЛЬСТВА"),
           line("610"), subHead(incl), sub("611"), sub("612")}),
        t("620 - 700",
          {line("620"), subHead(incl), sub("621"), sub("622"), sub("623"), sub("624"), sub("625"),
           sub("626"), sub("627"), sub("628"),
           line("630"), line("640"), line("650"), line("660"), line("690"), line("700")}),
    };
}

// ---- form No. 2 ---------------------------------------------------------------

std::vector<EntryTab> form2Tabs(const std::vector<EntryColumn> &cols, bool quarterly)
{
    const std::string_view h = "Наименование строки";
    std::vector<R> first = {
        section("1. ДОХОДЫ И РАСХОДЫ ПО ОБЫЧНЫМ ВИДАМ ДЕЯТЕЛЬНОСТИ"),
        line("010"), subHead("в том числе:"), sub("011"), sub("012"), sub("013"),
        line("020"), subHead("в том числе проданных:"), sub("021"), sub("022"), sub("023"),
        line("029"), line("030"), line("040"), line("050"),
    };
    // The index row exists only in the window with dates within the year. One of the tables passed
    // in must then have a column INDEX, or tab() throws.
    if (quarterly)
        first.push_back(named("INDEX", kBold | kIndex, "Справочно:  Индекс инфляции за квартал"));
    // The formulas run across the two tabs: S140 on the second starts from S050 on the first, so
    // an amount changed on one tab can alter totals on the other.
    return {
        tab("010 - 050", h, cols, Letters::S, false, first),
        tab("060 - 190", h, cols, Letters::S, false,
            {section("2. ОПЕРАЦИОННЫЕ ДОХОДЫ И РАСХОДЫ"),
             line("060"), line("070"), line("080"), line("090"), line("100"),
             section("3. ВНЕРЕАЛИЗАЦИОННЫЕ ДОХОДЫ И РАСХОДЫ"),
             line("120"), line("130"), line("140"), line("150"), line("160"),
             section("4. ЧРЕЗВЫЧАЙНЫЕ ДОХОДЫ И РАСХОДЫ"),
             line("170"), line("180"), line("190")}),
    };
}

// ---- form No. 3 ---------------------------------------------------------------

std::vector<EntryTab> form3Tabs()
{
    // The columns read as the movement itself: opening, plus received, minus used, gives closing.
    // With 100, 30 and 20 the last column shows 110. The one tab has no title because the window
    // is set up without tabs. Captions come from FORMA3_OLD where it has the line, being the first
    // column.
    return {tab({}, "Наименование показателя",
                {{"FORMA3_OLD", "Остаток на", HeadingDate::Start},
                 {"FORMA3_POST", "Поступило", HeadingDate::None},
                 {"FORMA3_ISPOL", "Израсходовано", HeadingDate::None},
                 {"FORMA3", "Остаток на", HeadingDate::End}},
                Letters::S, true,
                {section("I. КАПИТАЛ"),
                 line("010"), line("020"), line("030"), line("040"), line("050"), line("060"), line("070"),
                 line("079"),
                 section("II. РЕЗЕРВЫ ПРЕДСТОЯЩИХ РАСХОДОВ"),
                 line("080"),
                 section("III. ОЦЕНОЧНЫЕ РЕЗЕРВЫ"),
                 line("090")})};
}

// ---- form No. 4 ---------------------------------------------------------------

std::vector<EntryTab> form4Tabs()
{
    // FORMA4 stands first, so its captions are the ones used wherever it has the line.
    const std::vector<EntryColumn> cols = {
        {"FORMA4", "Сумма", HeadingDate::None},
        {"FORMA4_OSN", "По текущей", HeadingDate::None},
        {"FORMA4_INVEST", "По инвестиционной", HeadingDate::None},
        {"FORMA4_FINANS", "По финансовой", HeadingDate::None},
    };
    const std::string_view h = "Наименование показателя";
    return {
        tab("010 - 110", h, cols, Letters::S, false,
            {line("010", kBold), line("020", kBold), subHead("в том числе"),
             sub("030"), sub("040"), sub("050"), sub("060"), sub("070"), sub("080"), sub("085"), sub("090"),
             sub("110")}),
        tab("120 - 260", h, cols, Letters::S, false,
            {line("120", kBold), subHead("в том числе"),
             sub("130"), sub("140"), sub("150"), sub("160"), sub("170"), sub("180"), sub("190"), sub("200"),
             sub("210"), sub("220"), sub("230"), sub("250"),
             line("260", kCrossAbsent),
             head("Наличные денежные средства:"),
             line("295", kBold)}),
    };
}

// ---- form No. 5 ---------------------------------------------------------------

std::vector<EntryColumn> movement(std::string_view section, std::string_view increase, std::string_view inc,
                                  std::string_view decrease, std::string_view dec)
{
    // Tables live in the catalogue; the names here are looked up there.
    auto name = [](std::string_view base, std::string_view suffix) -> std::string_view {
        // n ends with this call, so a view of it would dangle. The lookup trades it for the
        // catalogue's name: "FORMA5_1" and "_POL" give "FORMA5_1_POL".
        const std::string n = std::string(base) + std::string(suffix);
        return table(n).name;
    };
    // The tables must be the same four that kMovements lists for this closing table, since the
    // last column shows opening + increase - decrease of the first three.
    return {
        {name(section, "_OLD"), "Остаток на НП", HeadingDate::None},
        {name(section, increase), inc, HeadingDate::None},
        {name(section, decrease), dec, HeadingDate::None},
        {table(section).name, "Остаток на КП", HeadingDate::None},
    };
}

std::vector<EntryTab> form5Tabs()
{
    const std::string_view h = "Наименование показателя";
    const std::string_view incl = "в том числе";
    // One column list per section, shared by all tabs of that section. The suffixes differ from
    // section to section because the increase and decrease tables are named differently.
    const auto s1 = movement("FORMA5_1", "_POL", "Получено", "_POG", "Погашено");
    const auto s2 = movement("FORMA5_2", "_VOZN", "Возникло", "_POG", "Погашено");
    const auto s3 = movement("FORMA5_3", "_POST", "Поступило", "_OUT", "Выбыло");
    const auto s4 = movement("FORMA5_4", "_NACHISL", "Начислено", "_ISPOLZ", "Использовано");
    // Fixes runsCalc to true for the movement sections. The last tab calls tab() directly because
    // it needs false and has columns of its own.
    auto t = [&](std::string_view title, const std::vector<EntryColumn> &cols, const std::vector<R> &rows) {
        return tab(title, h, cols, Letters::S, true, rows);
    };
    return {
        t("110 - 141", s1,
          {section("1. ДВИЖЕНИЕ ЗАЕМНЫХ СРЕДСТВ"),
           line("110"), subHead(incl), sub("111"),
           line("120"), subHead(incl), sub("121"),
           line("130"), subHead(incl), sub("131"),
           line("140"), subHead(incl), sub("141")}),
        t("210 - 223", s2,
          {section("2. ДЕБИТОРСКАЯ И КРЕДИТОРСКАЯ ЗАДОЛЖЕННОСТЬ"),
           section("ДЕБИТОРСКАЯ ЗАДОЛЖЕННОСТЬ:"),
           line("210"), subHead(incl), sub("211"), sub("212"),
           line("220"), subHead(incl), sub("221"), sub("222"), sub("223"),
           subHead("торой ожидаются более чем через 12 мес."), subHead("после отчетной даты"),
           head("справочно"),
           named("SSOM")}),
        t("230 - 243", s2,
          {section("КРЕДИТОРСКАЯ ЗАДОЛЖЕННОСТЬ:"),
           line("230"), subHead(incl), sub("231"), sub("232"),
           line("240"), subHead(incl), sub("241"), sub("242"), sub("243"),
           subHead("торой ожидаются более чем через 12 мес."), subHead("после отчетной даты")}),
        t("250 - 261", s2,
          {section("ОБЕСПЕЧЕНИЯ:"),
           line("250"), subHead(incl), sub("251"),
           line("260"), subHead(incl), sub("261")}),
        t("310 - 350", s3,
          {section("3. АМОРТИЗИРУЕМОЕ ИМУЩЕСТВО"),
           section("I. Нематериальные активы"),
           line("310"), subHead("в том числе права, возникающие:"), sub("311"), sub("312"), sub("313"),
           line("320"), line("330"), line("340"), line("349"), line("350")}),
        t("360 - 372", s3,
          {section("II. Основные средства"),
           line("360"), line("361"), line("362"), line("363"), line("364"), line("365"), line("366"),
           line("367"), line("368"), line("369"), line("370"),
           subHead("в том числе:"), sub("371"), sub("372")}),
        t("381 - 397", s3,
          {section("III. Доходные вложения в материальные ценности"),
           line("381"), line("382"), line("383"), line("385"),
           section("Справочно - амортизация амортизируемого имущества"),
           line("393"), line("394"), sub("395"), sub("396"), sub("397")}),
        t("410 - 460", s4,
          {section("4. ДВИЖЕНИЕ СРЕДСТВ ФИНАНСИРОВАНИЯ ДОЛГОСРОЧНЫХ ИНВЕСТИЦИЙ И ФИНАНСОВЫХ ВЛОЖЕНИЙ"),
           line("410"), subHead("в том числе:"), sub("411"),
           line("420"), subHead("в том числе:"), sub("421"), sub("422"), sub("423"), sub("424"),
           sub("425"), sub("426"),
           line("430"), line("440"), line("450"), line("460")}),
        // Section 6 is no movement: two periods side by side, and no Calc.
        tab("610 - 660", h,
            {{"FORMA5_6", "За отчетный пер.", HeadingDate::None},
             {"FORMA5_6_OLD", "За предыдущий пер.", HeadingDate::None}},
            Letters::S, false,
            {section("6. РАСХОДЫ ПО ОБЫЧНЫМ ВИДАМ ДЕЯТЕЛЬНОСТИ"),
             line("610"), line("620"), line("630"), line("640"), line("650"), line("660"),
             subHead("из них:"), named("SPOST", kSub), named("SPER", kSub)}),
    };
}

// The windows are listed in the order they are added. In each block the pages are made by a
// function that can throw, and then no list is returned at all.
std::vector<EntryLayout> build()
{
    std::vector<EntryLayout> out;

    EntryLayout bal;
    bal.name = "TBAL_FORM";
    bal.caption = "БУХГАЛТЕРСКИЙ БАЛАНС (форма №1 по ОКУД)";
    bal.showAction = "Balans_Show";
    bal.cross = "X";
    bal.esc = EscAction::Exit;
    // The opening and posting orders are separate lists and here they run opposite ways; neither
    // follows from the order of the columns on the tabs.
    bal.openOrder = {"BALANS_OLD", "BALANS"};
    bal.postOrder = {"BALANS", "BALANS_OLD"};
    // No heading text is given, only which date heads the column. The start of the period comes
    // first, so captions are taken from BALANS_OLD where it has the line.
    bal.pages = balanceTabs({{"BALANS_OLD", {}, HeadingDate::Start}, {"BALANS", {}, HeadingDate::End}});
    out.push_back(std::move(bal));

    EntryLayout f2;
    f2.name = "TForma_2";
    f2.caption = "ОТЧЕТ О ПРИБЫЛЯХ И УБЫТКАХ (форма №2 по ОКУД)";
    f2.showAction = "Form2_Show";
    f2.cross = "X";
    f2.esc = EscAction::Exit;
    f2.openOrder = {"FORMA2", "FORMA2_OLD"};
    f2.postOrder = {"FORMA2", "FORMA2_OLD"};
    // Here the end of the period stands on the left, the reverse of the balance window.
    f2.pages = form2Tabs({{"FORMA2", {}, HeadingDate::End}, {"FORMA2_OLD", {}, HeadingDate::Start}}, false);
    out.push_back(std::move(f2));

    EntryLayout f3;
    f3.name = "TForma_3";
    f3.caption = "ОТЧЕТ ОБ ИЗМЕНЕНИЯХ КАПИТАЛА (форма №3 по ОКУД)";
    f3.showAction = "Form3_Show";
    // Windows that set no width and height keep the defaults of EntryLayout.
    f3.width = 742;
    f3.height = 448;
    f3.cross = "X";
    f3.esc = EscAction::Cancel;
    f3.calc = CalcKind::Form3;
    f3.tabs = false;
    f3.openOrder = {"FORMA3", "FORMA3_OLD", "FORMA3_POST", "FORMA3_ISPOL"};
    // The closing table FORMA3 is opened but not posted from this list; it is named in calcTables
    // instead. Form 5 differs: its posting order includes the closing tables as well.
    f3.postOrder = {"FORMA3_OLD", "FORMA3_POST", "FORMA3_ISPOL"};
    f3.calcTables = {"FORMA3"};
    f3.pages = form3Tabs();
    out.push_back(std::move(f3));

    EntryLayout f4;
    f4.name = "TForma_4";
    f4.caption = "ОТЧЕТ О ДВИЖЕНИИ ДЕНЕЖНЫХ СРЕДСТВ (форма №4 по ОКУД)";
    f4.showAction = "Form4_Show";
    f4.width = 742;
    f4.height = 494;
    f4.sizeable = true;
    // It looks like the Latin X of the other windows but is a different character, so comparing a
    // cell's text with a Latin "X" fails here.
    f4.cross = "Х";   // Cyrillic
    f4.esc = EscAction::Cancel;
    f4.openOrder = {"FORMA4", "FORMA4_OSN", "FORMA4_INVEST", "FORMA4_FINANS"};
    // A copy, so openOrder has to be filled in first; later changes to it would not reach
    // postOrder.
    f4.postOrder = f4.openOrder;
    f4.pages = form4Tabs();
    out.push_back(std::move(f4));

    EntryLayout f5;
    f5.name = "TForma_5";
    f5.caption = "ПРИЛОЖЕНИЕ К БУХГАЛТЕРСКОМУ БАЛАНСУ (форма №5 по ОКУД)";
    f5.showAction = "Form5_Show";
    f5.width = 742;
    f5.height = 483;
    f5.cross = "X";
    f5.esc = EscAction::Cancel;
    f5.calc = CalcKind::Form5;
    // The tabs of this window do not share one set of columns: sections 1 to 4 have four each,
    // under different headings, and section 6 has two.
    f5.headerPerTab = true;
    f5.note = "* НП, КП - соответственно начало и конец отчетного периода";
    f5.openOrder = {"FORMA5_1", "FORMA5_1_POL", "FORMA5_1_POG", "FORMA5_1_OLD",
                    "FORMA5_2", "FORMA5_2_VOZN", "FORMA5_2_POG", "FORMA5_2_OLD",
                    "FORMA5_3", "FORMA5_3_POST", "FORMA5_3_OUT", "FORMA5_3_OLD",
                    "FORMA5_4", "FORMA5_4_NACHISL", "FORMA5_4_ISPOLZ", "FORMA5_4_OLD",
                    "FORMA5_6", "FORMA5_6_OLD"};
    f5.postOrder = f5.openOrder;
    // The closing tables of the four movement sections. FORMA5_6 is left out, in step with the
    // section 6 tab, which is built with runsCalc false.
    f5.calcTables = {"FORMA5_1", "FORMA5_2", "FORMA5_3", "FORMA5_4"};
    f5.pages = form5Tabs();
    out.push_back(std::move(f5));

    EntryLayout bg;
    bg.name = "TBAL_GOD";
    bg.caption = "БУХГАЛТЕРСКИЙ БАЛАНС (форма №1 по ОКУД) - внутригодовые показатели";
    bg.showAction = "BalansGod_Show";
    bg.cross = "X";
    bg.esc = EscAction::Cancel;
    bg.openOrder = {"BALANS_04", "BALANS_07", "BALANS_10"};
    bg.postOrder = bg.openOrder;
    // The dates are fixed text with HeadingDate::None, because each table stands for a set day of
    // the year and not for the start or end of the period.
    bg.pages = balanceTabs({{"BALANS_04", "На 01.04", HeadingDate::None},
                            {"BALANS_07", "На 01.07", HeadingDate::None},
                            {"BALANS_10", "На 01.10", HeadingDate::None}});
    out.push_back(std::move(bg));

    EntryLayout f2g;
    f2g.name = "TForma_2_GOD";
    f2g.caption = "ОТЧЕТ О ПРИБЫЛЯХ И УБЫТКАХ (форма №2 по ОКУД) - внутригодовые показатели";
    f2g.showAction = "Form2_God_Show";
    f2g.cross = "X";
    f2g.esc = EscAction::Exit;
    f2g.openOrder = {"FORMA2_04", "FORMA2_07", "FORMA2_10"};
    f2g.postOrder = f2g.openOrder;
    // The last argument adds the inflation index row, which the ordinary form 2 window does
    // without.
    f2g.pages = form2Tabs({{"FORMA2_04", "На 01.04", HeadingDate::None},
                           {"FORMA2_07", "На 01.07", HeadingDate::None},
                           {"FORMA2_10", "На 01.10", HeadingDate::None}},
                          true);
    out.push_back(std::move(f2g));

    return out;
}

} // namespace

const std::vector<EntryLayout> &entryLayouts()
{
    // Built once, on first use, and the initialisation of a local static is thread-safe. If
    // build() throws, the static stays uninitialised and the next call tries again. The vector is
    // const afterwards, so pointers to its elements stay valid.
    static const std::vector<EntryLayout> all = build();
    return all;
}

// The name must match exactly, including case. An unknown name gives null; entryLayout() is the
// variant that throws instead.
const EntryLayout *findEntryLayout(std::string_view name)
{
    for (const EntryLayout &l : entryLayouts())
        if (l.name == name)
            return &l;
    return nullptr;
}

const EntryLayout &entryLayout(std::string_view name)
{
    if (const EntryLayout *l = findEntryLayout(name))
        return *l;
    throw std::out_of_range("no entry window " + std::string(name));
}

// Decides what one crossing of row and column holds. Just entered and calculated cells receive a
// table and a column number; the other kinds return early without them, so the kind has to be
// checked before they are used.
EntryCell entryCell(const EntryRow &row, const EntryColumn &column)
{
    EntryCell cell;
    if (row.kind != RowKind::Line)
        return cell;
    const Table &def = table(column.table);
    const int col = def.indexOf(row.field);
    // The row was matched against the tab's tables as a group, so this particular table may well
    // lack the line.
    if (col < 0) {
        cell.kind = row.crossAbsent ? CellKind::Cross : CellKind::Empty;
        return cell;
    }
    // There is no default branch: a new ColumnKind has to be added here, or its cells would get a
    // table and column while the kind keeps its initial value. NotOffered shows the cross although
    // the column exists, whatever the row's crossAbsent says.
    switch (def.columns[size_t(col)].kind) {
    case ColumnKind::Entered: cell.kind = CellKind::Entered; break;
    case ColumnKind::Computed:
    case ColumnKind::ComputedEmpty: cell.kind = CellKind::Calculated; break;
    case ColumnKind::NotOffered: cell.kind = CellKind::Cross; return cell;
    case ColumnKind::Key:
    case ColumnKind::LeftEmpty:
    case ColumnKind::Recorded: return cell;
    }
    cell.table = &def;
    cell.column = col;
    return cell;
}

} // namespace kesti
