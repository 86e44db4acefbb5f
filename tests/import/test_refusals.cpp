// Every refusal, as one-change variants of sample 1; hostile files; the
// mapping's own checks against the table catalogue.
#include "import/importer.h"
#include "tests/import/support.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kesti;

namespace {

struct Variant {
    const char *what;
    const char *from;   // the text changed: its first occurrence, or every one after "*"
    const char *to;
    int rule;
    const char *message;
};

// The mutations of expected.json ("refusals_from_sample_1") and the rules
// they have no sample for.
const Variant kVariants[] = {
    {"last line deleted", "</Файл>", "", 2, "не является корректным XML-документом"},
    {"KOI8-R declared", "encoding=\"windows-1251\"", "encoding=\"KOI8-R\"", 3, "не поддерживается; ожидается windows-1251"},
    {"unknown encoding declared", "encoding=\"windows-1251\"", "encoding=\"x-nothing\"", 3, "ожидается windows-1251"},
    {"root renamed", "*Файл", "Файлы", 4, "нет элемента «Файл»"},
    {"another document", "КНД=\"0710099\"", "КНД=\"1151006\"", 5, "Файл содержит документ КНД 1151006"},
    {"simplified statements in a version of the full ones", "КНД=\"0710099\"", "КНД=\"0710096\"", 6,
     "Версия формата 5.09 не поддерживается. Поддерживаются: 5.08, 5.09, 5.10, 5.03 (упрощенная), 5.04 (упрощенная). Версия 5.09 — формат бухгалтерской "
     "(финансовой) отчетности (КНД 0710099), а в файле КНД 0710096."},
    {"the simplified statements' version in a file of the full ones", "ВерсФорм=\"5.09\"", "ВерсФорм=\"5.04\"", 6,
     "Версия 5.04 — формат упрощенной бухгалтерской отчетности (КНД 0710096), а в файле КНД 0710099."},
    {"format 5.01", "ВерсФорм=\"5.09\"", "ВерсФорм=\"5.01\"", 6, "Версия формата 5.01 не поддерживается. Поддерживаются: 5.08, 5.09, 5.10, 5.03 (упрощенная), 5.04 (упрощенная)."},
    {"quarter", "Период=\"34\"", "Период=\"21\"", 7, "не содержит годовой отчетности"},
    {"year out of range", "ОтчетГод=\"2024\"", "ОтчетГод=\"1999\"", 7, "отчетный год «1999»"},
    {"no balance", "*Баланс", "Баланс_", 8, "В файле нет бухгалтерского баланса"},
    {"fraction", "<ОснСр СумОтч=\"4800\"", "<ОснСр СумОтч=\"4800.5\"", 9, "не является числом"},
    {"letters O", "<ОснСр СумОтч=\"4800\"", "<ОснСр СумОтч=\"48OO\"", 9, "не является числом"},
    {"13 digits", "<ОснСр СумОтч=\"4800\"", "<ОснСр СумОтч=\"1234567890123\"", 9, "«1234567890123» (ОснСр, строка формы 1150"},
    {"unit 999", "ОКЕИ=\"384\"", "ОКЕИ=\"999\"", 10, "Недопустимая единица измерения (код по ОКЕИ «999»)"},
    {"unit 385 in 5.09", "ОКЕИ=\"384\"", "ОКЕИ=\"385\"", 10,
     "Недопустимая единица измерения (код по ОКЕИ «385») для версии формата 5.09. Допустимы: 384."},
    {"liabilities differ", "<Пассив СумОтч=\"12300\"", "<Пассив СумОтч=\"12400\"", 11,
     "Баланс не сходится на 31.12.2024: актив 12300, пассив 12400."},
    {"line off its total", "<ОснСр СумОтч=\"4800\" СумПрдщ=\"4500\" СумПрдшв=\"4200\"",
     "<ОснСр СумОтч=\"4900\" СумПрдщ=\"4500\" СумПрдшв=\"4200\"", 12,
     "Строка 1100 «Итого по разделу I» (на 31.12.2024) равна 5800, а сумма составляющих её строк — 5900."},
    {"year before off", "<ОснСр СумОтч=\"4800\" СумПрдщ=\"4500\" СумПрдшв=\"4200\"",
     "<ОснСр СумОтч=\"4800\" СумПрдщ=\"4500\" СумПрдшв=\"4201\"", 12, "(на 31.12.2022)"},
    {"closing cash", "<ОстКонОтч СумОтч=\"710\"", "<ОстКонОтч СумОтч=\"700\"", 12, "Строка 4500"},
    {"payment off its total", "<ПоставСМРУ СумОтч=\"13000\"", "<ПоставСМРУ СумОтч=\"13001\"", 12, "Строка 4120"},
    {"unknown line with a figure", "<ОснСр ", "<НеизвПоказ СумОтч=\"10\"/><ОснСр ", 13,
     "Показатель «НеизвПоказ» (Баланс/Актив/ВнеОбА/НеизвПоказ"},
    {"non-profit section III", "<КапРез ", "<ЦелевФин СумОтч=\"1\"/><КапРез ", 13, "«ЦелевФин»"},
    {"no firm", "НаимОрг=\"ООО «Ромашка»\" ИННЮЛ=\"7701234567\"", "", 16, "не указаны ни наименование, ни ИНН"},
    {"doctype", "<Файл ", "<!DOCTYPE Файл [<!ENTITY x \"1\">]><Файл ", 2, "DOCTYPE"},
    {"external entity", "<Файл ", "<!DOCTYPE Файл SYSTEM \"http://127.0.0.1:1/x.dtd\"><Файл ", 2, "DOCTYPE"},
};

void PrintTo(const Variant &v, std::ostream *os) { *os << v.what; }

class Refusals : public ::testing::TestWithParam<Variant> {};

TEST_P(Refusals, RefuseWithTheirMessage)
{
    const Variant &v = GetParam();
    QString text = test::sampleText(1);
    // "*X": every X, else the first.
    const bool all = v.from[0] == '*';
    const QString from = QString::fromUtf8(v.from + (all ? 1 : 0));
    ASSERT_TRUE(text.contains(from)) << v.what;
    if (all)
        text.replace(from, QString::fromUtf8(v.to));
    else
        text.replace(text.indexOf(from), from.size(), QString::fromUtf8(v.to));
    QTemporaryDir dir;
    const QString path = test::writeFile(dir, QFileInfo(test::samplePath(1)).fileName(), test::windows1251(text));
    try {
        import::planFile(path);
        FAIL() << v.what << ": imported";
    } catch (const import::Refusal &r) {
        EXPECT_EQ(r.rule(), v.rule) << v.what << ": " << r.what();
        EXPECT_NE(std::string(r.what()).find(v.message), std::string::npos) << v.what << ": " << r.what();
    }
}

INSTANTIATE_TEST_SUITE_P(OneChange, Refusals, ::testing::ValuesIn(kVariants));

import::Refusal refusalOf(const QString &path)
{
    try {
        import::planFile(path);
    } catch (const import::Refusal &r) {
        return r;
    }
    return import::Refusal(0, "imported");
}

// A file too large is refused before it is read; one nested far deeper than
// any statement stops at the parser's own limit.
TEST(HostileFiles, LargeAndDeepFilesAreRefused)
{
    QTemporaryDir dir;
    QString big = test::sampleText(1);
    big.replace(QStringLiteral("<ОснСр "), QStringLiteral("<!--%1--><ОснСр ").arg(QString(5 * 1024 * 1024, QLatin1Char('x'))));
    const import::Refusal large = refusalOf(test::writeFile(dir, QStringLiteral("big.xml"), test::windows1251(big)));
    EXPECT_EQ(large.rule(), 1) << large.what();
    EXPECT_NE(std::string(large.what()).find("больше 4 МБ"), std::string::npos) << large.what();

    QByteArray deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    for (int i = 0; i < 10000; ++i)
        deep += "<a>";
    for (int i = 0; i < 10000; ++i)
        deep += "</a>";
    const import::Refusal nested = refusalOf(test::writeFile(dir, QStringLiteral("deep.xml"), deep));
    EXPECT_EQ(nested.rule(), 2) << nested.what();

    // The same depth inside a statement of a real file.
    QString inside = test::sampleText(1);
    inside.replace(QStringLiteral("<ОснСр "), QString::fromUtf8("<ВПокОПП>").repeated(10000) +
                                                  QString::fromUtf8("</ВПокОПП>").repeated(10000) +
                                                  QStringLiteral("<ОснСр "));
    EXPECT_EQ(refusalOf(test::writeFile(dir, QStringLiteral("deep2.xml"), test::windows1251(inside))).rule(), 2);

    EXPECT_EQ(refusalOf(dir.filePath(QStringLiteral("missing.xml"))).rule(), 1);
    EXPECT_EQ(refusalOf(test::writeFile(dir, QStringLiteral("empty.xml"), QByteArray())).rule(), 2);
}

// The element NAME's first occurrence (its start tag to its end tag) given
// `times` times in a row.
QString repeated(const QString &text, const QString &name, int times = 2)
{
    static const QRegularExpression start(QStringLiteral("<(\\S+)[\\s>/]"));
    qsizetype from = -1;
    for (auto it = start.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1) == name) {
            from = m.capturedStart();
            break;
        }
    }
    if (from < 0)
        return {};
    const qsizetype startEnd = text.indexOf(QLatin1Char('>'), from);
    const qsizetype to = text[startEnd - 1] == QLatin1Char('/')
                             ? startEnd + 1
                             : text.indexOf(QStringLiteral("</") + name + QLatin1Char('>'), from) + name.size() + 3;
    const QString element = text.mid(from, to - from);
    return text.left(from) + element.repeated(times) + text.mid(to);
}

