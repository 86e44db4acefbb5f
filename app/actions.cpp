/*
 * Holds the program's actions and menus as plain data, with no widgets created here. The action
 * table carries the texts and shortcuts, while the menu trees refer to its rows by name and decide
 * grouping and order. The main menu and the popup are built from the same small helpers and share
 * one builder for the analyses, which gives most of their submenus different object names. Both
 * trees are made on first use and then kept, so callers receive references and pointers to data
 * that lasts for the whole run.
 */
#include "app/actions.h"

namespace kesti::app {

namespace {

// Each category text is written once, so the rows of a group carry exactly the same string. The
// category does not fix the place in the menu: T4_02 belongs to this T4 group but stands in the
// balance submenu.
constexpr const char *kT2 = "Вывод T2";
constexpr const char *kT3 = "Вывод T3";
constexpr const char *kT4 = "Вывод T4";
constexpr const char *kT5 = "Вывод T5";
constexpr const char *kT6 = "Вывод T6";
constexpr const char *kT7 = "Вывод T7";

// The name in the first column is the key that the menus below, writingActions and the analysis
// table use, so renaming a row means changing those places too. Captions cannot serve as keys:
// Balans_Show and BalansGod_Show are both "Баланс". The T rows use the same names as
// analysis/registry.cpp, but the caption here and the page title there are separate texts and may
// differ, as they do for T6_07.
constexpr ActionDef kActions[] = {
    // database
    {"DBConnect", "База данных", "Подключить", "", true, false},
    {"DBDisconnect", "База данных", "Отключить", "", false, false},
    {"DBIndex", "База данных", "Обновить", "", false, false},
    {"DBChange", "База данных", "Выбрать", "", true, false},
    {"DBBackup", "База данных", "Резервная копия…", "", false, false},
    {"DBRestore", "База данных", "Восстановить из копии…", "", true, false},
    {"DBUsers", "База данных", "Пользователи…", "", false, false},
    // register
    {"Add", "BASIS", "Добавить", "Ins", true, false},
    {"Save", "BASIS", "Сохранить", "Ctrl+S", false, false},
    {"Clear", "BASIS", "Очистить", "Ctrl+Space", false, false},
    {"Cancel", "BASIS", "Отмена", "Esc", false, false},
    {"Delete", "BASIS", "Удалить", "Ctrl+Del", true, false},
    {"Exit", "BASIS", "Выход", "Alt+X", true, false},
    // entry windows and conversion
    {"Balans_Show", "Ввод", "Баланс", "Alt+F1", true, false},
    {"Form2_Show", "Ввод", "Форма № 2", "Alt+F2", true, false},
    {"Form3_Show", "Ввод", "Форма № 3", "Alt+F3", true, false},
    {"Form4_Show", "Ввод", "Форма № 4", "Alt+F4", true, false},
    {"Form5_Show", "Ввод", "Форма № 5", "Alt+F5", true, false},
    {"BalansGod_Show", "Ввод", "Баланс", "", true, false},
    {"Form2_God_Show", "Ввод", "Форма № 2", "", true, false},
    {"Valut", "", "Валютизация", "Ctrl+Alt+V", true, false},
    {"ImportEfiling", "BASIS", "Импорт отчетности (формат ФНС)…", "", false, false},
    {"ImportModernLines", "BASIS", "Ввод по новым формам…", "", false, false},
    {"About", "", "О программе", "", true, false},
    // analyses
    {"T2_02", kT2, "Сравнительный аналитический баланс", "", true, false},
    {"T2_03", kT2, "Горизонтальный анализ баланса", "", true, false},
    {"T2_04", kT2, "Анализ ликвидности баланса", "", true, false},
    {"T2_06", kT2, "Коэффициенты платежеспособности", "", true, false},
    {"T2_07", kT2, "Оценка структуры баланса", "", true, false},
    {"T2_08", kT2, "Система показателей Бивера", "", true, false},
    {"T2_11", kT2, "Показатели финансовой устойчивости", "", true, false},
    {"T2_12", kT2, "Определение типа финансовой ситуации", "", true, false},
    {"T2_18", kT2, "Классификация уровня финансового состояния организации", "", true, false},
    {"T2_19", kT2, "Динамика состояния активов по кварталам", "", true, false},
    {"T2_20", kT2, "Динамика источников имущества по кварталам", "", true, false},
    {"T2_21", kT2, "Классификация уровня финансового состояния организации по кварталам", "", true, false},
    {"T2_23", kT2, "Значения коэффициентов деловой активности - метод №1", "", true, false},
    {"T2_23_2", kT2, "Значения коэффициентов деловой активности - метод №2", "", true, false},
    {"T2_25", kT2, "Расчет потребности в собственном оборотном капитале", "", true, false},
    {"T3_01", kT3, "Факторный анализ прибыли", "", true, false},
    {"T3_02", kT3, "Анализ затрат по элементам", "", true, false},
    {"T3_05", kT3, "Факторный анализ затрат", "", true, false},
    {"T3_06", kT3, "Анализ критического объема реализации", "", true, false},
    {"T3_10", kT3, "Влияние факторов на чистую прибыль отчетного периода", "", true, false},
    {"T3_11", kT3, "Внутригодовая динамика влияния факторов на прибыль", "", true, false},
    {"T3_12", kT3, "Динамика влияния факторов на рентабельность продаж, %", "", true, false},
    {"T3_13", kT3, "Показатели рентабельности, %", "", true, false},
    {"T4_01", kT4, "Анализ движения собственного капитала", "", true, false},
    {"T4_02", kT4, "Расчет чистых активов в балансовой оценке", "", true, false},
    {"T5_02", kT5, "Анализ отчета о движении денежных средств прямым методом", "", true, false},
    {"T5_04", kT5, "Движение денежных средств (косвенный метод)", "", true, false},
    {"T6_01", kT6, "Анализ заемных средств", "", true, false},
    {"T6_02", kT6, "Анализ состава и движения дебиторской задолженности", "", true, false},
    {"T6_03", kT6, "Анализ оборачиваемости дебиторской задолженности - Метод №1", "", true, false},
    {"T6_03_2", kT6, "Анализ оборачиваемости дебиторской задолженности - Метод №2", "", true, false},
    {"T6_04", kT6, "Анализ оборачиваемости кредиторской задолженности - Метод №1", "", true, false},
    {"T6_04_02", kT6, "Анализ оборачиваемости кредиторской задолженности - Метод №2", "", true, false},
    {"T6_05", kT6, "Анализ состава и движения кредиторской задолженности", "", true, false},
    {"T6_07", kT6, "Состояние дебиторской и кредиторской задолженности - Метод №1", "", true, false},
    {"T6_07_2", kT6, "Состояние дебиторской и кредиторской задолженности - Метод №2", "", true, false},
    {"T6_8", kT6, "Анализ объема, структуры и динамики нематериальных активов", "", true, false},
    {"T6_10", kT6, "Анализ эффективности нематериальных активов", "", true, false},
    {"T6_11", kT6, "Анализ наличия и движения основных средств", "", true, false},
    {"T6_12", kT6, "Анализ состояния и эффективности использования основных средств", "", true, false},
    {"T6_13", kT6, "Анализ состава и движения средств финансирования", "", true, false},
    {"T7_01", kT7, "Динамика основных показателей", "", true, false},
    {"T7_02", kT7, "Заключение о финансовом состоянии", "", true, false},
    {"T7_03", kT7, "Контрольные соотношения", "", true, false},
    {"SummaryTable", kT7, "Сводная таблица организаций", "", true, false},
};

// An entry holds just the action's name; its caption and shortcut stay in kActions. The name is
// not checked here, so a misspelt one still compiles and shows up only when it is looked up.
MenuDef item(const char *action) { return {action, nullptr, {}, {}}; }
// The dash takes the place of an action name, so "-" cannot be used for a real action.
// findActionDef finds no row for it, and code walking the tree has to test for it first.
MenuDef separator() { return {"-", nullptr, {}, {}}; }
// A null action marks an entry as having no command of its own. The caption is kept as a bare
// pointer, so it must outlive the tree, as the literals passed here do; the object name and the
// children are moved in.
MenuDef submenu(const char *caption, std::string objectName, std::vector<MenuDef> children)
{
    return {nullptr, caption, std::move(objectName), std::move(children)};
}
// Marks the entry as the default of its menu. Balans_Show is the one used so, once in the input
// menu and once in the popup.
MenuDef defaultItem(const char *action)
{
    MenuDef d = item(action);
    d.isDefault = true;
    return d;
}

// Builds the analysis part once for each menu. The prefix goes in front of the object names:
// "MenuAnalysis" gives "MenuAnalysisBalance" and "PopupAnalysis" gives "PopupAnalysisBalance", so
// a search by name finds the right submenu. An analysis added here appears in both menus.
std::vector<MenuDef> analysisSubmenus(const char *prefix)
{
    // Object names differ between the main menu and the popup.
    auto name = [prefix](const char *n) { return std::string(prefix) + n; };
    // The grouping follows the form an analysis belongs to, and the order is the order on screen,
    // not that of the table: T6_05 stands before T6_04 here.
    return {
        submenu("Баланс", name("Balance"),
                {item("T2_02"), item("T2_03"), item("T2_04"), item("T2_06"), item("T2_07"),
                 item("T2_08"), item("T2_11"), item("T2_12"), item("T2_18"), separator(),
                 item("T2_19"), item("T2_20"), item("T2_21"), separator(), item("T2_23"),
                 item("T2_23_2"), item("T2_25"), item("T4_02")}),
        separator(),
        submenu("Форма № 2", name("Form2"),
                {item("T3_01"), item("T3_02"), item("T3_05"), item("T3_06"), item("T3_10"),
                 separator(), item("T3_11"), item("T3_12"), separator(), item("T3_13")}),
        submenu("Форма № 3", name("Form3"), {item("T4_01")}),
        submenu("Форма № 4", name("Form4"), {item("T5_02"), item("T5_04")}),
        submenu("Форма № 5", name("Form5"),
                {item("T6_01"), separator(), item("T6_02"), item("T6_03"), item("T6_03_2"),
                 item("T6_05"), item("T6_04"), item("T6_04_02"), item("T6_07"), item("T6_07_2"),
                 separator(), item("T6_8"), item("T6_10"), separator(), item("T6_11"),
                 item("T6_12"), separator(), item("T6_13")}),
        // Over the firm's periods; one object name in both menus.
        separator(),
        submenu("Сводный анализ", "menuSummary",
                {item("T7_01"), item("T7_02"), item("T7_03"), separator(), item("SummaryTable")}),
    };
}

} // namespace

// A view of the static table, in its written order and valid for the whole run.
std::span<const ActionDef> actionDefs() { return kActions; }

// The returned pointer leads into the static table, so it can be kept and must not be freed. Case
// and underscores have to match exactly.
const ActionDef *findActionDef(const QString &name)
{
    // The names are compared as Latin-1, which suits the plain ASCII of the first column; a name
    // in Cyrillic letters would never match. The captions are not looked at.
    for (const ActionDef &a : kActions)
        if (name == QLatin1String(a.name))
            return &a;
    // Null is an ordinary answer for a separator, a submenu's object name such as "MenuFile" or a
    // misspelt action, so callers have to check for it.
    return nullptr;
}

const std::vector<MenuDef> &mainMenuDefs()
{
    // Built on the first call and shared by later ones, so references into it stay valid. DBIndex
    // stands twice, in the database submenu and directly under "Файл", so one action can have
    // several entries. The help entry has neither an action nor children, which leaves its object
    // name as the only way to reach it.
    static const std::vector<MenuDef> menus = {
        submenu("Файл", "MenuFile",
                {submenu("База данных КЕСТИ", "MenuDatabase",
                         {item("DBChange"), separator(), item("DBConnect"), item("DBDisconnect"),
                          separator(), item("DBIndex"), separator(), item("DBBackup"), item("DBRestore"),
                          separator(), item("DBUsers")}),
                 item("DBIndex"), separator(), item("Save"), separator(), item("Exit")}),
        submenu("Редактирование", "MenuEdit",
                {item("Add"), item("Clear"), separator(), item("Delete"), item("Cancel")}),
        submenu("Ввод", "MenuInput",
                {defaultItem("Balans_Show"), separator(), item("Form2_Show"), item("Form3_Show"),
                 item("Form4_Show"), item("Form5_Show"), separator(),
                 submenu("Внутригодовые", "MenuInputQuarterly",
                         {item("BalansGod_Show"), item("Form2_God_Show")}),
                 separator(), item("Valut"),
                 item("ImportEfiling"), item("ImportModernLines")}),
        submenu("Анализ", "MenuAnalysis", analysisSubmenus("MenuAnalysis")),
        submenu("?", "MenuHelp",
                {MenuDef{nullptr, "Справка", "MenuHelpContents", {}}, separator(), item("About")}),
    };
    return menus;
}

// Offers the analyses and the entry windows without the database and register commands. Apart from
// the analyses, its entries are listed separately from the main menu, so a new entry window has to
// be added in both functions.
const std::vector<MenuDef> &popupMenuDefs()
{
    // The top level mixes submenus, separators and single actions, while the top level of the main
    // menu has submenus only. Code that walks both must handle all three kinds at any depth.
    static const std::vector<MenuDef> menu = {
        submenu("Анализ", "PopupAnalysis", analysisSubmenus("PopupAnalysis")),
        separator(),
        defaultItem("Balans_Show"),
        separator(),
        item("Form2_Show"), item("Form3_Show"), item("Form4_Show"), item("Form5_Show"),
        separator(),
        submenu("Внутригодовые", "PopupQuarterly", {item("BalansGod_Show"), item("Form2_God_Show")}),
        separator(),
        item("Valut"),
        item("ImportEfiling"),
        item("ImportModernLines"),
    };
    return menu;
}

} // namespace kesti::app
