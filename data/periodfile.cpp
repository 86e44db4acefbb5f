/*
 * Moves a period between three forms: the JSON text of a period file, a PeriodData in memory and
 * the rows of the database. Parsing checks the fields against the catalogue and names the
 * offending one in the Error, and the text writer produces the same layout again. An insert stores
 * the BASIS row first, takes the new MAS_ID from it and keys the period's other rows with it, all
 * in one transaction. In a PeriodData a value is paired with its column's catalogue index, and a
 * missing pair means null. The audit section is read from the database and carried in files, but
 * not inserted.
 */
#include "data/periodfile.h"

#include "data/codec.h"
#include "data/access.h"
#include "data/fb.h"
#include "data/schema.h"
#include "data/tdb.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cmath>
#include <string>

namespace kesti {

namespace {

std::string utf8(const QString &s) { return s.toStdString(); }

// A line that import may give: stored and written by a post.
bool importable(const Column &c) { return c.kind == ColumnKind::Entered || c.kind == ColumnKind::NotOffered; }
// A field of the "audit" section: what the database recorded.
bool recorded(const Column &c) { return c.kind == ColumnKind::Recorded; }
// Used for both writing and parsing the audit times, so an exported file reads back. It has no
// zone, and a fraction of a second is not carried.
constexpr const char *kStampFormat = "yyyy-MM-ddTHH:mm:ss";

double number(const QJsonValue &v, const std::string &where)
{
    // A number written as a JSON string, "12", is refused too: nothing is converted from text.
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        throw Error(where + ": значение не является числом");
    return v.toDouble();
}

// Gives a QVariant of the type that fits the column, as bind() and periodFileText() expect it. The
// caller leaves JSON nulls out first; here a null would fail as a value of the wrong type. The
// section only serves the error text.
QVariant basisValue(const Column &c, const QJsonValue &v, const char *section = "period")
{
    const std::string where = section + ("." + std::string(c.name));
    switch (c.type) {
    case ColumnType::Double:
        return number(v, where);
    case ColumnType::Integer: {
        const double d = number(v, where);
        // The range is tested while the value is still a double, since casting one that does not
        // fit an int is undefined. 3.0 passes as 3; 3.5 and 2147483648 are refused.
        if (d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
            throw Error(where + ": значение не является целым числом");
        return int(d);
    }
    case ColumnType::Date: {
        static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
        const QString s = v.toString();
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        // The pattern demands the full width, so 2024-2-5 is refused, and isValid() refuses a day
        // that does not exist, such as 2024-02-30.
        if (!v.isString() || !shape.match(s).hasMatch() || !d.isValid())
            throw Error(where + ": дата должна быть в виде ГГГГ-ММ-ДД");
        return d;
    }
    case ColumnType::Text: {
        if (!v.isString())
            throw Error(where + ": значение должно быть строкой");
        const QString s = v.toString();
        const std::string bytes = cp1251::encode(s);
        // A character the code page lacks does not survive the round trip. It is refused here, as
        // otherwise the database would get a different text from the one in the file.
        if (cp1251::decode(bytes) != s)
            throw Error(where + ": текст содержит символы вне кодовой страницы windows-1251");
        // The code page has one byte per character, so the byte count is also the number of
        // characters the message speaks of. Message::setBytes would cut a longer text silently.
        if (int(bytes.size()) > c.length)
            throw Error(where + ": текст длиннее " + std::to_string(c.length) + " символов");
        return s;
    }
    case ColumnType::Timestamp: {
        const QDateTime t = QDateTime::fromString(v.toString(), QLatin1String(kStampFormat));
        if (!v.isString() || !t.isValid())
            throw Error(where + ": время должно быть в виде ГГГГ-ММ-ДДTЧЧ:ММ:СС");
        return t;
    }
    }
    return {};
}

// What the register's own fields never let through: a precision outside
// its list, a negative count of decimals, a period without both dates or
// ending before it starts.
void checkRegisterFields(const PeriodData &data)
{
    const Table &basis = table("BASIS");
    // The value of a BASIS field by name, or a null QVariant when the period does not give it.
    auto given = [&](const char *name) -> QVariant {
        const int col = basis.indexOf(name);
        for (const auto &[c, v] : data.period)
            if (c == col)
                return v;
        return {};
    };
    const QVariant decimal = given("DECIMAL");
    // Checked only when given: a period may leave the precision out, but 4 or -1 is refused.
    if (!decimal.isNull() && (decimal.toInt() < 0 || decimal.toInt() > 3))
        throw Error("period.DECIMAL: точность должна быть от 0 до 3 знаков");
    for (const char *name : {"R_K", "R_P"}) {
        const QVariant v = given(name);
        if (!v.isNull() && v.toInt() < 0)
            throw Error("period." + std::string(name) + ": число знаков после запятой не может быть отрицательным");
    }
    // Unlike the fields above, both dates are required. A period of a single day, with START equal
    // to END, passes.
    const QVariant start = given("START"), end = given("END");
    if (start.isNull())
        throw Error("period.START: не указана дата начала отчетного периода");
    if (end.isNull())
        throw Error("period.END: не указана дата конца отчетного периода");
    if (end.toDate() < start.toDate())
        throw Error("period.END: дата конца отчетного периода раньше даты начала");
}

} // namespace

// A null QVariant when the column has no value.
QVariant identityValue(const PeriodData &data, std::string_view column)
{
    const int col = identityTable().indexOf(column);
    for (const auto &[c, v] : data.identity)
        if (c == col)
            return v;
    return {};
}

// Replaces rather than adds, so the column keeps a single pair. A null or an empty string only
// removes the old one, and the column is then inserted as NULL.
void setIdentityValue(PeriodData &data, std::string_view column, const QVariant &value)
{
    const int col = identityTable().indexOf(column);
    for (auto it = data.identity.begin(); it != data.identity.end(); ++it)
        if (it->first == col) {
            // The erase invalidates the iterator, so the loop has to end here.
            data.identity.erase(it);
            break;
        }
    if (!value.isNull() && !(value.typeId() == QMetaType::QString && value.toString().isEmpty()))
        data.identity.emplace_back(col, value);
}

// Accepts the three fixed origins and "efiling" with a two-part number: "efiling 5.08" passes,
// while "efiling 5" and "efiling 5.08.1" do not.
bool validOrigin(const QString &origin)
{
    static const QRegularExpression efiling(QStringLiteral("^efiling \\d+\\.\\d+$"));
    return origin == QLatin1String(kOriginTyped.data(), qsizetype(kOriginTyped.size()))
           || origin == QLatin1String(kOriginFile.data(), qsizetype(kOriginFile.size()))
           || origin == QLatin1String(kOriginRecord.data(), qsizetype(kOriginRecord.size()))
           || efiling.match(origin).hasMatch();
}

// Throws at the first thing it cannot accept, so a caller gets either a complete, checked period
// or an Error, and no partial result.
PeriodData parsePeriodFile(const QByteArray &json)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &err);
    if (err.error != QJsonParseError::NoError)
        throw Error("файл не является документом JSON: " + utf8(err.errorString()) + " (позиция " +
                    std::to_string(err.offset) + ")");
    if (!doc.isObject())
        throw Error("документ должен быть объектом {\"period\": …, \"tables\": …}");
    const QJsonObject root = doc.object();
    // An unknown section is an error, so that a misspelled "tables" cannot pass for a period
    // without tables.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (it.key() != QLatin1String("period") && it.key() != QLatin1String("tables")
            && it.key() != QLatin1String("identity") && it.key() != QLatin1String("audit"))
            throw Error("неизвестный раздел: " + utf8(it.key()));

    PeriodData out;
    // A section of fields of one row: "period" of BASIS, "identity" of the
    // identity table; a null field is left out.
    const auto readFields = [&root](const char *section, const Table &t, const char *unknown,
                                    std::vector<std::pair<int, QVariant>> &into, bool (*takes)(const Column &) = importable) {
        // The function in takes decides which columns the section may give: those of an import by
        // default, the recorded ones for "audit". A key column is neither, so a file cannot choose
        // its MAS_ID this way.
        const QLatin1String name(section);
        if (!root.contains(name))
            return;
        if (!root.value(name).isObject())
            throw Error(std::string(section) + ": ожидается объект");
        const QJsonObject fields = root.value(name).toObject();
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const std::string key = utf8(it.key());
            const int col = t.indexOf(key);
            // An unknown name and a column the section may not give end in the same message.
            if (col < 0 || !takes(t.columns[size_t(col)]))
                throw Error(std::string(section) + "." + key + ": " + unknown);
            if (it.value().isNull())
                continue;
            into.emplace_back(col, basisValue(t.columns[size_t(col)], it.value(), section));
        }
    };
    readFields("period", table("BASIS"), "неизвестное поле периода", out.period);
    if (root.contains(QLatin1String("tables"))) {
        if (!root.value(QLatin1String("tables")).isObject())
            throw Error("tables: ожидается объект");
        const QJsonObject tables = root.value(QLatin1String("tables")).toObject();
        for (auto it = tables.begin(); it != tables.end(); ++it) {
            const std::string name = utf8(it.key());
            const Table *t = findTable(name);
            // The fields of BASIS belong in "period", so the table is refused here even though the
            // catalogue knows it.
            if (!t || t->set == ColumnSet::Basis)
                throw Error("неизвестная таблица: " + name);
            if (!it.value().isObject())
                throw Error(name + ": ожидается объект со строками таблицы");
            // A table given as an empty object still makes a row, which is inserted with all its
            // lines NULL; a table left out makes none.
            PeriodData::Row row{t, {}};
            const QJsonObject lines = it.value().toObject();
            for (auto l = lines.begin(); l != lines.end(); ++l) {
                const std::string line = utf8(l.key());
                const int col = t->indexOf(line);
                const std::string where = name + "." + line;
                if (col < 0)
                    throw Error(where + ": неизвестный столбец");
                const Column &c = t->columns[size_t(col)];
                // Tested before importable() so that a calculated line gets a message of its own.
                if (isCalculated(c.kind))
                    throw Error(where + ": вычисляемая строка не вводится");
                if (!importable(c))
                    throw Error(where + ": столбец не записывается");
                // Null and zero differ: a null line is left out and stored as NULL, while 0 is
                // kept as a value.
                if (l.value().isNull())
                    continue;
                row.lines.emplace_back(col, number(l.value(), where));
            }
            out.rows.push_back(std::move(row));
        }
    }
    readFields("identity", identityTable(), "неизвестное поле", out.identity);
    readFields("audit", auditTable(), "неизвестное поле", out.audit, recorded);
    // A file may state its origin, which must then be a known one. Without it the period is marked
    // as coming from a file, so the identity of a parsed period holds at least the origin.
    const QVariant origin = identityValue(out, "ORIGIN");
    if (!origin.isNull() && !validOrigin(origin.toString()))
        throw Error("identity.ORIGIN: неизвестный источник «" + utf8(origin.toString()) + "»");
    if (identityValue(out, "ORIGIN").isNull())
        setIdentityValue(out, "ORIGIN", QString::fromLatin1(kOriginFile.data(), qsizetype(kOriginFile.size())));
    // The opening order, whatever order the file used.
    std::vector<PeriodData::Row> ordered;
    // Walks the catalogue's order and picks the matching rows. The rows moved from stay behind in
    // out.rows until the assignment below replaces them.
    for (const Table *t : statementTables())
        for (PeriodData::Row &r : out.rows)
            if (r.table == t)
                ordered.push_back(std::move(r));
    out.rows = std::move(ordered);
    // Comes after the parsing because it compares fields with each other. It also catches a
    // document without a "period" section, which fails for want of START.
    checkRegisterFields(out);
    return out;
}

