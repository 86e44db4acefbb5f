/*
 * Wraps the Firebird client's interfaces in owning objects and turns its failures into Errors with
 * a kind and a readable text. Work goes from an attachment to a transaction, then to a prepared
 * statement, whose parameters and current row lie in Message buffers laid out by the client's
 * metadata. Client calls report into a status of the calling thread that throws FbException, and
 * raise() translates it. Attachment, transaction and statement share a Link: once a lost
 * connection marks it, they drop their handles or throw instead of sending another request.
 */
#include "data/fb.h"

#include "data/codec.h"
#include "data/connection.h"
#include "data/engine.h"
#include "shared/systemerror.h"

#include <ibase.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace kesti::fb {

using Firebird::FbException;
using Firebird::IStatus;
using Firebird::IXpbBuilder;
using engine::master;

namespace {

// Owns one parameter block builder, for an attach (DPB) or a transaction start (TPB). The bytes
// from buffer() belong to the builder, so it has to live until the client call that takes them has
// returned.
class Builder {
public:
    explicit Builder(unsigned kind)
        : b_(master()->getUtilInterface()->getXpbBuilder(status(), kind, nullptr, 0)) {}
    ~Builder() { b_->dispose(); }
    Builder(const Builder &) = delete;
    Builder &operator=(const Builder &) = delete;
    IXpbBuilder *operator->() { return b_; }
    const unsigned char *buffer() { return b_->getBuffer(status()); }
    unsigned length() { return b_->getBufferLength(status()); }

private:
    IXpbBuilder *b_;
};

// Fills the options common to attaching and creating; openDatabase() adds those that only a new
// database needs. An empty user, password or role is left out of the block altogether, not sent as
// an empty string.
void fillDpb(Builder &dpb, const ConnectParams &p, bool remote)
{
    auto *st = status();
    // Every string of the block is UTF-8, so that a Cyrillic user name or
    // password reaches the server whatever the process's locale is.
    dpb->insertTag(st, isc_dpb_utf8_filename);
    const std::string user = p.user.toUtf8().toStdString();
    const std::string password = p.password.toUtf8().toStdString();
    if (!user.empty())
        dpb->insertString(st, isc_dpb_user_name, user.c_str());
    if (!password.empty())
        dpb->insertString(st, isc_dpb_password, password.c_str());
    if (!p.role.isEmpty())
        dpb->insertString(st, isc_dpb_sql_role_name, p.role.toUtf8().constData());
    // Text crosses the connection as Windows-1251, one byte a character. Message::asBytes() and
    // setBytes() pass those bytes on unconverted, so changing this changes what their callers must
    // encode and decode.
    dpb->insertString(st, isc_dpb_lc_ctype, "WIN1251");
    dpb->insertInt(st, isc_dpb_sql_dialect, 3);
    // The name alone decides the provider: a bare path never reaches a
    // server by accident, "host:path" never opens a local file.
    if (remote) {
        dpb->insertString(st, isc_dpb_config, "Providers=Remote");   // the server keeps its own cache
    } else {
        // The embedded engine takes its page cache from the configuration
        // (it ignores isc_dpb_num_buffers), by default 2 048 pages. Every
        // page read stays there, so an opening that reads the register's
        // keys (every BASIS page, 12 MB at 100 000 periods) would grow by
        // the register's size. A period's rows of all the tables take some
        // hundred pages, and the system keeps the file's pages besides.
        const std::string config = "Providers=Engine12\nDefaultDbCachePages=" + std::to_string(kEmbeddedCachePages);
        dpb->insertString(st, isc_dpb_config, config.c_str());
    }
}

// Blanks are trimmed for the test only: a name of nothing but spaces is refused, while any other
// name goes to the client exactly as given.
std::string databaseName(const ConnectParams &p)
{
    if (p.database.trimmed().isEmpty())
        throw Error("Не указан файл базы данных", Failure::MissingFile);
    return p.database.toUtf8().toStdString();   // see isc_dpb_utf8_filename
}

const char *kLost = "Соединение с базой данных потеряно";

// The codes that mean the connection itself is gone. classify() reads them as Lost on an open
// connection and as ServerUnreachable before there is one.
bool lostCode(intptr_t code)
{
    switch (code) {
    case isc_att_shutdown:
    case isc_shutdown:
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
        return true;
    }
    return false;
}

// Ends an interface object quietly. On a lost connection the handle is
// abandoned instead: no request may go to a dead server.
template <typename T, typename F>
void quietly(T *&obj, F end, const std::shared_ptr<Link> &link)
{
    // A null handle is a no-op, so destructors may run after a commit, a detach or a move has
    // already taken the handle away.
    if (!obj)
        return;
    if (link && link->lost) {
        obj = nullptr;
        return;
    }
    Firebird::IStatus *s = master()->getStatus();
    // This wrapper records errors instead of throwing them, unlike the one status() returns, which
    // is what lets destructors come through here.
    Firebird::CheckStatusWrapper w(s);
    end(obj, &w);
    // A successful detach, commit, rollback, free or close releases the interface itself; after a
    // failed one the reference is still ours and has to be given back. Releasing in both cases
    // would free the object twice.
    if (w.getState() & IStatus::STATE_ERRORS)
        obj->release();
    s->dispose();
    obj = nullptr;
}

} // namespace

