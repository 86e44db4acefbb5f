/*
 * Reads one period's stored row from each statement table through a transaction separate from
 * TRANS, so rows posted there but not yet committed are not seen. Opening a query copies the row
 * into memory and closes the cursor at once; the value readers then work from that copy alone. The
 * queries share one transaction, started by the first opening and kept until closeAll. Signals
 * from TDB end that transaction and free the statements when the connection goes, and the next
 * opening prepares them again on the new one.
 */
#include "data/tdbquery.h"

#include "data/codec.h"
#include "data/schema.h"
#include "data/tdb.h"

#include <QDate>
#include <stdexcept>

namespace kesti {

TQuery::TQuery(TDBQuery &owner, const Table &def)
    : owner_(owner), def_(def), columns_(schema::storedColumns(def))
{
    // The initial texts the module was designed with; opening a period
    // replaces them.
    sql_ = def.name == "BALANS" ? QStringLiteral("select * from BALANS where MAS_ID = 1")
                                : QStringLiteral("select * from ") + QString::fromLatin1(def.name.data(), qsizetype(def.name.size()));
    // These three arrays run parallel to columns_ and keep this size, so one field number indexes
    // them all.
    num_.assign(columns_.size(), 0);
    text_.assign(columns_.size(), QString());
    null_.assign(columns_.size(), 1);
}

// Gives the position among the stored columns, not the catalogue index: with columns_ holding 0,
// 2, 5, the column at catalogue index 5 is field 2.
int TQuery::fieldIndex(std::string_view column) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (def_.columns[size_t(columns_[i])].name == column)
            return int(i);
    return -1;
}

void TQuery::openForPeriod(int masId)
{
    close();
    // Must precede the prepared() test: after a reconnection it frees the old statement, which is
    // then prepared anew.
    owner_.ensureTransaction();
    if (!stmt_.prepared())
        stmt_.prepare(*owner_.att_, owner_.trans_, schema::selectByMasId(def_, false));
    stmt_.in().setInt(0, masId);
    stmt_.open(owner_.trans_);
    has_ = stmt_.fetch();
    fb::Message &m = stmt_.out();
    for (size_t k = 0; k < columns_.size(); ++k) {
        const int f = int(k);
        // Without a row the message is not consulted; every field becomes null.
        null_[k] = !has_ || m.isNull(f);
        // Reset first, so a null field keeps nothing of the period read before.
        num_[k] = 0;
        text_[k] = QString();
        if (null_[k])
            continue;
        switch (def_.columns[size_t(columns_[k])].type) {
        case ColumnType::Double: num_[k] = m.asDouble(f); break;
        case ColumnType::Integer: num_[k] = double(m.asInt(f)); break;
        case ColumnType::Date: num_[k] = m.asJulianDay(f); break;
        case ColumnType::Text: text_[k] = cp1251::decode(m.asBytes(f)); break;
        case ColumnType::Timestamp: break;   // not in the tables queried
        }
    }
    stmt_.close();
    // Set only after the whole row is read: if a step above throws, the query stays closed and its
    // readers return empty values.
    open_ = true;
    sql_ = QStringLiteral("select * from ") + QString::fromLatin1(def_.name.data(), qsizetype(def_.name.size())) +
           QStringLiteral(" where MAS_ID = ") + QString::number(masId);
}

// The copied values stay in the arrays, so a reader must test open_ and has_ before using them.
void TQuery::close()
{
    stmt_.close();
    open_ = false;
    has_ = false;
}

QVariant TQuery::value(int field) const
{
    if (field < 0 || field >= fieldCount())
        throw std::out_of_range("field " + std::to_string(field) + " of " + std::string(def_.name));
    const size_t k = size_t(field);
    if (!open_ || !has_ || null_[k])
        return {};
    switch (this->field(field).type) {
    case ColumnType::Double: return num_[k];
    case ColumnType::Integer: return int(num_[k]);
    case ColumnType::Date: return QDate::fromJulianDay(qint64(num_[k]));
    case ColumnType::Text: return text_[k];
    case ColumnType::Timestamp: break;
    }
    return {};
}

QVariant TQuery::value(std::string_view column) const
{
    const int i = fieldIndex(column);
    if (i < 0)
        throw std::out_of_range("no field " + std::string(column) + " in query " + std::string(def_.name));
    return value(i);
}

// Reads num_ whatever the column type: a text column gives 0, a date its Julian day number.
double TQuery::asDouble(std::string_view column) const
{
    const int i = fieldIndex(column);
    if (i < 0)
        throw std::out_of_range("no field " + std::string(column) + " in query " + std::string(def_.name));
    const size_t k = size_t(i);
    return (!open_ || !has_ || null_[k]) ? 0.0 : num_[k];
}

TDBQuery::TDBQuery(TDB &db, QObject *parent) : QObject(parent), db_(db)
{
    setObjectName(QStringLiteral("DBQuery"));
    for (const Table *t : statementTables()) {
        // TQuery's constructor is private and open to this class as a friend, which
        // std::make_unique could not use.
        owned_.push_back(std::unique_ptr<TQuery>(new TQuery(*this, *t)));
        list_.push_back(owned_.back().get());
    }
    // The connection may end under us: end our transaction first.
    connect(&db_, &TDB::beforeDisconnect, this, [this] {
        try {
            closeAll();
        } catch (const std::exception &) {
            trans_.forget();
        }
        for (TQuery *q : list_)
            q->stmt_.free();
    });
    // Ended, orderly or lost: what was made on it is void.
    connect(&db_, &TDB::disconnected, this, &TDBQuery::forgetConnection);
}

TDBQuery::~TDBQuery()
{
    try {
        closeAll();
    } catch (const std::exception &) {
        trans_.forget();
    }
}

TQuery &TDBQuery::query(std::string_view table)
{
    for (TQuery *q : list_)
        if (q->def().name == table)
            return *q;
    throw std::out_of_range("no query " + std::string(table));
}

const std::vector<TQuery *> &TDBQuery::queries() const { return list_; }

// Resets the flags directly rather than through close(), since the connection may already be gone.
// Harmless to repeat.
void TDBQuery::forgetConnection()
{
    for (TQuery *q : list_) {
        q->open_ = false;
        q->has_ = false;
        q->stmt_.free();
    }
    if (trans_.active()) {
        try {
            trans_.rollback();   // nothing is written through it
        } catch (const std::exception &) {
            trans_.forget();
        }
    }
    att_ = nullptr;
    serial_ = -1;
}

void TDBQuery::ensureTransaction()
{
    fb::Attachment *att = db_.attachment();
    if (!att)
        throw Error("Нет соединения с базой данных");
    // The attachment object is always the same one; the serial says whether
    // it is still the connection the statements were prepared on.
    if (db_.connectionSerial() != serial_) {
        // Comes before the two assignments because it clears att_ and serial_ itself. The initial
        // -1 makes the first opening take this path too.
        forgetConnection();
        att_ = att;
        serial_ = db_.connectionSerial();
    }
    if (!trans_.active())
        trans_.start(*att_, fb::TransactionKind::Default);
}

void TDBQuery::closeAll()
{
    for (TQuery *q : list_)
        q->close();
    trans_.commit();
}

} // namespace kesti
