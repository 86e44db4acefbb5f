/*
 * Turns a JSON record of ГИР БО into the EfilingFile that the importer plans from. readGirbo works
 * out the shape of the document and its year's filings, chooseFiling picks one of them, and the
 * year, the firm and the unit go into the header before any statement is read. The kind of
 * statements has to be settled next, because both the accepted codes and the parts of the totals
 * depend on it. The fields are then matched by their keys, checked and added, and settleShortfalls
 * works on the finished set. A record that breaks the rules ends in a thrown Refusal; lesser
 * omissions become warnings or notes.
 */
#include "import/girbo.h"

#include "data/codec.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>

#include <cmath>
#include <set>

namespace kesti::import {

namespace {

// The statements of a filing, by key, and what each holds. The equity and
// target-use statements are named so that they are not silently lost; the
// keys inside them were never seen.
struct Statement {
    const char *key;
    const char *form;   // ОКУД; nullptr for one that is not read
    const char *title;
};
// readGirbo walks this table and not the JSON object, so refusals and warnings come in the order
// given here. The form is compared both with the record's own ОКУД code and with the form of each
// line.
const Statement kStatements[] = {
    {"balance", "0710001", "Бухгалтерский баланс"},
    {"financialResult", "0710002", "Отчет о финансовых результатах"},
    {"fundsMovement", "0710005", "Отчет о движении денежных средств"},
    {"capitalChange", nullptr, "Отчет об изменениях капитала"},
    {"targetedFundsUsing", nullptr, "Отчет о целевом использовании средств"},
};

// The widest amount a file of statements holds (twelve digits): a binary
// double is exact far beyond it.
constexpr double kMaxFigure = 999999999999.0;

// Names a field for the messages: "balance" and "current1600" give "balance.current1600".
QString keyText(const QString &statement, const QString &key) { return statement + QLatin1Char('.') + key; }

// A key that is missing reads as undefined, so an absent field and an explicit null are treated
// alike. Neither of them is a zero.
bool isNull(const QJsonValue &v) { return v.isNull() || v.isUndefined(); }

// Takes the year as text or as a number: " 2023 " and 2023 both give 2023. Anything else, such as
// "2023 г.", 2023.5 or a missing key, gives 0, which the callers take for no year.
int periodOf(const QJsonValue &v)
{
    static const QRegularExpression year(QStringLiteral("^\\d{4}$"));
    if (v.isString() && year.match(v.toString().trimmed()).hasMatch())
        return v.toString().trimmed().toInt();
    // The range holds a number to four digits, as the pattern does for text, and bounds it before
    // the cast to int.
    if (v.isDouble() && v.toDouble() == std::floor(v.toDouble()) && v.toDouble() >= 1000 && v.toDouble() <= 9999)
        return int(v.toDouble());
    return 0;
}

// Gives the number only when it has no fraction. Text, null, a missing key or 12.5 give the
// caller's fallback instead.
int whole(const QJsonValue &v, int otherwise)
{
    return v.isDouble() && v.toDouble() == std::floor(v.toDouble()) ? int(v.toDouble()) : otherwise;
}

// One filing of the year: the annual one (periodType 12) of the highest
// correction number. A list element gives its filings under typeCorrections.
QJsonObject chooseFiling(const QJsonArray &filings, int &version)
{
    QJsonObject chosen;
    // Starting below 0 lets a filing of version 0 be chosen, and a value that is still negative
    // after the loop means that nothing was.
    version = -1;
    for (const QJsonValue &f : filings) {
        QJsonObject o = f.toObject();
        int type = whole(o.value(QLatin1String("periodType")), -1);
        // An entry of typeCorrections may wrap its filing in "correction". The period type comes
        // from the filing itself, else from the wrapper's periodType, else from the wrapper's
        // type. From here on o is the inner filing, so what is chosen has the statements directly
        // under it.
        if (o.contains(QLatin1String("correction")) && o.value(QLatin1String("correction")).isObject()) {
            if (type < 0)
                type = whole(o.value(QLatin1String("type")), -1);
            o = o.value(QLatin1String("correction")).toObject();
            type = whole(o.value(QLatin1String("periodType")), type);
        }
        // A filing whose period type could not be read still has -1 here and is passed over like
        // one for a shorter period.
        if (type != 12)
            continue;
        const int v = whole(o.value(QLatin1String("correctionVersion")), 0);
        // The strict comparison keeps the first of two filings with an equal version. Of the
        // versions 0, 2 and 1 the one with 2 is chosen.
        if (v > version) {
            version = v;
            chosen = o;
        }
    }
    if (version < 0)
        throw Refusal(7, QStringLiteral("В записи нет годовой отчетности (periodType = 12)."));
    return chosen;
}

// The record names neither its form nor its format: the simplified
// statements (КНД 0710096) are told by what they lack, the totals of the
// balance's sections and the results' subtotals, with the balance's own
// total there.
bool simplifiedRecord(const QJsonObject &filing)
{
    // A missing statement becomes an empty object in which every key reads as null, so a record
    // without results is judged by its balance alone.
    const QJsonObject balance = filing.value(QLatin1String("balance")).toObject();
    const QJsonObject results = filing.value(QLatin1String("financialResult")).toObject();
    // A single one of these totals makes the record a full one. A total of 0 counts as present;
    // just null and a missing key count as lacking.
    for (const char *key : {"current1100", "current1200", "current1400", "current1500"})
        if (!isNull(balance.value(QLatin1String(key))))
            return false;
    for (const char *key : {"current2100", "current2200", "current2300"})
        if (!isNull(results.value(QLatin1String(key))))
            return false;
    return !isNull(balance.value(QLatin1String("current1600")));
}

// The lines of the simplified statements: those the maps of its files read
// (either generation; a record does not say which it is).
bool simplifiedLine(int code)
{
    // Collected once, at the first call, as the union over the simplified maps, so a code that
    // just one generation has is accepted too.
    static const std::set<int> codes = [] {
        std::set<int> out;
        for (const auto &[version, map] : efilingMaps()) {
            if (!map.simplified)
                continue;
            for (const auto &[path, row] : map.rows)
                out.insert(row.code);
            for (const auto &[name, row] : map.anywhere)
                out.insert(row.code);
        }
        return out;
    }();
    return codes.count(code) > 0;
}

// Returns the unit of the first map that lists the code. An unknown code gives an empty string,
// which readGirbo turns into a refusal.
QString unitOf(const QString &okei)
{
    for (const auto &[version, map] : efilingMaps())
        for (const auto &[code, unit] : map.units)
            if (okei == QString::fromStdString(code))
                return unit;
    return {};
}

// A record may leave out the lines a filer wrote in: a section whose lines
// fall short of its total gets the difference in the section's written-in
// line, which goes with the section's other lines; a surplus is left for the
// checks to refuse. Only a total with exactly one written-in line among its
// parts is settled so (the sections of the full balance).
void settleShortfalls(ModernStatements &s, int year, QStringList &warnings)
{
    constexpr int kWrittenIn = 90000;   // the codes of the lines written in (modern-lines.tsv)
    const bool simplified = s.simplified();
    for (const ModernLine &total : modernLines()) {
        // The parts depend on the kind of statements. A line that has no parts is no total and
        // drops out below with a count of 0.
        const std::vector<ModernLine::Term> &parts = total.sumIn(simplified);
        const ModernLine::Term *writtenIn = nullptr;
        int count = 0;
        for (const ModernLine::Term &t : parts)
            if (t.code > kWrittenIn) {
                writtenIn = &t;
                ++count;
            }
        // With no written-in line there is nowhere to put the difference, and with two there is no
        // telling which of them lacks it. One that is subtracted is left alone too, since a larger
        // value there would move the sum away from the total. The count is tested first, as the
        // pointer is null when it is 0.
        if (count != 1 || writtenIn->negative)
            continue;
        for (const ModernColumn c : {ModernColumn::Y0, ModernColumn::Y1, ModernColumn::Y2}) {
            const std::optional<Amount> own = s.checked(total.code, c);
            // Each column is settled by itself, and one without the total has nothing to compare
            // its parts with.
            if (!own)
                continue;
            Amount sum, gap;
            bool fits = true;
            // Absent parts count as nothing. Once a sum does not fit, fits stays false and the &&
            // keeps the remaining parts from being added.
            for (const ModernLine::Term &t : parts)
                if (const std::optional<Amount> v = s.checked(t.code, c))
                    fits = fits && (t.negative ? Amount::trySub(sum, *v, sum) : Amount::tryAdd(sum, *v, sum));
            // The gap is the total less its parts: a total of 1000 with parts of 700 and 200
            // leaves 100 for the written-in line. A gap of 0 needs no entry, and a sum that did
            // not fit gives no gap to trust.
            if (!fits || !Amount::trySub(*own, sum, gap) || gap.count() <= 0)
                continue;
            s.add(writtenIn->code, c, gap);
            const ModernLine *line = modernLine(writtenIn->code);
            warnings << QStringLiteral("Строки записи не складываются в итог «%1» (строка %2, %3): разница %4 отнесена к "
                                       "строке %5 «%6»")
                            .arg(total.nameIn(simplified))
                            .arg(total.code)
                            .arg(columnText(total, c, year), amountText(gap))
                            .arg(writtenIn->code)
                            .arg(line ? line->nameIn(simplified) : QString());
        }
    }
}

} // namespace

// The checks go from the outside in: the size, the JSON syntax, the shape of the record, the year,
// the unit, then the single fields. A refusal therefore names the outermost trouble.
EfilingFile readGirbo(const QByteArray &bytes, const QString &fileName, const GirboGiven &given)
{
    const QString shown = listed(fileName);
    // Tested before parsing, so that no document is built from an oversized file.
    if (bytes.size() > kMaxEfilingBytes)
        throw Refusal(1, QStringLiteral("Не удалось прочитать файл «%1»: файл больше %2 МБ, отчетность такой не бывает.")
                             .arg(shown)
                             .arg(kMaxEfilingBytes / (1024 * 1024)));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // fromJson returns a null document when the syntax is wrong, and error then holds the reason
    // and the offset.
    if (doc.isNull())
        throw Refusal(2, QStringLiteral("Файл «%1» не является корректным документом JSON: %2 (позиция %3).")
                             .arg(shown, error.errorString())
                             .arg(error.offset));
    auto notRecord = [&](const QString &why) {
        return Refusal(4, QStringLiteral("Файл «%1» не является записью ГИР БО: %2.").arg(shown, why));
    };

    // A details array (the filings of one year), one filing, or a list
    // element (the year with its filings), or a list of those.
    QJsonObject element;   // the list element when there is one
    QJsonArray filings;
    if (doc.isArray()) {
        const QJsonArray all = doc.array();
        if (all.isEmpty())
            throw notRecord(QStringLiteral("массив записей пуст"));
        // The first entry alone decides what the array is: years with their filings, or the
        // filings of one year.
        if (all.first().toObject().contains(QLatin1String("typeCorrections"))) {
            QStringList years;
            for (const QJsonValue &v : all) {
                const int y = periodOf(v.toObject().value(QLatin1String("period")));
                years << QString::number(y);
                // A lone element is taken whatever its period, and the comparison with the given
                // year further down still applies to it. Out of 2021, 2022 and 2023 the given year
                // 2022 takes the second; if a year is there twice, the later element wins.
                if (all.size() == 1 || (given.year && y == given.year))
                    element = v.toObject();
            }
            // Nothing was picked: there are several elements and the given year is absent or
            // matches none of them. The years found go into the message so that one of them can be
            // named.
            if (element.isEmpty())
                throw Refusal(kGirboYearRule, QStringLiteral("В записи несколько отчетных лет (%1); укажите год.")
                                     .arg(years.join(QStringLiteral(", "))));
            filings = element.value(QLatin1String("typeCorrections")).toArray();
        } else {
            filings = all;
        }
    } else if (doc.object().contains(QLatin1String("typeCorrections"))) {
        element = doc.object();
        filings = element.value(QLatin1String("typeCorrections")).toArray();
    } else if (doc.object().contains(QLatin1String("balance"))) {
        // A bare filing is put into an array of one, so that chooseFiling checks its period type
        // and reads its version like those of a list.
        filings = QJsonArray{doc.object()};
    } else {
        throw notRecord(QStringLiteral("в нем нет ни отчетности (balance), ни списка корректировок"));
    }
    // toObject would make an empty object of such an entry and chooseFiling would pass over it
    // without a word, so it is refused here.
    for (const QJsonValue &f : filings)
        if (!f.isObject())
            throw notRecord(QStringLiteral("элемент массива записей не является объектом"));
    int version = 0;
    const QJsonObject filing = chooseFiling(filings, version);

    EfilingFile out;
    StatementsHeader &h = out.header;
    out.warnings << QStringLiteral("Запись ГИР БО прочитана по непроверенному описанию ее полей (ключи current, "
                                   "previous, beforePrevious, единицы, корректировки); сверьте итоги с отчетностью");
    // The year is the list element's, not anything inside the filing.
    const int recorded = periodOf(element.value(QLatin1String("period")));
    // A 0 on either side means that the year is not stated, so just two stated years can disagree.
    if (recorded && given.year && recorded != given.year)
        throw Refusal(7, QStringLiteral("Указан %1 год, а запись - за %2 год.").arg(given.year).arg(recorded));
    // A bare filing or a plain array of filings leaves element empty, and then the given year is
    // the one used.
    h.year = recorded ? recorded : given.year;
    // Year 0 is refused under a rule of its own, which lets a caller tell a missing year from a
    // wrong one such as 2010.
    if (h.year < 2011 || h.year > 2100)
        throw h.year ? Refusal(7, QStringLiteral("Отчетный год %1 вне допустимого диапазона (2011-2100).").arg(h.year))
                     : Refusal(kGirboYearRule,
                               QStringLiteral("В записи не указан отчетный год (поле «period»); укажите его."));
    // The version of the format stays empty here, and without this flag planStatements would take
    // the statements for typed ones.
    h.record = true;
    h.correction = version;
    if (version > 0)
        out.warnings << QStringLiteral("Корректирующая отчетность, номер %1").arg(version);

    // The firm: the record's own name when it has one (a card saved with
    // it), else the one given, else the file's name.
    const QJsonObject card = element.value(QLatin1String("organization")).toObject();
    // The first value that is not empty wins, for the name and the ИНН separately, so the two may
    // come from different objects.
    for (const QJsonObject &o : {element, card, doc.isObject() ? doc.object() : QJsonObject()}) {
        if (h.firm.isEmpty())
            h.firm = o.value(QLatin1String("shortName")).toString().trimmed();
        // Anything between angle brackets is cut out, so that markup around the digits does not
        // get into the ИНН.
        if (h.inn.isEmpty())
            h.inn = o.value(QLatin1String("inn")).toString().remove(QRegularExpression(QStringLiteral("<[^>]*>"))).trimmed();
    }
    if (h.firm.isEmpty())
        h.firm = given.firm.trimmed();
    // An ИНН is enough to go on, as planStatements puts it in place of an empty name. The file's
    // name is the last resort: "firm.2023.json" gives "firm.2023".
    if (h.firm.isEmpty() && h.inn.isEmpty()) {
        h.firm = QFileInfo(fileName).completeBaseName();
        out.warnings << QStringLiteral("В записи нет наименования организации; период назван по имени файла «%1»")
                            .arg(listed(h.firm));
    }

    // The unit: thousands unless the balance names another.
    h.okei = QStringLiteral("384");
    const QJsonValue okei = filing.value(QLatin1String("balance")).toObject().value(QLatin1String("okei"));
    // A code written as a number is turned into text, so 384 and "384" end up the same.
    if (!isNull(okei))
        h.okei = okei.isString() ? okei.toString().trimmed() : QString::number(okei.toDouble());
    // The two codes are tested before the lookup, so another one is refused even if a map has a
    // unit for it.
    h.unit = h.okei == QLatin1String("384") || h.okei == QLatin1String("385") ? unitOf(h.okei) : QString();
    if (h.unit.isEmpty())
        throw Refusal(10, QStringLiteral("Недопустимая единица измерения (код по ОКЕИ «%1») в записи ГИР БО. "
                                         "Допустимы: 384, 385.")
                              .arg(h.okei));

    h.simplified = simplifiedRecord(filing);
    // The statements need the flag as well, since settleShortfalls chooses the parts of a total by
    // it.
    out.statements.setSimplified(h.simplified);
    if (h.simplified)
        out.warnings << QStringLiteral("Запись ГИР БО прочитана как упрощенная бухгалтерская отчетность (КНД 0710096): "
                                       "в ней нет итогов разделов баланса и промежуточных итогов отчета о финансовых "
                                       "результатах");

    static const QRegularExpression keyShape(QStringLiteral("^(current|previous|beforePrevious)(\\d{4})$"));
    for (const Statement &st : kStatements) {
        const QString name = QString::fromLatin1(st.key);
        const QJsonValue v = filing.value(name);
        if (isNull(v))
            continue;
        if (!v.isObject())
            throw notRecord(QStringLiteral("«%1» не является объектом").arg(name));
        if (!st.form) {
            out.warnings << QStringLiteral("%1 из записи ГИР БО не импортируется").arg(QString::fromUtf8(st.title));
            continue;
        }
        const QString form = QString::fromLatin1(st.form);
        const QJsonObject o = v.toObject();
        const QJsonValue okud = o.value(QLatin1String("okud"));
        // A missing code passes, as the statement's key already tells the form; one that is there
        // must agree with it.
        if (!isNull(okud) && okud.toString() != form)
            throw notRecord(QStringLiteral("в «%1» код по ОКУД «%2», а не %3").arg(name, okud.toString(), form));
        out.forms.insert(st.form);
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString key = it.key();
            if (key == QLatin1String("okud") || key == QLatin1String("okei"))
                continue;
            const QRegularExpressionMatch m = keyShape.match(key);
            if (!m.hasMatch()) {
                out.notes << QStringLiteral("Поле «%1» не считывается.").arg(keyText(name, key));
                continue;
            }
            const QJsonValue value = it.value();
            if (isNull(value))
                continue;   // the line is not there
            const int code = m.captured(2).toInt();
            const QString prefix = m.captured(1);
            const ModernColumn column = prefix == QLatin1String("current")    ? ModernColumn::Y0
                                        : prefix == QLatin1String("previous") ? ModernColumn::Y1
                                                                              : ModernColumn::Y2;
            // Text such as "100" is refused, not converted.
            if (!value.isDouble())
                throw Refusal(9, QStringLiteral("Значение поля «%1» не является числом.").arg(keyText(name, key)));
            const double d = value.toDouble();
            const ModernLine *line = modernLine(code);
            // A code counts just in the statement it belongs to, so "current2110" inside the
            // balance is not described there.
            const bool described = line && line->form == st.form && (!h.simplified || simplifiedLine(code));
            if (!described) {
                // A nonzero figure stops the import, while a zero loses nothing and becomes a
                // note. The message speaks of simplified statements when the form has the line but
                // its simplified kind does not.
                if (d != 0)
                    throw Refusal(13, QStringLiteral("Показатель %1 (поле «%2») не описан для отчета «%3»%4; импорт "
                                                     "остановлен, чтобы не потерять сумму.")
                                          .arg(code)
                                          .arg(keyText(name, key), QString::fromUtf8(st.title),
                                               line && line->form == st.form ? QStringLiteral(" упрощенной отчетности")
                                                                             : QString()));
                out.notes << QStringLiteral("Поле «%1» без суммы пропущено.").arg(keyText(name, key));
                continue;
            }
            // Column Y2 is read for the balance alone, so "beforePrevious2110" is noted and left
            // out whatever its value.
            if (column == ModernColumn::Y2 && st.form != std::string_view("0710001")) {
                out.notes << QStringLiteral("Поле «%1» не считывается: у отчета нет такой графы.").arg(keyText(name, key));
                continue;
            }
            // Tested before fromDouble, which thus gets just finite figures within the range.
            if (!std::isfinite(d) || std::fabs(d) > kMaxFigure)
                throw Refusal(9, QStringLiteral("Значение поля «%1» (%2) слишком велико.")
                                     .arg(keyText(name, key), QString::number(d, 'g', 17)));
            // A fraction is allowed on a line marked as a ratio: 12.5 passes there and is refused
            // on the others.
            if (!line->ratio && d != std::floor(d))
                throw Refusal(9, QStringLiteral("Значение поля «%1» (%2) не является целым числом.")
                                     .arg(keyText(name, key), QString::number(d, 'g', 17)));
            out.statements.add(code, column, Amount::fromDouble(d));
        }
    }
    if (!isNull(filing.value(QLatin1String("auditReport"))))
        out.warnings << QStringLiteral("Аудиторское заключение из записи ГИР БО не импортируется");
    // Has to wait until the fields are all in, since a part added later would change the gap.
    // planStatements checks the totals after this.
    settleShortfalls(out.statements, h.year, out.warnings);
    // The form alone is not enough, because it is recorded even for a balance object without
    // figures. The two totals are tested for presence, so a 0 passes.
    if (!out.forms.count("0710001") || !out.statements.value(1600, ModernColumn::Y0)
        || !out.statements.value(1700, ModernColumn::Y0))
        throw Refusal(8, QStringLiteral("В записи нет бухгалтерского баланса (строки 1600 и 1700 отчетного года); "
                                        "импорт невозможен."));
    return out;
}

// The path is also the name shown in messages and the one the firm's name may be taken from.
EfilingFile readGirboFile(const QString &path, const GirboGiven &given)
{
    return readGirbo(readInputFile(path), path, given);
}

} // namespace kesti::import