// Each thread gets a status of its own, made on its first call and disposed of when the thread
// ends, so calls on different threads do not overwrite each other's errors. Any client call given
// this wrapper throws FbException on failure, which is why the callers test no return codes for
// errors.
Firebird::ThrowStatusWrapper *status()
{
    struct Holder {
        IStatus *s = master()->getStatus();
        Firebird::ThrowStatusWrapper w{s};
        ~Holder() { s->dispose(); }
    };
    thread_local Holder h;
    return &h.w;
}

namespace {

// What a failed file operation of the engine was, in Russian.
const char *operationText(const char *op)
{
    static const struct {
        const char *engine, *russian;
    } ops[] = {{"open", "открыть"},   {"read", "прочитать"}, {"write", "записать"},
               {"lock", "заблокировать"}, {"close", "закрыть"}, {"create", "создать"},
               {"flush", "записать на диск"}, {"fsync", "записать на диск"}};
    for (const auto &o : ops)
        if (std::strcmp(op, o.engine) == 0)
            return o.russian;
    return "обработать";
}

// "no permission for SELECT access to TABLE BASIS" in Russian; empty when
// the engine's words are not known.
std::string permissionText(const char *privilege, const char *type, const char *object)
{
    static const struct {
        const char *engine, *russian;
    } privileges[] = {{"SELECT", "чтение"},       {"INSERT", "добавление строк"}, {"UPDATE", "изменение"},
                      {"DELETE", "удаление строк"}, {"EXECUTE", "выполнение"},    {"USAGE", "использование"},
                      {"REFERENCES", "ссылки"},   {"CREATE", "создание"},         {"ALTER", "изменение структуры"},
                      {"DROP", "удаление"}},
      types[] = {{"TABLE", "таблицы"},  {"VIEW", "представления"},   {"PROCEDURE", "процедуры"},
                 {"GENERATOR", "генератора"}, {"SEQUENCE", "генератора"}, {"DATABASE", "базы данных"},
                 {"ROLE", "роли"},       {"COLUMN", "столбца"},        {"FUNCTION", "функции"}};
    auto find = [](const auto &list, const char *word) -> const char * {
        for (const auto &w : list)
            if (word && std::strcmp(word, w.engine) == 0)
                return w.russian;
        return nullptr;
    };
    const char *what = find(privileges, privilege);
    if (!what)
        return {};
    // SELECT, TABLE, BASIS gives "Недостаточно прав: пользователю не разрешено чтение (SELECT)
    // таблицы BASIS", then the advice below. An unknown privilege gives up the whole sentence, but
    // an unknown kind of object is just shown in the engine's own word.
    std::string out = std::string("Недостаточно прав: пользователю не разрешено ") + what + " (" + privilege + ")";
    if (const char *of = find(types, type))
        out += std::string(" ") + of;
    else if (type && *type)
        out += std::string(" ") + type;
    if (object && *object)
        out += std::string(" ") + cp1251::decodeMessage(object).toStdString();
    // The right to create a database is given on the server, not by the owner of a database, so
    // DATABASE gets advice of its own.
    if (type && std::strcmp(type, "DATABASE") == 0)
        return out + ". Право создавать базы данных на сервере дает его администратор.";
    return out + ". Права на базу данных дает ее владелец (Файл › База данных КЕСТИ › Пользователи…).";
}

// A Russian sentence for a failure whose kind alone does not say it: a
// file the engine could not use for a reason of the system (no right to
// it, a full disk), and a server that could not check the login, as a
// server does while it restarts. Empty for anything else.
std::string explain(const intptr_t *const v0)
{
    const intptr_t *v = v0;
    const char *op = nullptr, *file = nullptr;
    int code = 0;
    bool loginError = false;
    // The status vector is a run of pairs, a type and its value, closed by isc_arg_end, hence the
    // steps of two. Refusals of rights are looked for first, over the whole vector, and win over
    // the file and login errors sought below.
    for (const intptr_t *p = v0; p && *p != isc_arg_end; p += 2) {
        if (p[0] == isc_arg_gds && p[1] == isc_adm_task_denied)
            return "Недостаточно прав: это делает только владелец базы данных или администратор сервера.";
        if (p[0] != isc_arg_gds || p[1] != isc_no_priv)
            continue;
        // Its three words follow: the privilege, the kind of object, its name.
        const char *words[3] = {nullptr, nullptr, nullptr};
        const intptr_t *w = p + 2;
        // Stops at the first entry that is not a string, so a refusal with fewer words leaves the
        // rest null, which permissionText() accepts.
        for (int k = 0; k < 3 && *w == isc_arg_string; ++k, w += 2)
            words[k] = reinterpret_cast<const char *>(w[1]);
        const std::string text = permissionText(words[0], words[1], words[2]);
        if (!text.empty())
            return text;
        break;
    }
    for (; v && *v != isc_arg_end; v += 2) {
        const intptr_t type = v[0], value = v[1];
        if (type == isc_arg_gds && value == isc_io_error) {
            // op is a small state: null until an I/O error is seen, empty while its operation name
            // is awaited, then the name. The next string after that is the file. So isc_io_error,
            // "open", "/data/x.fdb" and a system code of EACCES become "Не удалось открыть файл
            // «/data/x.fdb»: " and the system's reason.
            op = "";
        } else if (type == isc_arg_gds && value == isc_login_error) {
            loginError = true;
        } else if (type == isc_arg_string && op && !*op) {
            op = reinterpret_cast<const char *>(value);
        } else if (type == isc_arg_string && op && *op && !file) {
            file = reinterpret_cast<const char *>(value);
        } else if (type == isc_arg_unix && !code) {
            code = int(value);
        }
    }
    if (loginError)
        return "Сервер базы данных не смог проверить имя пользователя и пароль: возможно, он запускается или "
               "перезапускается. Повторите попытку позже.";
    // A kind of its own says it already (a missing file, one held by
    // another program).
    if (!op || !*op || !code || classify(v0, false) != Failure::Other)
        return {};
    std::string sentence = std::string("Не удалось ") + operationText(op) + " файл";
    if (file && *file)
        sentence += std::string(" «") + cp1251::decodeMessage(file).toStdString() + "»";
    return sentence + ": " + shared::reasonOf(code) + ".";
}

} // namespace