// The reverse of parsePeriodFile. Nulls need no handling, as they have no pair in the data.
QByteArray periodFileText(const PeriodData &data)
{
    const Table &basis = table("BASIS");
    QJsonObject period;
    for (const auto &[col, v] : data.period) {
        const QString key = QString::fromLatin1(basis.columns[size_t(col)].name.data(),
                                                qsizetype(basis.columns[size_t(col)].name.size()));
        switch (basis.columns[size_t(col)].type) {
        case ColumnType::Date: period.insert(key, v.toDate().toString(QStringLiteral("yyyy-MM-dd"))); break;
        case ColumnType::Integer: period.insert(key, v.toInt()); break;
        case ColumnType::Double: period.insert(key, v.toDouble()); break;
        case ColumnType::Text: period.insert(key, v.toString()); break;
        case ColumnType::Timestamp: break;   // none in BASIS
        }
    }
    QJsonObject tables;
    for (const PeriodData::Row &r : data.rows) {
        QJsonObject lines;
        for (const auto &[col, v] : r.lines) {
            // The catalogue's names are string views, so the length is passed along instead of
            // relying on a terminating zero.
            const std::string_view n = r.table->columns[size_t(col)].name;
            lines.insert(QString::fromLatin1(n.data(), qsizetype(n.size())), v);
        }
        tables.insert(QString::fromLatin1(r.table->name.data(), qsizetype(r.table->name.size())), lines);
    }
    QJsonObject root;
    root.insert(QStringLiteral("period"), period);
    root.insert(QStringLiteral("tables"), tables);
    // "period" and "tables" are written even when empty; "identity" and "audit" only when they
    // hold something.
    if (!data.identity.empty()) {
        QJsonObject identity;
        for (const auto &[col, v] : data.identity) {
            const std::string_view n = identityTable().columns[size_t(col)].name;
            identity.insert(QString::fromLatin1(n.data(), qsizetype(n.size())), v.toString());
        }
        root.insert(QStringLiteral("identity"), identity);
    }
    if (!data.audit.empty()) {
        QJsonObject audit;
        for (const auto &[col, v] : data.audit) {
            const Column &c = auditTable().columns[size_t(col)];
            const QString key = QString::fromLatin1(c.name.data(), qsizetype(c.name.size()));
            // Only a time needs the fixed format; the other recorded fields are written as plain
            // strings.
            audit.insert(key, c.type == ColumnType::Timestamp ? v.toDateTime().toString(QLatin1String(kStampFormat))
                                                             : v.toString());
        }
        root.insert(QStringLiteral("audit"), audit);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// An insert of the posted columns of one table, prepared once, and where
// each column's value goes in its parameters.
struct PeriodWriter::Insert {
    // Compared by address in insertOf(), so it must point to the catalogue's own table and not to
    // a copy.
    const Table *table = nullptr;
    fb::Statement statement;
    std::vector<int> field;   // by catalogue index: the parameter, -1 for none
    int key = -1;             // the parameter of MAS_ID, -1 for none

    // Every column null but the given values and, with masId, the key: a
    // line the period does not have is stored as NULL.
    void bind(int masId, bool withMasId, const std::vector<std::pair<int, QVariant>> &values)
    {
        fb::Message &m = statement.in();
        // The buffer is used again for the next period; without this a line that period lacks
        // would keep the value of the one before.
        m.clearAll();
        if (withMasId && key >= 0)
            m.setInt(key, masId);
        for (const auto &[col, v] : values) {
            // A column without a parameter, or an index outside the table, is passed over.
            const int f = col >= 0 && size_t(col) < field.size() ? field[size_t(col)] : -1;
            if (f < 0)
                continue;
            switch (table->columns[size_t(col)].type) {
            case ColumnType::Double: m.setDouble(f, v.toDouble()); break;
            case ColumnType::Integer: m.setInt(f, v.toInt()); break;
            // The message takes dates as Julian day numbers; readPeriod() turns them back with
            // fromJulianDay().
            case ColumnType::Date: m.setJulianDay(f, int(v.toDate().toJulianDay())); break;
            case ColumnType::Text: m.setBytes(f, cp1251::encode(v.toString())); break;
            case ColumnType::Timestamp: break;   // the database's own
            }
        }
    }
};

PeriodWriter::PeriodWriter(fb::Attachment &att) : att_(att) {}

// Defined here, where Insert is complete, as the unique_ptrs in inserts_ need it.
PeriodWriter::~PeriodWriter() = default;

// Finds the table's insert or prepares it at first use. The statement outlives the transaction it
// was prepared in: each execute names its own, so a writer given many periods prepares each table
// once.
PeriodWriter::Insert &PeriodWriter::insertOf(const Table &t, fb::Transaction &tra)
{
    for (const std::unique_ptr<Insert> &i : inserts_)
        if (i->table == &t)
            return *i;
    auto i = std::make_unique<Insert>();
    i->table = &t;
    i->statement.prepare(att_, tra, schema::insertRow(t));
    i->field.assign(t.columns.size(), -1);
    // Parameter f belongs to catalogue column posted[f]. For a table of four columns with posted
    // columns 0, 2 and 3, where 0 is the key, key becomes 0 and field becomes -1, -1, 1, 2.
    const std::vector<int> posted = schema::postedColumns(t);
    for (size_t f = 0; f < posted.size(); ++f) {
        if (t.columns[size_t(posted[f])].kind == ColumnKind::Key)
            i->key = int(f);
        else
            i->field[size_t(posted[f])] = int(f);
    }
    // Added only after the prepare has succeeded, so a failed one leaves no entry behind. The
    // entries are held by pointer, so references given out earlier stay valid when the vector
    // grows.
    inserts_.push_back(std::move(i));
    return *inserts_.back();
}

fb::Statement &PeriodWriter::prepared(const std::string &sql, fb::Transaction &tra)
{
    for (const std::unique_ptr<fb::Statement> &st : others_)
        if (st->sql() == sql)
            return *st;
    auto st = std::make_unique<fb::Statement>();
    st->prepare(att_, tra, sql);
    others_.push_back(std::move(st));
    return *others_.back();
}

// Stores the period in a transaction of its own and returns its new MAS_ID. When a step throws,
// the Transaction's destructor rolls back the rows already inserted.
int PeriodWriter::insert(const PeriodData &data)
{
    // A database its user may not bring up to date has no place for the
    // identity; asked once, in a transaction of its own.
    if (!data.identity.empty() && identity_ < 0)
        identity_ = schema::hasTable(att_, identityTable()) ? 1 : 0;
    fb::Transaction tra;
    tra.start(att_, fb::TransactionKind::Snapshot);
    Insert &basis = insertOf(table("BASIS"), tra);
    // The period has no number yet, so the key is not bound and the 0 goes unused.
    basis.bind(0, false, data.period);
    basis.statement.execute(tra);
    // The insert returns the new MAS_ID as its first output field. The rows below need it, which
    // is why BASIS goes first.
    const int masId = int(basis.statement.out().asInt(0));
    std::vector<std::pair<int, QVariant>> values;
    for (const PeriodData::Row &r : data.rows) {
        values.clear();
        // A row's lines hold plain doubles, while bind() takes QVariants.
        for (const auto &[c, v] : r.lines)
            values.emplace_back(c, v);
        Insert &ins = insertOf(*r.table, tra);
        ins.bind(masId, true, values);
        ins.statement.execute(tra);
    }
    // Without the identity table the period is stored all the same, only without its codes and
    // origin.
    if (!data.identity.empty() && identity_ == 1) {
        Insert &ins = insertOf(identityTable(), tra);
        ins.bind(masId, true, data.identity);
        ins.statement.execute(tra);
    }
    tra.commit();   // a failure before this rolls everything back
    return masId;
}

int insertPeriod(const ConnectParams &params, const PeriodData &data)
{
    ConnectParams p = params;
    // Declared before the attachment and so destroyed after it.
    access::Session session;
    fb::Attachment att = access::attach(p, session);
    const int masId = insertPeriod(att, data);
    // Detached explicitly because detach() reports a failure by throwing. The period is committed
    // by then, so an Error from here does not mean that it was not stored.
    att.detach();
    return masId;
}

PeriodData readPeriod(const ConnectParams &params, int masId)
{
    ConnectParams p = params;
    access::Session session;
    fb::Attachment att = access::attach(p, session);
    PeriodData out = readPeriod(att, masId);
    att.detach();
    return out;
}

// Prepares its statements for this one period and drops them with the writer; a caller with many
// periods does better with one PeriodWriter for all.
int insertPeriod(fb::Attachment &att, const PeriodData &data)
{
    PeriodWriter writer(att);
    return writer.insert(data);
}

// Sums up the audit rows of a period, one for each table recorded, into at most four values: who
// made the period and when, and who saved it last and when.
std::vector<std::pair<int, QVariant>> readAudit(fb::Attachment &att, fb::Transaction &tra, int masId)
{
    const Table &a = auditTable();
    fb::Statement st;
    // The order of the columns fixes the indexes used below: 0 the table, 1 and 2 the creation, 3
    // and 4 the save.
    st.prepare(att, tra,
               "select " + fb::quoteName("TABLE_NAME") + ", " + fb::quoteName("CREATED_BY") + ", " +
                   fb::quoteName("CREATED_AT") + ", " + fb::quoteName("SAVED_BY") + ", " + fb::quoteName("SAVED_AT") +
                   " from " + fb::quoteName(a.name) + " where " + fb::quoteName("MAS_ID") + " = ?");
    st.in().setInt(0, masId);
    st.open(tra);
    QString createdBy, savedBy;
    QDateTime createdAt, savedAt;
    while (st.fetch()) {
        const fb::Message &m = st.out();
        // The period was made with its BASIS row; saved last by the latest
        // save of any of its rows.
        if (m.asBytes(0) == "BASIS" && !m.isNull(2)) {
            // Trimmed because a fixed-length column comes padded with blanks.
            createdBy = cp1251::decode(m.asBytes(1)).trimmed();
            createdAt = m.asDateTime(2);
        }
        const QDateTime at = m.asDateTime(4);
        // A null time reads as invalid and is skipped. With saves at 10:00, 12:00 and 11:00 the
        // one at 12:00 stays, and its user with it; of two equal times the first one fetched
        // stays.
        if (at.isValid() && (!savedAt.isValid() || at > savedAt)) {
            savedAt = at;
            savedBy = cp1251::decode(m.asBytes(3)).trimmed();
        }
    }
    st.free();
    std::vector<std::pair<int, QVariant>> out;
    // The name goes with its time: without a valid time neither is given.
    if (createdAt.isValid()) {
        out.emplace_back(a.indexOf("CREATED_BY"), createdBy);
        out.emplace_back(a.indexOf("CREATED_AT"), createdAt);
    }
    if (savedAt.isValid()) {
        out.emplace_back(a.indexOf("SAVED_BY"), savedBy);
        out.emplace_back(a.indexOf("SAVED_AT"), savedAt);
    }
    return out;
}

PeriodData readPeriod(fb::Attachment &att, int masId)
{
    fb::Transaction tra;
    // One transaction covers all the tables of the period; on an error its destructor ends it.
    tra.start(att, fb::TransactionKind::Default);
    PeriodData out;
    // Reads the period's row of one table and hands each importable value that is not null to
    // take. Returns whether there was a row, which a row of nothing but nulls also counts as.
    auto readRow = [&](const Table &t, auto &&take) {
        fb::Statement st;
        st.prepare(att, tra, schema::selectByMasId(t, false));
        st.in().setInt(0, masId);
        st.open(tra);
        const bool found = st.fetch();
        if (found) {
            // Result field f is catalogue column stored[f], so this list has to match the columns
            // that selectByMasId() selects.
            const std::vector<int> stored = schema::storedColumns(t);
            for (size_t f = 0; f < stored.size(); ++f) {
                const Column &c = t.columns[size_t(stored[f])];
                // Keys and calculated columns are left out, so the result holds what an import may
                // give.
                if (!importable(c) || st.out().isNull(int(f)))
                    continue;
                take(stored[f], c, st.out(), int(f));
            }
        }
        st.free();
        return found;
    };
    const Table &basis = table("BASIS");
    // Makes the callback that converts by column type and appends to the given vector. It holds
    // the vector by reference, so the vector must outlive it.
    auto readText = [&](std::vector<std::pair<int, QVariant>> &into) {
        return [&into](int col, const Column &c, fb::Message &m, int f) {
            switch (c.type) {
            case ColumnType::Double: into.emplace_back(col, m.asDouble(f)); break;
            case ColumnType::Integer: into.emplace_back(col, int(m.asInt(f))); break;
            case ColumnType::Date: into.emplace_back(col, QDate::fromJulianDay(m.asJulianDay(f))); break;
            case ColumnType::Text: into.emplace_back(col, cp1251::decode(m.asBytes(f))); break;
            case ColumnType::Timestamp: into.emplace_back(col, m.asDateTime(f)); break;
            }
        };
    };
    const bool found = readRow(basis, readText(out.period));
    // Only the BASIS row is required. A statement table without a row is simply missing from the
    // result.
    if (!found)
        throw Error("нет периода с MAS_ID " + std::to_string(masId));
    for (const Table *t : statementTables()) {
        PeriodData::Row row{t, {}};
        // The callback fills the row before the push moves it. A row without values is kept, so
        // that inserting the period again creates it too.
        if (readRow(*t, [&](int col, const Column &, fb::Message &m, int f) { row.lines.emplace_back(col, m.asDouble(f)); }))
            out.rows.push_back(std::move(row));
    }
    if (schema::hasTable(att, identityTable()))
        readRow(identityTable(), readText(out.identity));
    if (schema::hasTable(att, auditTable())) {
        try {
            // Assigned only when the whole read succeeds; when the right is missing the audit
            // stays empty and the period is still returned.
            out.audit = readAudit(att, tra, masId);
        } catch (const Error &e) {
            // Rights granted table by table may leave the audit out.
            if (e.kind() != Failure::Permission)
                throw;
        }
    }
    // Nothing was changed; the commit just ends the transaction, where the destructor would roll
    // it back.
    tra.commit();
    return out;
}

} // namespace kesti
