// The run every analysis shares: the period's values, the arithmetic
// helpers, the rounding step, the writer call, the path and the title.
#include "analysis/analysis.h"

#include "data/catalogue.h"
#include "data/codec.h"
#include "data/fb.h"
#include "data/schema.h"
#include "data/tdb.h"
#include "entry/calculated_lines.h"
#include "shared/systemerror.h"

#include <QDir>
#include <QLocale>

#include <array>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kesti::analysis {

namespace {
const char *kOverflow = "Переполнение при вычислении с плавающей точкой";
}

// ---- arithmetic ---------------------------------------------------------

Ext quotient(Ext a, Ext b)
{
    // The zero test comes before the division so that 0/0 and a/0 get different messages. Both
    // throw ArithmeticError, which ratio() and roundedShare() turn into a value that is not
    // computed.
    if (b == 0)
        throw ArithmeticError(a == 0 ? "Недопустимая операция с плавающей точкой (деление нуля на ноль)"
                                     : "Деление на ноль при вычислении с плавающей точкой");
    return checked(a / b);
}

// Passes a finite value through unchanged. Infinity and NaN both end in the overflow error, so
// neither can travel on into a result.
Ext checked(Ext v)
{
    if (!std::isfinite(v))
        throw ArithmeticError(kOverflow);
    return v;
}

// Rounds to a multiple of 10^-d; a negative d rounds to tens, hundreds and so on. For x = 1250 and
// d = -2 the step is 100, 12.5 goes to the even 12 and the result is 1200, while 1350 gives 13.5,
// then 14 and 1400.
double roundStep(Ext x, int d)
{
    // A bad precision throws RangeError, not ArithmeticError, so a caller that wants "not
    // computed" for both has to catch both, as roundedShare() does.
    if (d < -37 || d > 37)
        throw RangeError("Точность округления " + std::to_string(d) +
                         " вне допустимого диапазона (от -37 до 37)");
    if (!std::isfinite(x) || std::fabs(x) > DBL_MAX)
        throw ArithmeticError(kOverflow);
    const double value = double(x);
    Ext power = 1;
    for (int i = 0; i < std::abs(d); ++i)
        power *= 10;
    // The step is narrowed to double, so for a positive d it is only the double nearest to 10^-d,
    // and the product below can differ in its last digits from what decimalRound() gives.
    const double f = d >= 0 ? double(1.0L / power) : double(power);
    // Round to nearest with ties to even: the default rounding mode.
    const Ext q = std::nearbyint(Ext(value) / f);
    const Ext r = q * f;
    if (!std::isfinite(r) || std::fabs(r) > DBL_MAX)
        throw ArithmeticError(kOverflow);
    return double(r);
}

// ---- the values of the current period -------------------------------------

double Row::operator[](std::string_view column) const
{
    // Values are stored in the column order of the table's definition, so the index found there
    // serves both. An unknown name throws instead of reading as 0, which keeps a mistyped line out
    // of the sums.
    const int i = table_->indexOf(column);
    if (i < 0)
        throw Error("Нет строки " + std::string(column) + " в таблице " + std::string(table_->name));
    return values_[size_t(i)];
}

// Copies the current period's fields once; later edits of the dataset do not reach period_. The
// database is only pointed to and must outlive this object.
Source::Source(TDB &db) : db_(&db)
{
    if (!db.connected())
        throw Error("База данных не подключена");
    TTable &b = db.BASIS();
    // A record being edited is accepted even when the dataset counts as empty, but a null first
    // column is refused in either case.
    if (!b.isOpen() || (!b.isEditing() && b.isEmpty()) || b.isNull(0))
        throw Error("Не выбран отчетный период: выберите сохраненный период в списке");
    period_.masId = b.asInt("MAS_ID");
    period_.firmName = b.asText("FIRM_NAME");
    period_.start = b.value("START").toDate();
    period_.end = b.value("END").toDate();
    period_.unit = b.asText("ED_IZM");
    period_.inflationIndex = b.asDouble("INDEX_INFL");
    period_.employees = b.asInt("RABOT");
    period_.decimals = b.asInt("DECIMAL");
    period_.rK = b.asInt("R_K");
    period_.rP = b.asInt("R_P");
    // Without this table, or with no row or a null in it, origin keeps its initial value.
    // lineCodes() tests the prefix of this text.
    if (schema::hasTable(*db.attachment(), identityTable())) {
        fb::Statement q;
        q.prepare(*db.attachment(), *db.transaction(),
                  "select " + fb::quoteName("ORIGIN") + " from " + fb::quoteName(std::string(identityTable().name)) +
                      " where " + fb::quoteName("MAS_ID") + " = ?");
        q.in().setInt(0, period_.masId);
        q.open(*db.transaction());
        if (q.fetch() && !q.out().isNull(0))
            period_.origin = cp1251::decode(q.out().asBytes(0)).trimmed();
        q.close();
    }
}

// The period is taken over, but the rows are only pointed to, so the caller must keep them alive
// as long as this object.
Source::Source(Period period, const StoredRows &rows) : stored_(&rows), period_(std::move(period)) {}