// The text of a failure: the Russian sentence of explain() when there is one, then the client's
// own formatted message on the next line. The engine's text is kept in either case, since it holds
// details the sentence leaves out.
std::string message(const FbException &e)
{
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, e.getStatus());
    const std::string text = cp1251::decodeMessage(buf).toStdString();
    const std::string sentence = explain(e.getStatus()->getErrors());
    return sentence.empty() ? text : sentence + "\n" + text;
}

// Walks the same pairs as explain() and names the kind. `attached` tells whether the connection
// already existed, because one code can mean different things: a timed out lock is a row conflict
// in a session but a database in use during an attach. Most codes settle the kind at once;
// conflicts are only noted, so that a more decisive code later in the vector can still win.
Failure classify(const intptr_t *v, bool attached)
{
    Failure kind = Failure::Other;
    const char *ioOperation = nullptr;   // "open", "read", "lock" of an I/O error
    for (; v && *v != isc_arg_end; v += 2) {
        const intptr_t type = v[0], value = v[1];
        if (type == isc_arg_gds) {
            switch (value) {
            case isc_login: return Failure::Authentication;
            case isc_bad_db_format: return Failure::NotADatabase;
            case isc_already_opened: return Failure::InUse;
            case isc_no_priv:
            case isc_adm_task_denied: return Failure::Permission;
            case isc_read_only_database:
            case isc_read_only_trans:
            case isc_read_only: return Failure::ReadOnly;
            case isc_lock_conflict:
            case isc_update_conflict:
            case isc_deadlock: kind = Failure::Conflict; break;
            // A wait that ran out: for a row, another connection's
            // change; at the attach, the database held by another program.
            case isc_lock_timeout: kind = attached ? Failure::Conflict : Failure::InUse; break;
            case isc_obj_in_use:
                if (!attached)
                    return Failure::InUse;
                break;
            // A server that cannot check a login yet (starting, restarting).
            case isc_login_error:
            case isc_unavailable: return attached ? Failure::Lost : Failure::ServerUnreachable;
            case isc_io_error: ioOperation = ""; break;
            default:
                if (lostCode(value))
                    return attached ? Failure::Lost : Failure::ServerUnreachable;
            }
        } else if (type == isc_arg_string && ioOperation && !*ioOperation) {
            // Only the first string after the I/O error is the operation; the file name that
            // follows finds ioOperation already filled and is passed over.
            ioOperation = reinterpret_cast<const char *>(value);
        } else if (type == isc_arg_unix && ioOperation) {
            // The system's code decides before the operation does. A failed "open" with ENOENT is
            // a missing file, and a "read" with EISDIR is a folder; the fallback after the loop is
            // for codes not listed here.
            if (value == ENOENT || value == ENOTDIR)
                return Failure::MissingFile;
            if (value == EISDIR)
                return Failure::NotADatabase;
            if (value == EROFS)
                return Failure::ReadOnly;
            if (value == EBUSY || value == ETXTBSY || value == EAGAIN || value == EWOULDBLOCK)
                return Failure::InUse;
        }
    }
    if (kind == Failure::Other && ioOperation && *ioOperation) {
        if (std::strcmp(ioOperation, "lock") == 0)
            return Failure::InUse;
        if (std::strcmp(ioOperation, "read") == 0)
            return Failure::NotADatabase;   // shorter than a database, or not a file
    }
    return kind;
}

