/*
 * Keeps the five codes of one period in the identity table in step with FirmCodes, and copies a
 * whole identity row from one period to another. Reading and writing both pass through ready(),
 * which prepares the select again whenever the connection's serial has changed and tells whether
 * the table exists; a write then prepares its own two statements and uses one of them. Everything
 * runs in the data module's current transaction, and nothing here commits it.
 */
#include "data/firmidentity.h"

#include "data/catalogue.h"
#include "data/fb.h"
#include "data/schema.h"
#include "data/tdb.h"

namespace kesti {

namespace {
// The order is shared with field() and with the SQL built in ready(): OKPO is index 3 in the
// result, in the parameters and in field()'s array. A code added or moved here must be added or
// moved there too.
constexpr const char *kCodes[] = {"INN", "KPP", "OKVED", "OKPO", "OKFS"};
}

struct FirmIdentityStore::Impl {
    TDB &db;
    int serial = -1;        // the connection the statements belong to
    bool table = false;
    fb::Statement select, update, insert;
    std::string updateSql, insertSql;

    explicit Impl(TDB &d) : db(d) {}
    void free()
    {
        // Resetting the serial as well makes the next ready() look for the table and prepare
        // afresh.
        select.free();
        update.free();
        insert.free();
        serial = -1;
    }
    // False where the database has no identity table.
    bool ready()
    {
        if (!db.connected())
            return false;
        if (serial == db.connectionSerial())
            return table;
        free();
        serial = db.connectionSerial();
        fb::Attachment &att = *db.attachment();
        fb::Transaction &tra = *db.transaction();
        table = schema::hasTable(att, identityTable());
        if (!table)
            return false;
        const std::string name = fb::quoteName(std::string(identityTable().name));
        std::string list, set, marks;
        for (const char *c : kCodes) {
            // After INN and KPP, list reads "INN", "KPP", set reads "INN" = ?, "KPP" = ?, and
            // marks reads , ?, ?.
            list += (list.empty() ? "" : ", ") + fb::quoteName(c);
            set += (set.empty() ? "" : ", ") + fb::quoteName(c) + " = ?";
            marks += ", ?";
        }
        const std::string masId = fb::quoteName("MAS_ID");
        select.prepare(att, tra, "select " + list + " from " + name + " where " + masId + " = ?");
        updateSql = "update " + name + " set " + set + " where " + masId + " = ?";
        // marks begins with a comma and a blank, which substr(2) drops. ORIGIN and MAS_ID follow
        // the codes, in the order write() numbers its parameters.
        insertSql = "insert into " + name + " (" + list + ", " + fb::quoteName("ORIGIN") + ", " + masId +
                    ") values (" + marks.substr(2) + ", ?, ?)";
        return true;
    }
    // Prepared at the first write only: the engine checks the right to
    // write at the prepare, and a reader reads the codes all the same.
    void prepareWrites()
    {
        if (update.prepared())
            return;
        update.prepare(*db.attachment(), *db.transaction(), updateSql);
        insert.prepare(*db.attachment(), *db.transaction(), insertSql);
    }
    QString *field(FirmCodes &c, int i)
    {
        QString *f[] = {&c.inn, &c.kpp, &c.okved, &c.okpo, &c.okfs};
        return f[i];
    }
};

FirmIdentityStore::FirmIdentityStore(TDB &db, QObject *parent) : QObject(parent), d(std::make_unique<Impl>(db))
{
    connect(&db, &TDB::beforeDisconnect, this, [this] { d->free(); });
    connect(&db, &TDB::disconnected, this, [this] { d->free(); });
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
FirmIdentityStore::~FirmIdentityStore() = default;

FirmCodes FirmIdentityStore::read(int masId)
{
    FirmCodes out;
    if (!d->ready())
        return out;
    d->select.in().setInt(0, masId);
    d->select.open(*d->db.transaction());
    if (d->select.fetch())
        for (int i = 0; i < int(std::size(kCodes)); ++i)
            if (!d->select.out().isNull(i)) {
                const std::string_view b = d->select.out().asBytes(i);
                *d->field(out, i) = QString::fromLatin1(b.data(), qsizetype(b.size()));
            }
    d->select.close();
    return out;
}

void FirmIdentityStore::write(int masId, const FirmCodes &typed)
{
    if (!d->ready())
        return;
    // The select runs only to learn whether the row exists, which decides between update and
    // insert.
    d->select.in().setInt(0, masId);
    d->select.open(*d->db.transaction());
    const bool exists = d->select.fetch();
    d->select.close();
    FirmCodes codes = typed;
    if (!exists && codes.empty())
        return;
    d->prepareWrites();
    fb::Statement &st = exists ? d->update : d->insert;
    int f = 0;
    for (int i = 0; i < int(std::size(kCodes)); ++i, ++f) {
        const QString v = d->field(codes, i)->trimmed();
        // The buffer is kept between writes, so an empty code must be set to null or the previous
        // period's code would stay in it.
        if (v.isEmpty())
            st.in().setNull(f);
        else
            st.in().setBytes(f, v.toLatin1().toStdString());
    }
    // After the loop f is 5. An insert puts ORIGIN there and MAS_ID at 6; an update has no ORIGIN,
    // so its MAS_ID is 5.
    if (!exists)
        st.in().setBytes(f++, std::string(kOriginTyped));
    st.in().setInt(f, masId);
    st.execute(*d->db.transaction());
}

void copyFirmIdentity(TDB &db, int fromMasId, int toMasId)
{
    fb::Attachment &att = *db.attachment();
    const Table &t = identityTable();
    if (!schema::hasTable(att, t))
        return;
    // Taken from the catalogue, so a column added to the table there is copied too.
    std::string list;
    for (const Column &c : t.columns)
        if (c.name != "MAS_ID")
            list += ", " + fb::quoteName(std::string(c.name));
    const std::string masId = fb::quoteName("MAS_ID");
    fb::Statement copy;
    // Both lists start with the key and go on with the same columns, so they line up. The cast
    // gives the bare parameter in the select list a type, which the engine cannot infer there.
    copy.prepare(att, *db.transaction(),
                 "insert into " + fb::quoteName(std::string(t.name)) + " (" + masId + list + ") select cast(? as integer)" +
                     list + " from " + fb::quoteName(std::string(t.name)) + " where " + masId + " = ?");
    // Parameters count in text order: the new key in the select list comes first, the source
    // period in the where clause second.
    copy.in().setInt(0, toMasId);
    copy.in().setInt(1, fromMasId);
    copy.execute(*db.transaction());
    copy.free();
}

} // namespace kesti
