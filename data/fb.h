#pragma once
// The embedded engine is started and ended by data/engine.h; this is the
// client over it.
// A small RAII layer over Firebird's own C++ interface: attachments,
// transactions, prepared statements and their message buffers. Every
// failure leaves as kesti::Error with the database's own message.
#include "data/error.h"

#include <firebird/Interface.h>

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kesti {
struct ConnectParams;
}

namespace kesti::fb {

// Shared by an attachment and everything made on it. Once the connection
// is known to be gone no call reaches the client library again: a request
// on a connection the server has shut can wait forever.
struct Link {
    bool lost = false;
};

// Thrown for every call on a lost connection, the first one included.
class ConnectionLost : public Error {
public:
    explicit ConnectionLost(const std::string &what) : Error(what, Failure::Lost) {}
};

// The status every call of this layer reports into (one per thread).
Firebird::ThrowStatusWrapper *status();
// The database's message of a failed call, as UTF-8.
std::string message(const Firebird::FbException &e);
[[noreturn]] void raise(const Firebird::FbException &e);
// As raise, and marks the connection lost when the error says so.
[[noreturn]] void raise(const Firebird::FbException &e, const std::shared_ptr<Link> &link);
// Throws ConnectionLost when the link is lost.
void checkLink(const std::shared_ptr<Link> &link);
// The kind of a failed call by its status vector: `attached` when it came
// from a connection that was open (a network error is then a lost
// connection, not an unreachable server).
Failure classify(const intptr_t *statusVector, bool attached);
// The Firebird error code of a failed call (isc_lock_conflict, ...), 0 when none.
intptr_t errorCode(const Firebird::FbException &e);

// A database name reaches a server when it reads "host:path"; a bare path
// (or a drive-letter path) opens the file through the embedded engine.
bool isRemote(const QString &database);
// The page cache of a database opened through the embedded engine (8 KB
// pages): a small one, so that reading the register does not make the
// process grow with it.
inline constexpr int kEmbeddedCachePages = 512;

enum class TransactionKind {
    Snapshot,   // concurrency, nowait, read/write: the main transaction
    Default,    // the server's defaults
    ReadOnly,   // read committed, read only: a look at the system tables, nothing to commit
};

class Attachment {
public:
    Attachment() = default;
    Attachment(Attachment &&other) noexcept : att_(other.att_), link_(std::move(other.link_)) { other.att_ = nullptr; }
    Attachment &operator=(Attachment &&other) noexcept;
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;
    ~Attachment();

    static Attachment attach(const ConnectParams &params);
    static Attachment create(const ConnectParams &params);

    explicit operator bool() const { return att_ != nullptr; }
    Firebird::IAttachment *get() const { return att_; }
    const std::shared_ptr<Link> &link() const { return link_; }
    bool lost() const { return link_ && link_->lost; }
    void detach();          // throws; the handle is gone either way
    void drop();            // drops the database file; throws
    // Runs statements without parameters in a transaction of their own,
    // committed at the end (schema creation).
    void executeScript(const std::vector<std::string> &statements);

private:
    explicit Attachment(Firebird::IAttachment *att) : att_(att), link_(std::make_shared<Link>()) {}
    Firebird::IAttachment *att_ = nullptr;
    std::shared_ptr<Link> link_;
};

class Transaction {
public:
    Transaction() = default;
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    ~Transaction();   // rolls back a transaction still active

    void start(Attachment &att, TransactionKind kind);
    void commit();
    void rollback();
    bool active() const { return tra_ != nullptr; }
    Firebird::ITransaction *get() const { return tra_; }
    // The transaction's number, and the oldest that was still active when it
    // started (its own number when none was).
    struct Numbers {
        uint64_t id = 0;
        uint64_t oldestActive = 0;
    };
    Numbers numbers() const;   // throws
    void forget();    // drops the handle without ending it (connection lost)

private:
    Firebird::ITransaction *tra_ = nullptr;
    std::shared_ptr<Link> link_;
};

// A message buffer laid out by the statement's metadata.
class Message {
public:
    Message() = default;
    Message(const Message &) = delete;
    Message &operator=(const Message &) = delete;
    ~Message();

    void setup(Firebird::IMessageMetadata *meta);   // takes its own reference
    void reset();
    int count() const { return int(fields_.size()); }
    Firebird::IMessageMetadata *metadata() const { return meta_; }
    unsigned char *data() { return buffer_.data(); }

    bool isNull(int i) const { return *nullFlag(i) != 0; }
    double asDouble(int i) const;          // any number column; null reads 0
    int64_t asInt(int i) const;
    int asJulianDay(int i) const;          // DATE; null reads 0
    QDateTime asDateTime(int i) const;     // TIMESTAMP, the server's local time; null reads invalid
    std::string_view asBytes(int i) const; // CHAR/VARCHAR, in the column's bytes
    std::string fieldName(int i) const;    // the column's own name (DB_KEY for RDB$DB_KEY)
    ISC_QUAD asBlobId(int i) const;        // BLOB

    void setNull(int i);
    void setDouble(int i, double v);
    void setInt(int i, int64_t v);
    void setJulianDay(int i, int jd);
    void setBytes(int i, std::string_view bytes);   // cut to the column's length
    void clearAll();                                // every field null

private:
    struct Field {
        unsigned type;
        unsigned length;
        int scale;
        unsigned offset;
        unsigned nullOffset;
    };
    const short *nullFlag(int i) const
    {
        return reinterpret_cast<const short *>(buffer_.data() + fields_[size_t(i)].nullOffset);
    }
    short *nullFlag(int i) { return reinterpret_cast<short *>(buffer_.data() + fields_[size_t(i)].nullOffset); }
    const unsigned char *at(int i) const { return buffer_.data() + fields_[size_t(i)].offset; }
    unsigned char *at(int i) { return buffer_.data() + fields_[size_t(i)].offset; }

    Firebird::IMessageMetadata *meta_ = nullptr;
    std::vector<Field> fields_;
    std::vector<unsigned char> buffer_;
};

// A prepared statement with its parameter and result buffers.
class Statement {
public:
    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();

    void prepare(Attachment &att, Transaction &tra, const std::string &sql);
    bool prepared() const { return stmt_ != nullptr; }
    void free();                 // releases the handles quietly
    const std::string &sql() const { return sql_; }

    Message &in() { return in_; }
    Message &out() { return out_; }

    // Runs a statement without a cursor; a RETURNING clause fills out().
    void execute(Transaction &tra);
    void open(Transaction &tra);
    bool fetch();                // false at the end
    // The whole BLOB in column `i` of the row fetched last; empty when null.
    std::string blob(Transaction &tra, int i);
    void close();                // closes the cursor, quietly
    bool isOpen() const { return cursor_ != nullptr; }

private:
    Firebird::IStatement *stmt_ = nullptr;
    Firebird::IResultSet *cursor_ = nullptr;
    Firebird::IAttachment *att_ = nullptr;   // of the preparing Attachment, which outlives it
    std::shared_ptr<Link> link_;
    std::string sql_;
    Message in_;
    Message out_;
};

// A reserved word or any name of ours, quoted for dialect 3.
std::string quoteName(std::string_view name);

} // namespace kesti::fb