// An element the format allows once, given twice, is refused by its path:
// a second document or firm would be lost, a second balance or line added.
TEST(RepeatedElements, RefusedNamingThePath)
{
    const struct {
        const char *element;
        const char *path;
    } cases[] = {
        {"Документ", "«Файл/Документ»"},
        {"Баланс", "«Файл/Документ/Баланс»"},
        {"ФинРез", "«Файл/Документ/ФинРез»"},
        {"Запасы", "«Файл/Документ/Баланс/Актив/ОбА/Запасы»"},
        {"НПЮЛ", "«Файл/Документ/СвНП/НПЮЛ»"},
        {"Подписант", "«Файл/Документ/Подписант»"},
        {"ОстКонОтч", "«Файл/Документ/ДвижениеДен/ОстКонОтч»"},
    };
    QTemporaryDir dir;
    const QString name = QFileInfo(test::samplePath(1)).fileName();
    for (const auto &c : cases) {
        const QString text = repeated(test::sampleText(1), QString::fromUtf8(c.element));
        ASSERT_FALSE(text.isEmpty()) << c.element;
        const import::Refusal r = refusalOf(test::writeFile(dir, name, test::windows1251(text)));
        EXPECT_EQ(r.rule(), 19) << c.element << ": " << r.what();
        EXPECT_NE(std::string(r.what()).find(std::string("Элемент ") + c.path), std::string::npos) << r.what();
        EXPECT_NE(std::string(r.what()).find("может быть только один"), std::string::npos) << r.what();
    }
}

