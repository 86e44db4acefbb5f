/*
 * Opens or creates a database for a command, with a bound on how long the connection may wait.
 * Each path builds a TDB, puts a ConnectionController on it, sets the limit and only then
 * attaches; the outcome comes back as a value and is turned into an exception here. An OpenPeriod
 * owns both objects until it is destroyed, and its close() disconnects and rethrows an error met
 * on the way.
 */
#include "cli/open.h"

#include "data/connectioncontroller.h"
#include "data/engine.h"
#include "data/fb.h"
#include "entry/calculated_lines.h"

#include <QString>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace kesti::cli {

namespace {

constexpr int kDefaultLimit = 30;

// A connection that gives up once the limit has passed. Made before the
// first attach of the command: the database client's own handlers would
// keep it running on SIGTERM and SIGINT (even while it waits for a
// server); startClient keeps them off, and the signals end it at once. A
// command without a database (analyses) never loads the client.
void limitWait(ConnectionController &c)
{
    engine::startClient();
    const int limit = attachLimitSeconds();
    // With a limit of 0 no callback is set, so nothing here ends the wait.
    if (limit > 0)
        c.setSlowAttach(std::chrono::seconds(limit), [] { return true; });
}

// What the caller is told: the failure as the connection met it, or that
// the database never answered.
[[noreturn]] void raise(const ConnectionOutcome &o, const ConnectParams &params)
{
    if (o.error)
        std::rethrow_exception(o.error);
    raiseNoAnswer(params);
}

// The same, naming the database.
[[noreturn]] void raiseOpening(const ConnectionOutcome &o, const ConnectParams &params, const std::string &database)
{
    try {
        raise(o, params);
    } catch (const Error &e) {
        // An Error passes on whole, kind included; the other exceptions below pass on only their
        // text.
        throw OpenFailure(e, database);
    } catch (const std::exception &e) {
        throw OpenFailure(Error(e.what()), database);
    }
}

} // namespace

void raiseNoAnswer(const ConnectParams &params)
{
    const std::string limit = std::to_string(attachLimitSeconds());
    const std::string how = " с; сколько ждать, задает переменная окружения KESTI_ATTACH_TIMEOUT (в секундах)";
    // Only a remote database gets the ServerUnreachable kind; a local one has no server to blame,
    // so its Error is given no kind here.
    if (fb::isRemote(params.database))
        throw Error("Нет ответа за " + limit + how, Failure::ServerUnreachable);
    throw Error("База данных не отвечает: нет ответа за " + limit + how);
}

bool parseMasId(const std::string &text, int &masId)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), masId);
    // The end check refuses trailing text: "12x" stops at the x and fails, though masId already
    // holds 12 by then. A sign is accepted only as a minus, and a number too large for int fails
    // through ec.
    if (ec == std::errc() && end == text.data() + text.size() && !text.empty())
        return true;
    std::fprintf(stderr, "kesti-cli: MAS_ID должен быть целым числом: %s\n", text.c_str());
    return false;
}

ConnectParams connectParams(const std::string &database)
{
    return {QString::fromLocal8Bit(database.c_str()), QString(), QString()};
}

int attachLimitSeconds()
{
    const char *text = std::getenv("KESTI_ATTACH_TIMEOUT");
    if (!text || !*text)
        return kDefaultLimit;
    int seconds = 0;
    const char *end = text + std::char_traits<char>::length(text);
    const auto [at, ec] = std::from_chars(text, end, seconds);
    // Anything but a whole number from 0 up falls back to the default: "15" gives 15 and "0" gives
    // 0, while "10s" and "-5" give 30.
    return ec == std::errc() && at == end && seconds >= 0 ? seconds : kDefaultLimit;
}

void createDatabaseWithin(const std::string &path)
{
    TDB db;
    ConnectionController c(db);
    limitWait(c);
    const ConnectParams params = connectParams(path);
    const ConnectionOutcome o = c.create(params);
    // Uses raise(), not raiseOpening(), so a failed creation is not reported as an OpenFailure.
    if (!o.ok)
        raise(o, params);
}

// The literal must stay a bool: it selects the private constructor, where an int would select the
// one that takes a MAS_ID.
OpenPeriod::OpenPeriod(const std::string &database) : OpenPeriod(database, true) {}

OpenPeriod::OpenPeriod(const std::string &database, Bare) : OpenPeriod(database, false) {}

OpenPeriod::OpenPeriod(const std::string &database, bool tables, std::optional<int> period,
                       const std::vector<std::string_view> &only)
    : db_(std::make_unique<TDB>())
{
    // This and the settings below come before open(), so that they are in force while the database
    // is being opened.
    refuseLinesOutOfRange(*db_);
    db_->setOpenTables(tables);
    db_->setOpenStatementTables(only);
    if (period)
        db_->setOpeningPeriod(*period);
    // conn_ is declared after db_ and so is destroyed first, while the TDB it was built on still
    // exists.
    conn_ = std::make_unique<ConnectionController>(*db_);
    limitWait(*conn_);
    const ConnectParams params = connectParams(database);
    const ConnectionOutcome o = conn_->open(params);
    if (!o.ok)
        raiseOpening(o, params, database);
}

OpenPeriod::OpenPeriod(const std::string &database, int masId) : OpenPeriod(database, masId, {}) {}

// The delegated constructor has finished before this body starts, so a throw from here still runs
// the destructor and releases the connection and the TDB.
OpenPeriod::OpenPeriod(const std::string &database, int masId, const std::vector<std::string_view> &tables)
    : OpenPeriod(database, true, masId, tables)
{
    TTable &basis = db_->BASIS();
    // The null test comes first, so that a BASIS without a current MAS_ID goes on to locate()
    // instead of being compared as a number.
    if (!basis.value("MAS_ID").isNull() && basis.asInt("MAS_ID") == masId)
        return;   // opened on it
    if (!basis.locate(masId))
        throw Error("нет периода с MAS_ID " + std::to_string(masId));
}

// Defined here because the header only declares ConnectionController, and unique_ptr needs the
// complete type to delete it.
OpenPeriod::~OpenPeriod() = default;

// The decision rests on the session's access part alone; database and doing serve only the
// message.
void OpenPeriod::requireWrite(const std::string &database, const std::string &doing)
{
    const access::Session &s = db_->session();
    if (access::mayWrite(s.part))
        return;
    throw Error("Не удалось " + doing + ": пользователь «" + s.user.toStdString() + "» работает с базой данных «" +
                    database + "» только на чтение (" +
                    (s.role.isEmpty() ? std::string("права только на чтение таблиц") : "роль " + s.role.toStdString()) +
                    "); нужны права на добавление и изменение строк (INSERT, UPDATE) таблицы BASIS и таблиц форм "
                    "отчетности, то есть роль аналитика " + std::string(access::kAnalystRole) +
                    ". Ее дает владелец базы данных: kesti-cli grant " + database + " " + s.user.toStdString() +
                    " analyst",
                Failure::Permission);
}

void OpenPeriod::close()
{
    const ConnectionOutcome o = conn_->disconnect();
    if (!o.ok && o.error)
        std::rethrow_exception(o.error);
}

} // namespace kesti::cli
