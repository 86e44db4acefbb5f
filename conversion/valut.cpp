#include "conversion/valut.h"

#include "data/catalogue.h"
#include "data/codec.h"
#include "data/firmidentity.h"
#include "data/tdb.h"
#include "data/tdbquery.h"
#include "entry/amount.h"
#include "entry/numbertext.h"

#include <algorithm>
#include <array>

namespace kesti {

namespace {

using R = RateDate;

constexpr ConvertedTable kTables[] = {
    {"BALANS", R::End, false},          {"BALANS_OLD", R::Start, false},
    {"FORMA2", R::End, false},          {"FORMA2_OLD", R::Start, false},
    {"FORMA3_OLD", R::Start, false},    {"FORMA3_POST", R::End, false},
    {"FORMA3_ISPOL", R::Start, false},
    {"FORMA4", R::End, false},          {"FORMA4_OSN", R::End, false},
    {"FORMA4_INVEST", R::End, false},   {"FORMA4_FINANS", R::End, false},
    {"FORMA5_1", R::End, false},        {"FORMA5_1_POL", R::Start, false},
    {"FORMA5_1_POG", R::End, false},    {"FORMA5_1_OLD", R::Start, false},
    {"FORMA5_2", R::End, false},        {"FORMA5_2_OLD", R::Start, false},
    {"FORMA5_2_VOZN", R::Start, false}, {"FORMA5_2_POG", R::End, false},
    {"FORMA5_3", R::End, false},        {"FORMA5_3_OLD", R::Start, false},
    {"FORMA5_3_POST", R::Start, false}, {"FORMA5_3_OUT", R::End, false},
    {"FORMA5_4", R::End, false},        {"FORMA5_4_ISPOLZ", R::End, false},
    {"FORMA5_4_NACHISL", R::Start, false}, {"FORMA5_4_OLD", R::Start, false},
    {"FORMA5_6_OLD", R::Start, false},  {"FORMA5_6", R::End, false},
    {"BALANS_04", R::Apr, true},        {"BALANS_07", R::Jul, true},
    {"BALANS_10", R::Oct, true},        {"FORMA2_04", R::Apr, true},
    {"FORMA2_07", R::Jul, true},        {"FORMA2_10", R::Oct, true},
};

// The cash flow tables are put into editing together and posted together,
// in this order, once all four are filled.
constexpr std::array<std::string_view, 4> kTogether = {"FORMA4", "FORMA4_FINANS", "FORMA4_INVEST", "FORMA4_OSN"};

bool together(std::string_view name)
{
    return std::find(kTogether.begin(), kTogether.end(), name) != kTogether.end();
}

// What the new period copies from its source.
constexpr std::array<std::string_view, 7> kCopied = {"FIRM_NAME", "START", "END", "RABOT", "DECIMAL", "R_P", "R_K"};

QString latin(std::string_view s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

QString tableText(const Table &t)
{
    return QStringLiteral("%1 («%2»)").arg(latin(t.name), QString::fromUtf8(t.caption.data(), qsizetype(t.caption.size())));
}

// Sets the converted fields of t's row in editing from the source row.
void fill(TTable &t, const TQuery &source, double rate)
{
    const Table &def = t.def();
    for (int c : convertedColumns(def)) {
        const Column &col = def.columns[size_t(c)];
        const int f = source.fieldIndex(col.name);
        const QVariant v = f < 0 ? QVariant() : source.value(f);
        const double value = v.isNull() ? 0.0 : v.toDouble();
        double converted = 0;
        if (!divideAmount(value, rate, converted))
            throw Error(QStringLiteral("строка %1: частное %2 / %3 %4")
                            .arg(latin(col.name), userNumberText(value), userNumberText(rate),
                                 QString::fromUtf8(Amount::kRangeText))
                            .toStdString());
        t.setValue(c, converted);
    }
}

} // namespace

std::span<const ConvertedTable> convertedTables() { return kTables; }

std::vector<int> convertedColumns(const Table &t)
{
    std::vector<int> out;
    for (size_t c = 0; c < t.columns.size(); ++c) {
        const Column &col = t.columns[c];
        if (col.kind != ColumnKind::Key && isPostedColumn(col.kind) && isAmountLine(t, col))
            out.push_back(int(c));
    }
    return out;
}

void checkConvertible(TDB &db)
{
    if (!db.connected() || !db.BASIS().isOpen())
        throw Error("Нет соединения с базой данных");
    TTable &basis = db.BASIS();
    if (basis.isEditing())
        throw Error("Сохраните или отмените изменения отчетного периода перед валютизацией");
    if (basis.isEmpty() || basis.isNull(0))
        throw Error("Нет отчетного периода для валютизации");
}

int convertPeriod(TDB &db, TDBQuery &query, const ValutRequest &request, const std::function<void()> &refresh)
{
    checkConvertible(db);
    // The unit is refused as the register refuses a typed text that
    // windows-1251 cannot hold; stored, it would read "?" in its place.
    if (const QString why = cp1251::refusal(request.unit); !why.isEmpty()) {
        const std::string_view caption = table("BASIS").column("ED_IZM").caption;
        throw Error(QStringLiteral("Поле \"%1\": %2")
                        .arg(QString::fromUtf8(caption.data(), qsizetype(caption.size())), why)
                        .toStdString());
    }
    // Figures saved in the entry windows are posted but not yet committed;
    // the refresh below commits them to the source anyway, so they are
    // committed first and the new period is converted from them too.
    // A new period posts what its statement tables hold first (as moving
    // the register does); posted here, that is not undone with a failed
    // conversion.
    for (TTable *t : db.statementTables())
        if (t->isEditing())
            t->post();
    db.commit();
    TTable &basis = db.BASIS();
    const int sourceId = basis.asInt("MAS_ID");
    std::array<QVariant, kCopied.size()> copied;
    for (size_t i = 0; i < kCopied.size(); ++i)
        copied[i] = basis.value(kCopied[i]);

    // Every source row is read before anything is written, in a snapshot
    // of its own.
    query.closeAll();
    for (bool intra : {true, false})
        for (const ConvertedTable &t : kTables)
            if (t.intraYear == intra && (!intra || request.intraYear))
                query.query(t.name).openForPeriod(sourceId);

    basis.append();
    try {
        for (size_t i = 0; i < kCopied.size(); ++i)
            basis.setValue(kCopied[i], copied[i]);
        basis.setValue("ED_IZM", request.unit);
        basis.post();
    } catch (...) {
        basis.cancel();
        throw;
    }
    const QVariant id = basis.value("MAS_ID");
    if (id.isNull()) {
        db.rollback();
        throw Error("База данных не назначила идентификатор новому периоду; ничего не записано");
    }
    const int newId = id.toInt();

    // The new period and all its rows go into one transaction, committed
    // once at the end: stored whole or not at all. The statement tables
    // follow the new period, current since its post.
    const Table *at = nullptr;   // the table being worked on, for the message
    auto undo = [&](const std::exception &e) {
        try {
            db.rollback();
        } catch (const std::exception &) {
            // A connection gone takes its uncommitted writes with it.
        }
        const auto *error = dynamic_cast<const Error *>(&e);
        return Error(QStringLiteral("Валютизация прервана%1: %2\nНовый период не создан, ничего не записано.")
                         .arg(at ? QStringLiteral(" на таблице ") + tableText(*at) : QString(),
                              QString::fromUtf8(e.what()))
                         .toStdString(),
                     error ? error->kind() : Failure::Other);   // a lost connection stays one
    };
    const std::span<const ConvertedTable> all = kTables;
    for (size_t i = 0; i < all.size();) {
        if (all[i].intraYear && !request.intraYear) {
            ++i;
            continue;
        }
        // One table, or the cash flow tables at once.
        size_t n = 1;
        if (together(all[i].name))
            while (i + n < all.size() && together(all[i + n].name))
                ++n;
        const std::span<const ConvertedTable> batch = all.subspan(i, n);
        std::vector<std::string_view> order;
        if (n > 1)
            order.assign(kTogether.begin(), kTogether.end());
        else
            order.push_back(all[i].name);

        std::vector<TTable *> editing;
        try {
            for (std::string_view name : order) {
                TTable &t = db.table(name);
                at = &t.def();
                t.edit();
                editing.push_back(&t);
            }
            for (const ConvertedTable &c : batch) {
                TTable &t = db.table(c.name);
                at = &t.def();
                fill(t, query.query(c.name), request.rates.of(c.rate));
            }
            for (TTable *t : editing) {
                at = &t->def();
                t->post();
            }
        } catch (const std::exception &e) {
            // Nothing half-filled may be posted later by someone else.
            for (TTable *t : editing)
                if (t->isEditing())
                    t->cancel();
            throw undo(e);
        }
        i += n;
    }
    at = nullptr;
    try {
        copyFirmIdentity(db, sourceId, newId);
        db.commit();
    } catch (const std::exception &e) {
        throw undo(e);
    }

    // Stored; the register starts again on its first period, and the new
    // one is made current.
    try {
        if (refresh)
            refresh();
        else
            db.refresh();
        if (!basis.locate(newId))
            throw Error("период не найден после обновления");
    } catch (const std::exception &e) {
        const auto *error = dynamic_cast<const Error *>(&e);
        throw Error(QStringLiteral("Новый период (MAS_ID %1) сохранен полностью, но не открыт: %2")
                        .arg(newId)
                        .arg(QString::fromUtf8(e.what()))
                        .toStdString(),
                    error ? error->kind() : Failure::Other);
    }
    return newId;
}

} // namespace kesti