Failure failureOf(const FbException &e, bool attached)
{
    return classify(e.getStatus()->getErrors(), attached);
}

// For failures outside a session, such as an attach: with no Link to mark, a broken connection is
// reported as a server that cannot be reached.
void raise(const FbException &e)
{
    throw Error(message(e), failureOf(e, false));
}

void raise(const FbException &e, const std::shared_ptr<Link> &link)
{
    const Failure kind = failureOf(e, link != nullptr);
    if (link && kind == Failure::Lost) {
        // The Link is shared, so marking it here stops the other objects of this connection as
        // well: their checkLink() throws at once and quietly() sends nothing for them.
        link->lost = true;
        throw ConnectionLost(message(e));
    }
    throw Error(message(e), kind);
}

// Called before a request goes out, so that a connection known to be dead fails at once instead of
// waiting on the network. A null link passes.
void checkLink(const std::shared_ptr<Link> &link)
{
    if (link && link->lost)
        throw ConnectionLost(kLost);
}

// Only the leading code of the vector, 0 when there is none; classify() looks at the codes behind
// it too.
intptr_t errorCode(const FbException &e)
{
    const intptr_t *v = e.getStatus()->getErrors();
    return (v && v[0] == isc_arg_gds) ? v[1] : 0;
}

// Tells "host:path" from a local path by what stands before the first colon. "server:/data/x.fdb"
// and "host/3050:/data/x.fdb" are remote; "/data/a:b.fdb" is local because of its leading slash,
// and so is a name without a colon. One letter before the colon is read as a drive, so a host with
// a one-letter name is taken for a local path.
bool isRemote(const QString &database)
{
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    if (colon == 1 && database.at(0).isLetter())
        return false;   // C:\Data\x.gdb
    // host, host/port or an address; a path never starts like one.
    const QString host = database.left(colon);
    static const QString pathStarts = QStringLiteral("/.\\~");
    return !host.isEmpty() && !pathStarts.contains(host.at(0)) && !host.contains(QLatin1Char('\\'));
}

// Makes a quoted SQL identifier, doubling each quote inside it: a"b becomes "a""b". Without the
// doubling the name would end at its own quote.
std::string quoteName(std::string_view name)
{
    std::string q = "\"";
    for (char c : name) {
        q += c;
        if (c == '"')
            q += '"';
    }
    q += '"';
    return q;
}

// --- Attachment -------------------------------------------------------------

Attachment &Attachment::operator=(Attachment &&other) noexcept
{
    if (this != &other) {
        // The old connection is detached with its own link, before link_ is replaced; the other
        // order would judge it by the state of the incoming one.
        quietly(att_, [](Firebird::IAttachment *a, Firebird::CheckStatusWrapper *w) { a->detach(w); }, link_);
        att_ = other.att_;
        link_ = std::move(other.link_);
        // Both objects would otherwise detach the same handle.
        other.att_ = nullptr;
    }
    return *this;
}

Attachment::~Attachment()
{
    quietly(att_, [](Firebird::IAttachment *a, Firebird::CheckStatusWrapper *w) { a->detach(w); }, link_);
}

namespace {
// Attaches to or creates the database of `params` through the dispatcher,
// which picks the embedded engine or the remote provider by the name.
Firebird::IAttachment *openDatabase(const ConnectParams &params, bool create)
{
    const std::string name = databaseName(params);
    const bool remote = isRemote(params.database);
    // The client follows links by itself, and links that lead round in a
    // circle without end: it crashed on them.
    struct stat st {};
    if (!remote && ::stat(QFile::encodeName(params.database).constData(), &st) != 0 && errno == ELOOP)
        throw Error("Файл базы данных " + params.database.toStdString() + ": " + shared::reasonOf(ELOOP),
                    Failure::MissingFile);
    try {
        Builder dpb(IXpbBuilder::DPB);
        fillDpb(dpb, params, remote);
        if (create) {
            dpb->insertInt(status(), isc_dpb_page_size, 8192);
            dpb->insertString(status(), isc_dpb_set_db_charset, "WIN1251");
        }
        // Noted before the attempt, so that an attach which fails still counts as use of the
        // embedded engine when the process ends.
        if (!remote)
            engine::noteLocalUse();
        // Under Super the engine itself keeps other processes out. In the other modes this
        // function does it in two steps: it asks before the attach whether another process has the
        // file, then takes the file after it. A file about to be created skips the first step.
        const bool alone = !remote && !engine::opensExclusively();
        if (alone && !create && !engine::nobodyElseHolds(name))
            throw Error(failureReason(Failure::InUse), Failure::InUse);
        Firebird::IProvider *prov = master()->getDispatcher();
        Firebird::IAttachment *a = nullptr;
        try {
            a = create ? prov->createDatabase(status(), name.c_str(), dpb.length(), dpb.buffer())
                       : prov->attachDatabase(status(), name.c_str(), dpb.length(), dpb.buffer());
        } catch (...) {
            // The dispatcher is a counted reference and has to be released whether the attach
            // succeeds or throws.
            prov->release();
            throw;
        }
        prov->release();
        // The second check catches a process that opened the file after the first one. The
        // attachment just made is then given up, and the caller sees the same InUse error as
        // before the attach.
        if (alone && !engine::holdAlone(a, name)) {
            quietly(a, [](Firebird::IAttachment *att, Firebird::CheckStatusWrapper *w) { att->detach(w); }, nullptr);
            throw Error(failureReason(Failure::InUse), Failure::InUse);
        }
        // Ownership passes to the Attachment built from this pointer. The Errors thrown above go
        // past the catch below unchanged, as it takes only the client's exceptions.
        return a;
    } catch (const FbException &e) {
        raise(e);
    }
}
} // namespace

