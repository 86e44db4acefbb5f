/*
 * Turns the modern statements that a reader returns into a plan for the old register's tables,
 * shows that plan as text and writes it. planStatements is the centre: it checks the figures, maps
 * them and fills an ImportPlan without touching a database. The functions that plan a file or its
 * bytes differ in the reader they call, and planRead then joins the reader's messages to the plan.
 * The texts and the database functions work from the finished plan. writePlan does not call
 * periodExists, so a caller who must know whether the period is already stored has to ask first.
 */
#include "import/importer.h"

#include "data/codec.h"
#include "data/fb.h"
#include "data/schema.h"

#include <QDate>
#include <QRegularExpression>
#include <QVariant>

namespace kesti::import {

namespace {

// A string_view need not end in a null character, so the length is passed along with the pointer.
QString name(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// A balance without its previous date, as a firm in its first year writes
// it: no line has that date and every total there is 0.
bool withoutPreviousBalance(const ModernStatements &s)
{
    for (const auto &[key, v] : s.values()) {
        if (key.second != ModernColumn::Y1)
            continue;
        const ModernLine *line = modernLine(key.first);
        if (!line || line->form != "0710001")
            continue;
        // A line without parts is a detail, and its mere presence, even with a 0, shows that the
        // date was filled in. A line with parts is a total, which may be there as long as it is 0.
        // With no figures for that date the loop finds nothing to object to and the answer is
        // true.
        if (line->sumIn(s.simplified()).empty() || v.count() != 0)
            return false;
    }
    return true;
}

} // namespace

ImportPlan planStatements(const StatementsHeader &header, const ModernStatements &given, const QString &source)
{
    ImportPlan plan;
    plan.source = source;
    plan.header = header;
    ModernStatements s;
    // s is built anew from the values of given, so the flag does not come along by itself. The
    // parts of the totals depend on it.
    s.setSimplified(header.simplified);
    const bool noPrevious = withoutPreviousBalance(given);
    for (const auto &[key, v] : given.values()) {
        const ModernLine *line = modernLine(key.first);
        // Just the balance loses this column. The previous year's figures of the other forms stay,
        // and so do the balance's own in Y2.
        if (noPrevious && key.second == ModernColumn::Y1 && line && line->form == "0710001")
            continue;
        s.add(key.first, key.second, v);
    }
    // The checks and the mapping work on s and not on given, so neither of them sees the zero
    // totals of a date that the firm does not have.
    checkStatements(s, header.year);
    MappedTables mapped = mapStatements(s);
    plan.merges = mapped.merges;
    // The merges are kept twice: merges as text for planReport, and written as data from which
    // planPreview makes its sentences.
    plan.written = mapped.written;
    plan.warnings << mapped.warnings;

    if (header.simplified)
        if (const std::optional<Amount> tax = s.checked(2410, ModernColumn::Y0)) {
            // The simplified results have no pre-tax line: the old tax line
            // is what lies between the lines' result and the net one.
            Amount before;
            bool fits = true;
            const std::pair<int, bool> lines[] = {{2110, false}, {2120, true}, {2330, true}, {2340, false}, {2350, true}};
            for (const auto &[code, negative] : lines)
                if (const auto v = s.checked(code, ModernColumn::Y0))
                    fits = fits && (negative ? Amount::trySub(before, *v, before) : Amount::tryAdd(before, *v, before));
            Amount between;
            if (fits && Amount::trySub(before, s.value(2400, ModernColumn::Y0).value_or(Amount()), between) && !(between == *tax))
                plan.warnings << QStringLiteral("Налог на прибыль (доходы), строка 2410 = %1, не равен разнице между "
                                                "результатом по строкам и чистой прибылью (%2); в FORMA2 S150 записана "
                                                "разница")
                                     .arg(amountText(*tax), amountText(between));
        }
    if (noPrevious)
        plan.warnings << QStringLiteral("Нет баланса на 31.12.%1: таблица BALANS_OLD не заполняется").arg(header.year - 1);
    if (!s.hasForm("0710002"))
        plan.warnings << QStringLiteral("Нет отчета о финансовых результатах");
    if (!s.hasForm("0710004"))
        plan.warnings << QStringLiteral("Нет отчета об изменениях капитала");
    if (!s.hasForm("0710005"))
        plan.warnings << QStringLiteral("Нет отчета о движении денежных средств");
    bool form5 = false;
    // Relies on the order of ColumnSet: Form5_1 and whatever is declared after it count as form 5.
    // A set for another form placed behind it would silence the warning below.
    for (const auto &[t, lines] : mapped.rows)
        form5 = form5 || t->set >= ColumnSet::Form5_1;
    if (!form5)
        plan.warnings << QStringLiteral("Нет пояснений: таблицы формы № 5 не заполняются");
    if (const auto fx = s.value(4490, ModernColumn::Y0); fx && fx->count() != 0)
        plan.warnings << QStringLiteral("Влияние изменения курса (4490 = %1) отнесено на FORMA4 %2; графы по видам "
                                        "деятельности не включают его")
                             .arg(amountText(*fx),
                                  fx->count() < 0 ? QStringLiteral("S120 и S250") : QStringLiteral("S020 и S110"));

    // The period record.
    const Table &basis = table("BASIS");
    QString firm = header.firm.isEmpty() ? header.inn : header.firm;
    const int length = basis.column("FIRM_NAME").length;
    // The name is cut first and converted afterwards. windows-1251 takes one byte for a character,
    // so the converted name still fits the column.
    if (firm.size() > length) {
        firm.truncate(length);
        plan.warnings << QStringLiteral("Наименование организации сокращено до %1 символов").arg(length);
    }
    if (!cp1251::refusal(firm).isEmpty())
        plan.warnings << QStringLiteral("В наименовании организации есть символы вне кодировки windows-1251; они "
                                        "заменены знаком «?»");
    // The round trip puts the «?» into the plan itself, so planValues shows the name as it goes to
    // the database.
    firm = cp1251::decode(cp1251::encode(firm));
    // A value is kept with the index of its column in BASIS. planValues and periodExists turn the
    // index back into a column through the same table.
    auto put = [&](const char *column, const QVariant &v) { plan.data.period.emplace_back(basis.indexOf(column), v); };
    put("FIRM_NAME", firm);
    put("START", QDate(header.year, 1, 1));
    put("END", QDate(header.year, 12, 31));
    put("ED_IZM", header.unit);
    put("DECIMAL", header.decimals);
    put("R_K", 2);
    put("R_P", 2);
    // What the register has no field for: the firm's codes and the source.
    // A code longer than its column (the file breaks its schema) is left out
    // rather than refuse the statements.
    auto code = [&](const char *column, const char *label, const QString &v) {
        const int most = identityTable().column(column).length;
        // The limit comes from the column itself, so a change of its length in the schema needs no
        // change here. A code that fails either test is named in the warning with its value.
        if (v.size() > most || !cp1251::refusal(v).isEmpty()) {
            plan.warnings << QStringLiteral("%1 «%2» длиннее %3 символов или содержит недопустимые символы; не сохраняется")
                                 .arg(QString::fromUtf8(label), v)
                                 .arg(most);
            return;
        }
        setIdentityValue(plan.data, column, v);
    };
    code("INN", "ИНН", header.inn);
    code("KPP", "КПП", header.kpp);
    code("OKVED", "ОКВЭД", header.okved);
    code("OKPO", "ОКПО", header.okpo);
    code("OKFS", "ОКФС", header.okfs);
    // With a format version the origin is the e-filing name, a space and the version, so the
    // stored text also tells which format the file had.
    setIdentityValue(plan.data, "ORIGIN",
                     header.record             ? name(kOriginRecord)
                     : header.version.isEmpty() ? name(kOriginTyped)
                                                : name(kOriginEfiling) + QLatin1Char(' ') + header.version);

    // The tables are taken in the order of statementTables and not in that of mapped.rows, whose
    // keys are pointers. The plan's rows and the texts made from them keep this order. A table to
    // which nothing was mapped gets no row.
    for (const Table *t : statementTables()) {
        const auto row = mapped.rows.find(t);
        if (row == mapped.rows.end())
            continue;
        PeriodData::Row r{t, {}};
        for (const auto &[col, v] : row->second)
            r.lines.emplace_back(col, v.toDouble());
        plan.data.rows.push_back(std::move(r));
    }
    // An entry names a group of tables and says what stays empty with them. Tables that did get
    // rows are dropped from the group, and an entry whose tables were all filled is not mentioned.
    for (const OldMapping::Empty &e : oldMapping().empties) {
        QStringList left;
        for (const std::string &t : e.tables)
            if (!mapped.rows.count(findTable(t)))
                left << QString::fromStdString(t);
        // The shape of the line matters: planPreview cuts it at the first colon followed by a
        // space to get the meaning alone.
        if (!left.isEmpty())
            plan.emptyTables << left.join(QStringLiteral(", ")) + QStringLiteral(": ") + e.meaning;
    }
    // Moved after the last reading of s. planPreview takes its main figures from here, so they are
    // the ones that were checked and mapped.
    plan.statements = std::move(s);
    return plan;
}

namespace {

// The reader's warnings are put before those of planStatements. The notes come from the reader
// alone, since planStatements adds none.
ImportPlan planRead(const EfilingFile &file, const QString &path)
{
    ImportPlan plan = planStatements(file.header, file.statements, path);
    plan.warnings = file.warnings + plan.warnings;
    plan.notes = file.notes;
    return plan;
}

} // namespace

ImportPlan planFile(const QString &path) { return planRead(readEfilingFile(path), path); }

ImportPlan planEfiling(const QByteArray &bytes, const QString &name) { return planRead(readEfiling(bytes, name), name); }

ImportPlan planGirboFile(const QString &path, const GirboGiven &given)
{
    return planRead(readGirboFile(path, given), path);
}

// Lists what the plan would store, one value to a line, as table, column and value: "BASIS START
// 2023-01-01". The period comes first, then the identity values, then the figures of the
// statements.
QStringList planValues(const ImportPlan &plan)
{
    QStringList out;
    const Table &basis = table("BASIS");
    for (const auto &[col, v] : plan.data.period) {
        const Column &c = basis.columns[size_t(col)];
        const QString text = c.type == ColumnType::Date ? v.toDate().toString(QStringLiteral("yyyy-MM-dd")) : v.toString();
        out << QStringLiteral("BASIS %1 %2").arg(name(c.name), text);
    }
    for (const auto &[col, v] : plan.data.identity)
        out << QStringLiteral("%1 %2 %3").arg(name(identityTable().name), name(identityTable().columns[size_t(col)].name),
                                              v.toString());
    // The figures are kept as doubles and turned back into an Amount here, so that amountText
    // prints them as it does in the messages.
    for (const PeriodData::Row &r : plan.data.rows)
        for (const auto &[col, v] : r.lines)
            out << QStringLiteral("%1 %2 %3").arg(name(r.table->name), name(r.table->columns[size_t(col)].name),
                                                  amountText(Amount::fromDouble(v)));
    return out;
}

// The firm, the period, the unit and the format: the head of the report
// and of the preview alike.
static QString headerText(const StatementsHeader &h)
{
    QString text;
    text += QStringLiteral("Организация: %1\n").arg(h.firm);
    text += QStringLiteral("ИНН: %1%2\n").arg(h.inn, h.kpp.isEmpty() ? QString() : QStringLiteral(", КПП ") + h.kpp);
    text += QStringLiteral("Период: 01.01.%1 – 31.12.%1\n").arg(h.year);
    text += QStringLiteral("Единица измерения: %1%2\n")
                .arg(h.unit, h.okei.isEmpty() ? QString() : QStringLiteral(" (код по ОКЕИ %1)").arg(h.okei));
    // A ГИР БО record has no format version, so neither this line nor its mark of simplified
    // statements appears for one; readGirbo tells of the simplified kind in a warning.
    if (!h.version.isEmpty())
        text += QStringLiteral("Версия формата: %1%2\n")
                    .arg(h.version, h.simplified ? QStringLiteral(" (упрощенная отчетность, КНД 0710096)") : QString());
    if (!h.approval.isEmpty())
        text += QStringLiteral("Утверждению отчетность %1\n").arg(h.approval);
    return text;
}

// The technical text: it prints table names, merges and notes just as the plan holds them, where
// planPreview puts them into words.
QString planReport(const ImportPlan &plan)
{
    QString text = headerText(plan.header);
    QStringList tables;
    for (const PeriodData::Row &r : plan.data.rows)
        tables << QStringLiteral("%1 (%2)").arg(name(r.table->name)).arg(r.lines.size());
    text += QStringLiteral("Заполняемые таблицы (строк): %1\n").arg(tables.join(QStringLiteral(", ")));
    // An empty list adds nothing, so a title does not stand without lines under it.
    auto section = [&](const QString &title, const QStringList &lines) {
        if (lines.isEmpty())
            return;
        text += QLatin1Char('\n') + title + QLatin1Char('\n');
        for (const QString &l : lines)
            text += QStringLiteral("  %1\n").arg(l);
    };
    section(QStringLiteral("Предупреждения:"), plan.warnings);
    section(QStringLiteral("Сопоставление строк (старая строка ← новые коды):"), plan.merges);
    section(QStringLiteral("Остаются пустыми:"), plan.emptyTables);
    section(QStringLiteral("Не считаны:"), plan.notes);
    return text;
}

namespace {

// "12345678,5" → "12 345 678,5" (no-break spaces), as the forms print it.
QString grouped(Amount a)
{
    QString text = amountText(a);
    const qsizetype sign = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Without a comma the whole part runs to the end of the text.
    qsizetype end = text.indexOf(QLatin1Char(','));
    if (end < 0)
        end = text.size();
    // The spaces go in from the right, so an insertion does not shift the places still to come.
    // Stopping above sign keeps one from following the minus: "-123456" gets a single space,
    // before the 456.
    for (qsizetype i = end - 3; i > sign; i -= 3)
        text.insert(i, QChar(0x00A0));
    return text;
}

QString captionOf(const Table &t) { return QString::fromUtf8(t.caption.data(), qsizetype(t.caption.size())); }

// Table names in a text meant for kesti-cli as the forms' names, their
// line names as line numbers: "таблица BALANS_OLD" → "таблица «Бухгалтерский
// баланс … на начало отчетного периода»", "FORMA4 S120 и S250" → "«…», стр.
// 120 и 250"; the mapping's expressions in words.
QString spoken(const QString &text, bool simplified)
{
    // The mapping's expressions first ("5501.NG-|5501.RN|"); a bare code stays.
    static const QRegularExpression expression(QStringLiteral(
        "(?<![\\d.,])(?:[+-]?(?:pos\\(|neg\\()?\\|?\\d{4,5}(?:\\.[A-Z]{2})?\\|?\\)?)+"));
    QString said;
    qsizetype from = 0;
    for (const QRegularExpressionMatch &m : expression.globalMatch(text)) {
        const QString e = m.captured();
        bool digits = true;   // a number, signed or not, is no expression
        // Just a leading sign is skipped. "-5501" is then all digits and stays a number, while
        // "5501+5502" has a sign inside and is taken for an expression.
        for (const QChar c : QStringView(e).mid(e.startsWith(u'-') || e.startsWith(u'+') ? 1 : 0))
            digits = digits && c.isDigit();
        const QString phrase = digits ? QString() : expressionPhrase(e.toStdString(), simplified);
        // A match that stays as it is does not get lost: from is not moved, so its text is copied
        // with the next piece or with the tail.
        if (phrase.isEmpty())
            continue;
        said += text.mid(from, m.capturedStart() - from) + phrase;
        from = m.capturedEnd();
    }
    said += text.mid(from);

    static const QRegularExpression names(QStringLiteral(
        "\\b([A-Z][A-Z0-9]*(?:_[A-Z0-9]+)*)\\b((?:\\s+[A-Z]\\d{3}\\w*)(?:(?:,\\s*|\\s+и\\s+)[A-Z]\\d{3}\\w*)*)?"));
    static const QRegularExpression line(QStringLiteral("\\b[A-Z](\\d{3}\\w*)"));
    QString out;
    // The second pass reads the result of the first and copies in the same way, with at as the end
    // of the last name replaced.
    qsizetype at = 0;
    for (const QRegularExpressionMatch &m : names.globalMatch(said)) {
        const Table *t = findTable(m.captured(1).toStdString());
        // Any word in Latin capitals fits the pattern; one that is not the name of a table is left
        // alone.
        if (!t)
            continue;
        out += said.mid(at, m.capturedStart() - at);
        out += QStringLiteral("«%1»").arg(captionOf(*t));
        if (m.hasCaptured(2) && !m.captured(2).isEmpty())
            out += QStringLiteral(", стр. ") + m.captured(2).trimmed().replace(line, QStringLiteral("\\1"));
        at = m.capturedEnd();
    }
    return out + said.mid(at);
}

// The Russian noun follows the last digit, except after 11 to 14: 1 and 21 take «строка», 3 and 22
// take «строки», 5, 12 and 112 take «строк».
QString lineCount(qsizetype n)
{
    const qsizetype last = n % 10, two = n % 100;
    const char *word = two >= 11 && two <= 14 ? "строк" : last == 1 ? "строка" : last >= 2 && last <= 4 ? "строки" : "строк";
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

} // namespace

// Draws on three parts of the plan: the header, the modern statements for the main figures, and
// the mapped rows for the list of forms. Tables appear by their captions here.
QString planPreview(const ImportPlan &plan)
{
    const StatementsHeader &h = plan.header;
    QString text = headerText(h);

    // The totals an accountant checks a statement by, where the file has them.
    const ModernStatements &s = plan.statements;
    QStringList totals;
    for (const int code : {1600, 1300, 2110, 2200, 2400, 4400, 4500}) {
        const ModernLine *line = modernLine(code);
        if (!line)
            continue;
        QStringList columns;
        // A column without a figure is left out, and so is a line with neither. For a balance
        // without its previous date that column is already gone from plan.statements, so its zeros
        // are not shown as figures.
        for (const ModernColumn c : {ModernColumn::Y0, ModernColumn::Y1})
            if (const std::optional<Amount> v = s.value(code, c))
                columns << QStringLiteral("%1 — %2").arg(columnText(*line, c, h.year), grouped(*v));
        if (!columns.isEmpty())
            totals << QStringLiteral("%1 «%2»: %3").arg(code).arg(line->nameIn(s.simplified()), columns.join(QStringLiteral("; ")));
    }
    auto section = [&](const QString &title, const QStringList &lines) {
        if (lines.isEmpty())
            return;
        text += QLatin1Char('\n') + title + QLatin1Char('\n');
        for (const QString &l : lines)
            text += QStringLiteral("  %1\n").arg(l);
    };
    section(QStringLiteral("Основные показатели, %1:").arg(h.unit), totals);
    QStringList forms;
    for (const PeriodData::Row &r : plan.data.rows)
        forms << QStringLiteral("%1 — %2").arg(captionOf(*r.table), lineCount(qsizetype(r.lines.size())));
    section(QStringLiteral("Будут заполнены:"), forms);
    QStringList warnings;
    // The warnings were worded with table and line names for the report, so each goes through
    // spoken before it is shown.
    for (const QString &w : plan.warnings)
        warnings << spoken(w, s.simplified());
    section(QStringLiteral("Предупреждения:"), warnings);
    QStringList merges;
    for (const Merge &m : plan.written)
        merges << mergeSentence(m, s.simplified());
    section(QStringLiteral("Как строки новых форм переносятся в формы программы:"), merges);
    QStringList empty;
    for (const QString &e : plan.emptyTables) {
        // Keeps just the meaning after the names of the tables and gives it a capital letter. A
        // text without the separator is taken whole, and an empty meaning has no first letter to
        // change.
        const qsizetype colon = e.indexOf(QStringLiteral(": "));
        QString meaning = colon < 0 ? e : e.mid(colon + 2);
        if (!meaning.isEmpty())
            meaning[0] = meaning[0].toUpper();
        empty << meaning;
    }
    section(QStringLiteral("Остаются пустыми:"), empty);
    QStringList notes;
    for (const QString &n : plan.notes)
        notes << spoken(n, s.simplified());
    section(QStringLiteral("Не считаны:"), notes);
    return text;
}

// Makes a writer for this one question. A caller with several plans can keep a single PeriodWriter
// and use the other overload.
bool periodExists(fb::Attachment &att, const ImportPlan &plan)
{
    PeriodWriter writer(att);
    return periodExists(writer, plan);
}

// Two periods are the same when both dates are equal and the firms' names differ at most in case
// and in outer spaces. The question has a transaction of its own, which is committed before the
// answer is returned.
bool periodExists(PeriodWriter &writer, const ImportPlan &plan)
{
    fb::Transaction tra;
    tra.start(writer.attachment(), fb::TransactionKind::Default);
    // The first such period is enough; the dates, cheap to compare, first.
    fb::Statement &st =
        writer.prepared("select 1 from RDB$DATABASE where exists (select 1 from BASIS where \"START\" = ? and \"END\" = ? "
                        "and upper(trim(FIRM_NAME)) = upper(trim(cast(? as varchar(100)))))",
                        tra);
    // The values to look for come from the plan's period and not from its header, where the name
    // is still uncut and unconverted.
    QString firm;
    QDate start, end;
    const Table &basis = table("BASIS");
    for (const auto &[col, v] : plan.data.period) {
        const std::string_view n = basis.columns[size_t(col)].name;
        if (n == "FIRM_NAME")
            firm = v.toString();
        else if (n == "START")
            start = v.toDate();
        else if (n == "END")
            end = v.toDate();
    }
    // Parameters count from 0 in the order of the question marks: START, END, then the name. A day
    // number leaves no date format to agree on.
    st.in().setJulianDay(0, int(start.toJulianDay()));
    st.in().setJulianDay(1, int(end.toJulianDay()));
    st.in().setBytes(2, cp1251::encode(firm.trimmed()));
    st.open(tra);
    const bool found = st.fetch();
    // The cursor is closed after a single fetch, because the statement is the writer's and may be
    // run again for another plan.
    st.close();
    tra.commit();
    return found;
}

int writePlan(fb::Attachment &att, const ImportPlan &plan)
{
    PeriodWriter writer(att);
    return writePlan(writer, plan);
}

int writePlan(PeriodWriter &writer, const ImportPlan &plan)
{
    // An Error from insert is thrown again with its kind kept, so callers can still tell failures
    // apart, and with a fuller text. Exceptions of other types pass through unchanged.
    try {
        return writer.insert(plan.data);
    } catch (const Error &e) {
        throw Error(describeFailure(e) + "\nИмпорт отменен; в базе ничего не изменено.", e.kind());
    }
}

// Offers a reader for e-filing XML alone, and not for ГИР БО records. It returns just the data of
// the plan, so its warnings and notes do not reach the caller.
std::vector<DemoReader> demoReaders()
{
    return {{QStringLiteral("*.xml"), [](const QString &path) { return planFile(path).data; }}};
}

} // namespace kesti::import