// Where the format lets an element repeat (the breakdown of a line, up to
// 30), it may, and no more.
TEST(RepeatedElements, BreakdownLinesUpToTheirLimit)
{
    const QString line = QStringLiteral("<ДебЗад СумОтч=\"3200\" СумПрдщ=\"2800\" СумПрдшв=\"2500\"/>");
    auto withBreakdown = [&](int n) {
        QString text = test::sampleText(1);
        EXPECT_TRUE(text.contains(line));
        return text.replace(line, line.chopped(2) + QLatin1Char('>') +
                                      QStringLiteral("<ВПокОПП НаимПок=\"в т.ч.\" СумОтч=\"100\"/>").repeated(n) +
                                      QStringLiteral("</ДебЗад>"));
    };
    QTemporaryDir dir;
    const QString name = QFileInfo(test::samplePath(1)).fileName();
    const import::ImportPlan plan = import::planFile(test::writeFile(dir, name, test::windows1251(withBreakdown(30))));
    EXPECT_EQ(plan.notes.filter(QStringLiteral("ВПокОПП")).size(), 30);
    const import::Refusal over = refusalOf(test::writeFile(dir, name, test::windows1251(withBreakdown(31))));
    EXPECT_EQ(over.rule(), 19) << over.what();
    EXPECT_NE(std::string(over.what()).find("«Файл/Документ/Баланс/Актив/ОбА/ДебЗад/ВПокОПП» (строка"), std::string::npos)
        << over.what();
    EXPECT_NE(std::string(over.what()).find("не более 30"), std::string::npos) << over.what();
}