Attachment Attachment::attach(const ConnectParams &params)
{
    return Attachment(openDatabase(params, false));
}

// Refuses to create over an existing local file. A remote path cannot be looked at from here, so
// there the answer is the server's.
Attachment Attachment::create(const ConnectParams &params)
{
    if (!isRemote(params.database) && QFileInfo::exists(params.database))
        throw Error("файл уже существует");
    return Attachment(openDatabase(params, true));
}

// Unlike the destructor, tells the caller when the detach fails. The handle is gone afterwards in
// either case, so a second call does nothing.
void Attachment::detach()
{
    if (!att_)
        return;
    if (lost()) {
        att_ = nullptr;
        return;
    }
    try {
        att_->detach(status());
        att_ = nullptr;
    } catch (const FbException &e) {
        att_ = nullptr;   // abandoned: the connection may be gone
        raise(e);
    }
}

// Deletes the database. If that fails the handle is kept, so the attachment stays usable and the
// destructor still detaches it.
void Attachment::drop()
{
    if (!att_)
        return;
    checkLink(link_);
    try {
        att_->dropDatabase(status());
        att_ = nullptr;
    } catch (const FbException &e) {
        raise(e, link_);
    }
}

// Runs the statements in one transaction, all or nothing: a failure throws before the commit, and
// the destructor of `tra` rolls back what was done.
void Attachment::executeScript(const std::vector<std::string> &statements)
{
    Transaction tra;
    tra.start(*this, TransactionKind::Default);
    try {
        for (const std::string &sql : statements)
            att_->execute(status(), tra.get(), 0, sql.c_str(), 3, nullptr, nullptr, nullptr, nullptr);
    } catch (const FbException &e) {
        raise(e, link_);
    }
    tra.commit();
}

// --- Transaction ------------------------------------------------------------

Transaction::~Transaction()
{
    quietly(tra_, [](Firebird::ITransaction *t, Firebird::CheckStatusWrapper *w) { t->rollback(w); }, link_);
}

// The object can be started again after a commit or a rollback, but not while a transaction is
// active.
void Transaction::start(Attachment &att, TransactionKind kind)
{
    if (tra_)
        throw Error("transaction already active");
    link_ = att.link();
    checkLink(link_);
    try {
        // Without a parameter block the engine uses its defaults: a snapshot that can write and
        // that waits for locks.
        if (kind == TransactionKind::Default) {
            tra_ = att.get()->startTransaction(status(), 0, nullptr);
            return;
        }
        Builder tpb(IXpbBuilder::TPB);
        if (kind == TransactionKind::ReadOnly) {
            // Each statement sees what is committed by the time it runs, and with rec_version an
            // uncommitted change by others does not block the read: the last committed version is
            // returned.
            tpb->insertTag(status(), isc_tpb_read_committed);
            tpb->insertTag(status(), isc_tpb_rec_version);
            tpb->insertTag(status(), isc_tpb_read);
            tra_ = att.get()->startTransaction(status(), tpb.length(), tpb.buffer());
            return;
        }
        // A stable snapshot for writing. With nowait, a row held by another connection fails at
        // once instead of waiting, and classify() reports it as Conflict.
        tpb->insertTag(status(), isc_tpb_concurrency);
        tpb->insertTag(status(), isc_tpb_nowait);
        tpb->insertTag(status(), isc_tpb_write);
        tra_ = att.get()->startTransaction(status(), tpb.length(), tpb.buffer());
    } catch (const FbException &e) {
        raise(e, link_);
    }
}

void Transaction::commit()
{
    if (!tra_)
        return;
    checkLink(link_);
    try {
        tra_->commit(status());
        tra_ = nullptr;
    } catch (const FbException &e) {
        raise(e, link_);   // still active: the caller may roll back
    }
}

// After this the handle is gone even when the request fails, unlike commit(), which keeps it. On a
// lost connection it returns without an error, as there is nobody left to ask.
void Transaction::rollback()
{
    if (!tra_)
        return;
    if (link_ && link_->lost) {
        tra_ = nullptr;
        return;
    }
    try {
        tra_->rollback(status());
        tra_ = nullptr;
    } catch (const FbException &e) {
        tra_ = nullptr;   // abandoned
        raise(e, link_);
    }
}