TDB &Source::db()
{
    if (!db_)
        throw Error("Анализ периода, прочитанного вместе с другими, не обращается к базе данных");
    return *db_;
}

bool Source::hasRow(std::string_view table)
{
    if (stored_)
        return stored_->values(kesti::table(table)) != nullptr;
    const TTable &t = db_->table(table);
    return t.isEditing() || (t.isOpen() && !t.isEmpty());
}

// Evaluates a table's row on first use and hands out the kept one afterwards. Analyses hold
// several of these references at once, as computeT2_08() does, so rows_ must not move its elements
// when it grows.
const Row &Source::row(std::string_view table)
{
    for (const auto &[def, row] : rows_)
        if (def->name == table)
            return row;
    const Table &def = stored_ ? kesti::table(table) : db_->table(table).def();
    // The buffer fits the widest table and starts as zeros; only the first def.columns.size()
    // values are kept.
    std::array<double, kMaxLineColumns> buf{};
    if (stored_)
        evaluateStored(*stored_, def, buf.data());
    else
        evaluateCurrent(*db_, db_->table(table), buf.data());
    Row r;
    r.table_ = &def;
    r.values_.assign(buf.begin(), buf.begin() + std::ptrdiff_t(def.columns.size()));
    rows_.emplace_back(&def, std::move(r));
    return rows_.back().second;
}

// Drops the kept row so that the next row() evaluates the table afresh. References to it taken
// earlier are dead after this call. For stored rows db() throws before anything changes.
void Source::recalculate(std::string_view table)
{
    recalculateClosing(db(), table);
    for (auto it = rows_.begin(); it != rows_.end(); ++it)
        if (it->first->name == table) {
            rows_.erase(it);
            break;
        }
}

// ---- the run --------------------------------------------------------------

QString periodText(const QDate &start, const QDate &end)
{
    auto text = [](const QDate &d) { return d.isValid() ? QLocale().toString(d, QLocale::ShortFormat) : QString(); };
    return text(start) + QStringLiteral(" - ") + text(end);
}

// Removes the listed characters everywhere first and trims afterwards, so a space laid bare by the
// removal goes too: "Alfa ." becomes "Alfa " and then "Alfa".
QString reportTitle(const QString &firmName, const char *suffix)
{
    static const char kRemoved[] = "\"!@#$%^&*=+?;:\\/|.~`,";
    QString t = firmName;
    for (const char *c = kRemoved; *c; ++c)
        t.remove(QChar::fromLatin1(*c));
    qsizetype first = 0, last = t.size();
    while (first < last && t.at(first).unicode() <= 32)
        ++first;
    while (last > first && t.at(last - 1).unicode() <= 32)
        --last;
    return t.mid(first, last - first) + QString::fromUtf8(suffix);
}

kestirep::PageData pageData(const Source &src, TDB &db, kestirep::PageId page)
{
    const Period &p = src.period();
    kestirep::PageData data;
    data.page = page;
    data.decimals = db.BASIS().asInt("DECIMAL");   // read again at the call
    data.firmName = cp1251::encode(p.firmName);
    data.periodText = cp1251::encode(periodText(p.start, p.end));
    data.currencyUnit = cp1251::encode(p.unit);
    data.coefPrecision = p.rK;
    data.percentPrecision = p.rP;
    return data;
}

Report writeReport(const kestirep::PageData &data, const Source &src, const Analysis &analysis)
{
    // The expected count is worked out from the page data itself, so a mismatch or an empty array
    // stops the run before the writer is called.
    const size_t expected = kestirep::arrayLengths(data).size();
    if (data.arrays.size() != expected)
        throw Error("Анализ передал " + std::to_string(data.arrays.size()) + " массивов вместо " +
                    std::to_string(expected));
    for (const Array &a : data.arrays)
        if (a.empty())
            throw Error("Анализ передал пустой массив");

    // The writer's path is appended to this folder to form the full path, so the working directory
    // must not change between here and the write.
    const QString folder = QDir::currentPath();
    const kestirep::Written written = kestirep::writePage(data);
    if (written.error)
        throw Error("Не удалось записать страницу отчета в папку Temp рабочей папки " +
                    QDir::toNativeSeparators(folder).toStdString() + ": " + shared::reasonOf(written.error));

    Report r;
    r.path = folder + QLatin1Char('/') + QString::fromLocal8Bit(written.path.c_str());
    r.title = reportTitle(src.period().firmName, analysis.titleSuffix);
    return r;
}

Report run(const Analysis &analysis, TDB &db)
{
    // An analysis with its own run replaces all the steps below: no Source is built here and
    // compute is not called.
    if (analysis.runOwn)
        return analysis.runOwn(analysis, db);
    Source src(db);
    Arrays arrays = analysis.compute(src);
    kestirep::PageData data = pageData(src, db, analysis.page);
    data.arrays = std::move(arrays);
    return writeReport(data, src, analysis);
}

} // namespace kesti::analysis