// What libxml2 finds wrong is told in Russian, naming the file and the line;
// its own text, where given, comes on a line of its own after.
TEST(UnreadableXml, ToldInRussianWithTheFileAndLine)
{
    const QByteArray sample = test::windows1251(test::sampleText(1));
    auto changed = [&](const char *from, const char *to) {
        QString text = test::sampleText(1);
        const QString f = QString::fromUtf8(from);
        EXPECT_TRUE(text.contains(f)) << from;
        return test::windows1251(text.replace(text.indexOf(f), f.size(), QString::fromUtf8(to)));
    };
    QByteArray deep = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (int i = 0; i < 1000; ++i)
        deep += "<a>";
    const struct {
        const char *what;
        QByteArray bytes;
        int rule;
        const char *reason;
    } cases[] = {
        {"cut short", sample.left(sample.size() / 2), 2, "файл обрывается, не закрыт элемент «"},
        {"cut inside an attribute", sample.left(sample.indexOf(test::windows1251(QStringLiteral("СумПрдщ=\"4500"))) + 10), 2, "файл обрывается"},
        {"not XML", "Бухгалтерская отчетность за 2024 год", 2, "это не XML"},
        {"empty", "", 2, "файл пуст"},
        {"only blanks", "  \n ", 2, "файл пуст"},
        {"windows-1251 declared as UTF-8", changed("encoding=\"windows-1251\"", "encoding=\"UTF-8\""), 3,
         "есть байты, недопустимые в кодировке UTF-8"},
        {"a byte windows-1251 lacks", changed("<ОснСр ", "<ОснСр Пояснения=\"@@\" ").replace("@@", "\x98"), 3,
         "недопустимые в кодировке windows-1251"},
        {"too deep", deep, 2, "элементы вложены глубже 256 уровней"},
        {"tag mismatch", changed("</Актив>", "</Пассив>"), 2, "элемент «Актив» из строки 12 закрыт тегом «Пассив» (строка"},
        {"invalid character", changed("<ОснСр ", "<ОснСр Пояснения=\"\x01\" "), 2, "в файле недопустимый в XML символ"},
        {"attribute twice", changed("<ОснСр ", "<ОснСр СумОтч=\"1\" "), 2, "атрибут «СумОтч» указан у элемента дважды"},
        {"unquoted value", changed("<ОснСр СумОтч=\"4800\"", "<ОснСр СумОтч=4800"), 2, "значение атрибута не взято в кавычки"},
        {"bare ampersand", changed("ООО «Ромашка»", "Ромашка & Ко"), 2, "знак «&» не начинает ссылку"},
    };
    QTemporaryDir dir;
    static const QRegularExpression latinWord(QStringLiteral("[A-Za-z]{3,}"));
    for (const auto &c : cases) {
        const QString path = test::writeFile(dir, QStringLiteral("отчет.xml"), c.bytes);
        const import::Refusal r = refusalOf(path);
        const QString message = QString::fromUtf8(r.what());
        EXPECT_EQ(r.rule(), c.rule) << c.what << ": " << r.what();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << c.what << ": " << r.what();
        EXPECT_TRUE(message.contains(QStringLiteral("«%1»").arg(path))) << c.what << ": " << r.what();
        EXPECT_TRUE(message.contains(QRegularExpression(QStringLiteral("строка [1-9]")))) << c.what << ": " << r.what();
        // The first line, what kesti-cli shows, has no English.
        QString first = message.section(QLatin1Char('\n'), 0, 0);
        first.remove(path);
        for (const QString &w : {QStringLiteral("XML"), QStringLiteral("UTF"), QStringLiteral("windows"), QStringLiteral("&amp;")})
            first.remove(w);
        EXPECT_FALSE(first.contains(latinWord)) << c.what << ": " << r.what();
    }
}