// Asks the engine for this transaction's number and the oldest active one, and unpacks the reply
// by hand.
Transaction::Numbers Transaction::numbers() const
{
    if (!tra_)
        throw Error("transaction not active");
    checkLink(link_);
    const unsigned char items[] = {isc_info_tra_id, isc_info_tra_oldest_active, isc_info_end};
    unsigned char buf[64] = {};
    try {
        tra_->getInfo(status(), sizeof items, items, sizeof buf, buf);
    } catch (const FbException &e) {
        raise(e, link_);
    }
    Numbers n;
    // Each item: its tag, a 2-byte length, then a little-endian number.
    for (size_t i = 0; i + 3 <= sizeof buf && buf[i] != isc_info_end;) {
        const unsigned char tag = buf[i];
        const size_t len = size_t(buf[i + 1]) | size_t(buf[i + 2]) << 8;
        // An item that runs past the buffer, or is too wide for 64 bits, ends the reading. If the
        // transaction's own number was not read by then, the check after the loop throws.
        if (i + 3 + len > sizeof buf || len > 8)
            break;
        uint64_t v = 0;
        // The lowest byte comes first: a length of 4 and the bytes 39 30 00 00 (hex) give 0x3039,
        // that is 12345, and the next item starts 3 + 4 = 7 bytes on.
        for (size_t k = 0; k < len; ++k)
            v |= uint64_t(buf[i + 3 + k]) << (8 * k);
        if (tag == isc_info_tra_id)
            n.id = v;
        else if (tag == isc_info_tra_oldest_active)
            n.oldestActive = v;
        i += 3 + len;
    }
    if (n.id == 0)
        throw Error("transaction number not reported");
    return n;
}

// Lets the transaction go with neither commit nor rollback, whatever the link says; the destructor
// then finds nothing to end.
void Transaction::forget()
{
    tra_ = nullptr;   // abandoned, never a request on a connection that may be gone
}

// --- Message ----------------------------------------------------------------

Message::~Message()
{
    reset();
}

void Message::reset()
{
    if (meta_)
        meta_->release();
    meta_ = nullptr;
    fields_.clear();
    buffer_.clear();
}

// Takes over the caller's reference to `meta`, released by reset(). It is stored before anything
// is read from it, so that a failure below does not leak it.
void Message::setup(Firebird::IMessageMetadata *meta)
{
    reset();
    meta_ = meta;
    try {
        const unsigned n = meta->getCount(status());
        fields_.resize(n);
        for (unsigned i = 0; i < n; ++i) {
            Field &f = fields_[i];
            // The lowest bit of the type only says that the column may be null. Cleared, 497
            // becomes 496 (SQL_LONG), and the switches below need one case a type.
            f.type = meta->getType(status(), i) & ~1u;
            f.length = meta->getLength(status(), i);
            f.scale = meta->getScale(status(), i);
            f.offset = meta->getOffset(status(), i);
            f.nullOffset = meta->getNullOffset(status(), i);
        }
        // Zero null flags mean "not null", so a parameter nobody sets is sent as zero bytes. Call
        // clearAll() first where unset parameters should be NULL.
        buffer_.assign(meta->getMessageLength(status()), 0);
    } catch (const FbException &e) {
        raise(e);
    }
}

namespace {
// Copies instead of casting the pointer, because a plain byte buffer promises neither the
// alignment nor the type a direct read would need.
template <typename T>
T load(const unsigned char *p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <typename T>
void store(unsigned char *p, T v)
{
    std::memcpy(p, &v, sizeof v);
}
// A NUMERIC column arrives as a whole number with a negative scale: 12345 with scale -2 is 123.45.
double scaled(int64_t v, int scale)
{
    double d = double(v);
    for (int s = scale; s < 0; ++s)
        d /= 10;
    return d;
}
constexpr int kJulianOfIscZero = 2400001;   // ISC_DATE 0 is 17 November 1858
} // namespace

// NULL reads as 0 here and in asInt() and asJulianDay(); a caller that must tell them apart asks
// isNull() first.
double Message::asDouble(int i) const
{
    if (isNull(i))
        return 0;
    const Field &f = fields_[size_t(i)];
    const unsigned char *p = at(i);
    switch (f.type) {
    case SQL_DOUBLE: return load<double>(p);
    case SQL_FLOAT: return load<float>(p);
    case SQL_LONG: return scaled(load<int32_t>(p), f.scale);
    case SQL_SHORT: return scaled(load<int16_t>(p), f.scale);
    case SQL_INT64: return scaled(load<int64_t>(p), f.scale);
    }
    throw Error("column " + std::to_string(i) + " is not a number");
}

int64_t Message::asInt(int i) const
{
    if (isNull(i))
        return 0;
    const Field &f = fields_[size_t(i)];
    const unsigned char *p = at(i);
    // Whole numbers skip the way through double, which holds only 53 bits exactly and would alter
    // large 64-bit values. Other columns take that way and lose their fraction: 123.45 gives 123.
    if (f.scale == 0) {
        switch (f.type) {
        case SQL_LONG: return load<int32_t>(p);
        case SQL_SHORT: return load<int16_t>(p);
        case SQL_INT64: return load<int64_t>(p);
        }
    }
    return int64_t(asDouble(i));
}

int Message::asJulianDay(int i) const
{
    if (isNull(i))
        return 0;
    if (fields_[size_t(i)].type != SQL_TYPE_DATE)
        throw Error("column " + std::to_string(i) + " is not a date");
    // A stored 60000 gives 2460001, which is 25 February 2023.
    return load<int32_t>(at(i)) + kJulianOfIscZero;
}

QDateTime Message::asDateTime(int i) const
{
    if (isNull(i))
        return {};
    if (fields_[size_t(i)].type != SQL_TIMESTAMP)
        throw Error("column " + std::to_string(i) + " is not a timestamp");
    const QDate day = QDate::fromJulianDay(load<int32_t>(at(i)) + kJulianOfIscZero);
    // A timestamp is two 4-byte halves, the day and then the time. 432000000 units make 43200000
    // ms, that is 12:00; anything finer than a millisecond is dropped.
    const uint32_t tenths = load<uint32_t>(at(i) + 4);   // ten-thousandths of a second
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(int(tenths / 10)));
}

std::string Message::fieldName(int i) const
{
    try {
        const char *name = meta_->getField(status(), unsigned(i));
        return name ? std::string(name) : std::string();
    } catch (const FbException &e) {
        raise(e);
    }
}

// The view points into the message buffer, so the next fetch() or reset() changes or ends it: copy
// what must last. A VARCHAR starts with its 2-byte length, while a CHAR comes at its full width
// with its trailing blanks.
std::string_view Message::asBytes(int i) const
{
    if (isNull(i))
        return {};
    const Field &f = fields_[size_t(i)];
    const unsigned char *p = at(i);
    if (f.type == SQL_VARYING)
        return {reinterpret_cast<const char *>(p + 2), load<uint16_t>(p)};
    if (f.type == SQL_TEXT)
        return {reinterpret_cast<const char *>(p), f.length};
    throw Error("column " + std::to_string(i) + " is not text");
}

// Does not look at the null flag, so the caller tests isNull() first, as Statement::blob() does.
ISC_QUAD Message::asBlobId(int i) const
{
    const Field &f = fields_[size_t(i)];
    if (f.type != SQL_BLOB)
        throw Error("column " + std::to_string(i) + " is not a blob");
    ISC_QUAD id;
    std::memcpy(&id, at(i), sizeof id);
    return id;
}

void Message::setNull(int i)
{
    *nullFlag(i) = -1;
}

void Message::clearAll()
{
    for (int i = 0; i < count(); ++i)
        setNull(i);
}

void Message::setDouble(int i, double v)
{
    const Field &f = fields_[size_t(i)];
    unsigned char *p = at(i);
    switch (f.type) {
    case SQL_DOUBLE: store<double>(p, v); break;
    case SQL_FLOAT: store<float>(p, float(v)); break;
    case SQL_LONG:
    case SQL_SHORT:
    case SQL_INT64:
        // Refused because the plain conversion would store the wrong amount: 12.50 in a column of
        // scale -2 would go in as 12, which means 0.12.
        if (f.scale != 0)
            throw Error("scaled parameter " + std::to_string(i));
        // The fraction is cut off, so 2.9 is stored as 2. setInt() clears the null flag itself,
        // hence the early return.
        setInt(i, int64_t(v));
        return;
    default: throw Error("parameter " + std::to_string(i) + " is not a number");
    }
    *nullFlag(i) = 0;
}

// The value is stored as it is, without regard to the scale: a column of scale -2 needs 1250 for
// 12.50.
void Message::setInt(int i, int64_t v)
{
    const Field &f = fields_[size_t(i)];
    unsigned char *p = at(i);
    switch (f.type) {
    case SQL_LONG: store<int32_t>(p, int32_t(v)); break;
    case SQL_SHORT: store<int16_t>(p, int16_t(v)); break;
    case SQL_INT64: store<int64_t>(p, v); break;
    case SQL_DOUBLE: store<double>(p, double(v)); break;
    default: throw Error("parameter " + std::to_string(i) + " is not an integer");
    }
    *nullFlag(i) = 0;
}

void Message::setJulianDay(int i, int jd)
{
    if (fields_[size_t(i)].type != SQL_TYPE_DATE)
        throw Error("parameter " + std::to_string(i) + " is not a date");
    store<int32_t>(at(i), jd - kJulianOfIscZero);
    *nullFlag(i) = 0;
}