// Files the format admits, however written, and the few that only look
// alike: extra payment lines are magnitudes as every payment line is,
// blanks around an amount are no part of it, and a file is told what is
// wrong with its encoding rather than that it is no XML.
TEST(Reading, WhatTheFormatAdmitsAndWhatItDoesNot)
{
    const QString sample = test::sampleText(1);
    auto changed = [&](std::initializer_list<std::pair<const char *, const char *>> edits) {
        QString text = sample;
        for (const auto &[from, to] : edits) {
            const QString f = QString::fromUtf8(from);
            EXPECT_TRUE(text.contains(f)) << from;
            text.replace(text.indexOf(f), f.size(), QString::fromUtf8(to));
        }
        return text;
    };
    auto extra = [&](const char *line, const char *extraLine) {
        const std::string to = std::string("<ВПокТекПлат НаимПок=\"Штрафы\" СумОтч=\"") + extraLine
                               + "\"/><ПрочПлатеж СумОтч=\"" + line + "\"";
        return test::windows1251(changed({{"<ПрочПлатеж СумОтч=\"1030\"", to.c_str()}}));
    };
    const QByteArray declared = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>";
    auto redeclared = [&](const QByteArray &declaration) {
        QByteArray bytes = test::windows1251(sample);
        EXPECT_TRUE(bytes.startsWith(declared));
        return bytes.replace(0, declared.size(), declaration);
    };
    QByteArray utf16 = QByteArray("\xFF\xFE");
    {
        QString text = sample;
        text.replace(QStringLiteral("encoding=\"windows-1251\""), QStringLiteral("encoding=\"UTF-16\""));
        utf16.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    }
    const struct {
        const char *what;
        QByteArray bytes;
        int rule;               // 0: imported
        const char *table;      // imported: this line has
        const char *column;
        double value;           // this value
        const char *message;    // refused: with this in its message
    } cases[] = {
        {"extra payment line with a minus, the rest without", extra("1000", "-30"), 0, "FORMA4_OSN", "S250", 1030, ""},
        {"extra payment line without, the rest with a minus", extra("-1000", "30"), 0, "FORMA4_OSN", "S250", 1030, ""},
        {"both with a minus", extra("-1000", "-30"), 0, "FORMA4_OSN", "S250", 1030, ""},
        {"an extra payment line that does not add up", extra("1000", "-40"), 12, "", "", 0, "Строка 4120"},
        {"blanks around an amount", test::windows1251(changed({{"<ОснСр СумОтч=\"4800\"", "<ОснСр СумОтч=\" 4800 \""}})), 0,
         "BALANS", "A122", 4800, ""},
        {"line breaks around an amount",
         test::windows1251(changed({{"<ОснСр СумОтч=\"4800\" СумПрдщ=\"4500\"", "<ОснСр СумОтч=\"4800\" СумПрдщ=\"\n\t4500\n\""}})), 0,
         "BALANS_OLD", "A122", 4500, ""},
        {"a blank between the thousands", test::windows1251(changed({{"<ОснСр СумОтч=\"4800\"", "<ОснСр СумОтч=\"4 800\""}})), 9,
         "", "", 0, "«4 800» (ОснСр, строка формы 1150"},
        {"a no-break space between the thousands",
         test::windows1251(changed({{"<ОснСр СумОтч=\"4800\"", "<ОснСр СумОтч=\"4\u00A0800\""}})), 9, "", "", 0,
         "не является числом"},
        {"a sign apart from its digits", test::windows1251(changed({{"<ОснСр СумОтч=\"4800\"", "<ОснСр СумОтч=\"+ 4800\""}})), 9,
         "", "", 0, "не является числом"},
        {"windows-1251 declared as CP866", redeclared("<?xml version=\"1.0\" encoding=\"CP866\"?>"), 3, "", "", 0,
         "Кодировка файла «"},
        {"windows-1251 declared as ISO-8859-1", redeclared("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"), 3, "", "",
         0, "не поддерживается; ожидается windows-1251"},
        {"windows-1251 declared as UTF-16", redeclared("<?xml version=\"1.0\" encoding=\"UTF-16\"?>"), 3, "", "", 0,
         "не поддерживается; ожидается windows-1251"},
        {"UTF-16 declared so", utf16, 3, "", "", 0, "не поддерживается; ожидается windows-1251"},
        {"windows-1251 without a declaration", redeclared(""), 3, "", "", 0,
         "не объявлена кодировка, поэтому он читается как UTF-8"},
        {"windows-1251 without an encoding in the declaration", redeclared("<?xml version=\"1.0\"?>"), 3, "", "", 0,
         "encoding=\"windows-1251\""},
        {"declared in other letters", redeclared("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"), 0, "BALANS",
         "A122", 4800, ""},
    };
    QTemporaryDir dir;
    const QString name = QFileInfo(test::samplePath(1)).fileName();
    for (const auto &c : cases) {
        const QString path = test::writeFile(dir, name, c.bytes);
        if (c.rule) {
            const import::Refusal r = refusalOf(path);
            EXPECT_EQ(r.rule(), c.rule) << c.what << ": " << r.what();
            EXPECT_TRUE(QString::fromUtf8(r.what()).contains(QString::fromUtf8(c.message))) << c.what << ": " << r.what();
            continue;
        }
        try {
            const import::ImportPlan plan = import::planFile(path);
            const Table &t = table(c.table);
            std::optional<double> value;
            for (const PeriodData::Row &row : plan.data.rows)
                if (row.table == &t)
                    for (const auto &[column, v] : row.lines)
                        if (column == t.indexOf(c.column))
                            value = v;
            EXPECT_EQ(value, c.value) << c.what;
        } catch (const std::exception &e) {
            ADD_FAILURE() << c.what << ": " << e.what();
        }
    }
}