void Message::setBytes(int i, std::string_view bytes)
{
    const Field &f = fields_[size_t(i)];
    unsigned char *p = at(i);
    // Text longer than the field is cut to its length without an error.
    const size_t n = std::min<size_t>(bytes.size(), f.length);
    if (f.type == SQL_VARYING) {
        store<uint16_t>(p, uint16_t(n));
        std::memcpy(p + 2, bytes.data(), n);
    } else if (f.type == SQL_TEXT) {
        std::memcpy(p, bytes.data(), n);
        // A CHAR has no length of its own, so the rest is filled with blanks: "ABC" in a field of
        // 10 gets 7 of them. This also wipes what an earlier, longer value left there.
        std::memset(p + n, ' ', f.length - n);
    } else {
        throw Error("parameter " + std::to_string(i) + " is not text");
    }
    *nullFlag(i) = 0;
}

// --- Statement --------------------------------------------------------------

Statement::~Statement()
{
    free();
}

// The cursor goes before the statement it reads from. link_ and sql_ are left alone: prepare()
// still needs the link after calling this on a failure.
void Statement::free()
{
    close();
    quietly(stmt_, [](Firebird::IStatement *s, Firebird::CheckStatusWrapper *w) { s->free(w); }, link_);
    att_ = nullptr;
    in_.reset();
    out_.reset();
}

void Statement::prepare(Attachment &att, Transaction &tra, const std::string &sql)
{
    free();
    sql_ = sql;
    link_ = att.link();
    att_ = att.get();
    checkLink(link_);
    try {
        // Prefetching brings the column and parameter descriptions along with the prepare, which
        // spares a remote connection further requests for the two calls below.
        stmt_ = att.get()->prepare(status(), tra.get(), 0, sql.c_str(), 3,
                                   Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        in_.setup(stmt_->getInputMetadata(status()));
        out_.setup(stmt_->getOutputMetadata(status()));
    } catch (const FbException &e) {
        free();
        if (lostCode(errorCode(e)))
            raise(e, link_);
        // The statement's text is added, so that an SQL error shows which SQL caused it; for a
        // lost connection it would say nothing.
        throw Error(message(e) + "\n" + sql, failureOf(e, true));
    }
}

void Statement::execute(Transaction &tra)
{
    if (!stmt_)
        throw Error("statement not prepared");
    checkLink(link_);
    try {
        // The output buffer is passed only when the statement returns columns, as INSERT ...
        // RETURNING does; its single row is then in out_ with no fetch. Statements yielding many
        // rows go through open().
        stmt_->execute(status(), tra.get(), in_.metadata(), in_.data(),
                       out_.count() ? out_.metadata() : nullptr, out_.count() ? out_.data() : nullptr);
    } catch (const FbException &e) {
        raise(e, link_);
    }
}

void Statement::open(Transaction &tra)
{
    // A cursor left from the previous run is closed first, so one prepared statement can be opened
    // again with new parameters.
    close();
    if (!stmt_)
        throw Error("statement not prepared");
    checkLink(link_);
    try {
        cursor_ = stmt_->openCursor(status(), tra.get(), in_.metadata(), in_.data(), out_.metadata(), 0);
    } catch (const FbException &e) {
        raise(e, link_);
    }
}

// Needs a cursor from open(). True puts the next row into out_, over the previous one; false means
// the rows have run out, while a failure throws.
bool Statement::fetch()
{
    checkLink(link_);
    try {
        return cursor_->fetchNext(status(), out_.data()) == IStatus::RESULT_OK;
    } catch (const FbException &e) {
        close();
        raise(e, link_);
    }
}

// Reads column `i` of the current row in full, so call it before the next fetch() replaces the
// blob's id. NULL and an empty blob both come back as an empty string.
std::string Statement::blob(Transaction &tra, int i)
{
    if (out_.isNull(i))
        return {};
    ISC_QUAD id = out_.asBlobId(i);
    checkLink(link_);
    std::string bytes;
    Firebird::IBlob *b = nullptr;
    try {
        b = att_->openBlob(status(), tra.get(), &id, 0, nullptr);
        char chunk[32768];
        for (;;) {
            unsigned got = 0;
            // A segment larger than the chunk arrives in parts: 70000 bytes come as 32768, 32768
            // and 4464. Only RESULT_NO_DATA ends the loop, so a partial read simply goes round
            // again.
            const int rc = b->getSegment(status(), sizeof chunk, chunk, &got);
            if (rc == IStatus::RESULT_NO_DATA)
                break;
            bytes.append(chunk, got);   // a whole segment or a part of a longer one
        }
        b->close(status());
        b = nullptr;
    } catch (const FbException &e) {
        // A blob left open by the failure is cancelled here; if openBlob() itself failed, `b` is
        // still null and nothing happens.
        quietly(b, [](Firebird::IBlob *x, Firebird::CheckStatusWrapper *w) { x->cancel(w); }, link_);
        raise(e, link_);
    }
    return bytes;
}

// Harmless without an open cursor, which lets open() and free() call it unconditionally.
void Statement::close()
{
    quietly(cursor_, [](Firebird::IResultSet *r, Firebird::CheckStatusWrapper *w) { r->close(w); }, link_);
}

} // namespace kesti::fb