// A mapping row may only write a line that is entered: never a calculated
// line, a column no window offers, nor one left empty.
TEST(Mapping, RowsTargetingLinesThatAreNotEnteredAreRefusedAtLoad)
{
    const std::string head = "@group\tbalance\tBALANS=Y0\tBALANS_OLD=Y1\n@group\tosn\tFORMA4_OSN=Y0\n"
                             "@group\tclosing\tFORMA3=-\n";
    EXPECT_NO_THROW(import::parseOldMapping(head + "balance\tA111\t1110\n"));
    for (const char *row : {"balance\tA190\t1100\n",      // calculated
                            "balance\tA114\t1110\n",      // stored, not offered
                            "balance\tP470\t1370\n",      // not offered in BALANS_OLD
                            "osn\tS140\t|4122|\n",        // not offered in an activity table
                            "closing\tS010\t3300.UK\n",   // left empty, computed
                            "balance\tA999\t1110\n",      // no such line
                            "balance\tA111\t9999\n",      // no such modern line
                            "nogroup\tA111\t1110\n",
                            "@split\tnogroup\t5501.KG\t1230\tx\n",   // split of no group
                            "@split\tbalance\t5501.XX\t1230\tx\n"})  // no such column
        EXPECT_THROW(import::parseOldMapping(head + row), Error) << row;
    EXPECT_NO_THROW(import::oldMapping());
    EXPECT_EQ(import::supportedVersions(), QStringLiteral("5.08, 5.09, 5.10, 5.03 (упрощенная), 5.04 (упрощенная)"));
}

// The elements the map lets repeat are those the schema does (maxOccurs),
// with the same limits. Runs where KESTI_FNS_XSD_DIR holds the schema, which
// is not kept with the program.
TEST(Mapping, RepeatsAreTheSchemasMaxOccurs)
{
    const std::pair<const char *, const char *> schemas[] = {{"NO_BUHOTCH_1_105_00_05_09_01.xsd", "5.09"},
                                                             {"NO_BOUPR_1_159_00_05_04_01.xsd", "boupr-5.04"}};
    for (const auto &[file, version] : schemas) {
        const QString xsd = qEnvironmentVariable("KESTI_FNS_XSD_DIR") + QLatin1Char('/') + QString::fromUtf8(file);
        if (qEnvironmentVariableIsEmpty("KESTI_FNS_XSD_DIR") || !QFileInfo::exists(xsd))
            GTEST_SKIP() << "KESTI_FNS_XSD_DIR holds no " << file;
        const QString text = cp1251::decode(test::readAll(xsd).toStdString());
        static const QRegularExpression tag(QStringLiteral("<xs:element\\s[^>]*>"));
        static const QRegularExpression name(QStringLiteral("\\sname=\"([^\"]+)\""));
        static const QRegularExpression most(QStringLiteral("\\smaxOccurs=\"([^\"]+)\""));
        std::map<std::string, std::string> schema, map;
        for (auto it = tag.globalMatch(text); it.hasNext();) {
            const QString t = it.next().captured();
            const QString m = most.match(t).captured(1);
            if (!m.isEmpty() && m != QLatin1String("1"))
                schema[name.match(t).captured(1).toStdString()] = m.toStdString();
        }
        for (const auto &[path, n] : import::efilingMaps().at(version).repeats)
            map[path.substr(path.rfind('/') + 1)] = std::to_string(n);
        EXPECT_FALSE(schema.empty()) << file;
        EXPECT_EQ(map, schema) << file;
    }
}

} // namespace
