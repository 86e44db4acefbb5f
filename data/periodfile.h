#pragma once
// A period in its JSON form, the form of kesti-cli import and export:
//   {"period": {"FIRM_NAME": "…", "START": "YYYY-MM-DD", "END": …, "ED_IZM": …,
//               "INDEX_INFL": 1.1, "RABOT": 50, "DECIMAL": 0, "R_K": 2, "R_P": 2},
//    "tables": {"BALANS": {"A111": 1.5, …}, …},
//    "identity": {"INN": "…", "KPP": …, "OKVED": …, "OKPO": …, "OKFS": …,
//                 "ORIGIN": "typed" | "file" | "efiling 5.09"},
//    "audit": {"CREATED_BY": "…", "CREATED_AT": "YYYY-MM-DDTHH:MM:SS",
//              "SAVED_BY": "…", "SAVED_AT": …}}
// "identity" may be left out (files of older versions); a file that names
// no ORIGIN is a period file's period. "audit" may be left out, and is
// checked but never stored by an import.
// Only stored lines that a post writes appear; a table given as {} is a row
// without figures; null stands for an empty value. Parsing reads the
// catalogue and needs no database.
#include "data/catalogue.h"
#include "data/error.h"

#include <QByteArray>
#include <QVariant>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kesti {

struct ConnectParams;
namespace fb {
class Attachment;
class Transaction;
class Statement;
}

struct PeriodData {
    // BASIS columns (catalogue index) with their values: QString, QDate,
    // int or double. MAS_ID never appears.
    std::vector<std::pair<int, QVariant>> period;
    struct Row {
        const Table *table;
        std::vector<std::pair<int, double>> lines;   // catalogue index, value
    };
    std::vector<Row> rows;   // at most one per table, in the opening order
    // Columns of identityTable() with their texts; MAS_ID never appears.
    // Empty: the period has no identity row.
    std::vector<std::pair<int, QVariant>> identity;
    // Columns of auditTable() for the period as a whole: who made it and
    // when (its BASIS row), who saved any of its rows last and when. Read
    // and written by the file, never stored from it: the database records
    // who imports.
    std::vector<std::pair<int, QVariant>> audit;
};

// The period's audit (the columns above) in the transaction `tra`; empty
// when nothing is recorded.
std::vector<std::pair<int, QVariant>> readAudit(fb::Attachment &att, fb::Transaction &tra, int masId);

// A value of an identity column (catalogue name), null when not given.
QVariant identityValue(const PeriodData &data, std::string_view column);
void setIdentityValue(PeriodData &data, std::string_view column, const QVariant &value);
// An ORIGIN the program writes: typed, file, or efiling and a version.
bool validOrigin(const QString &origin);

// Parses and checks a period file. Throws Error naming the first thing
// refused: malformed JSON, an unknown key, table or column, a calculated or
// never-written line, MAS_ID, a value that is not a number (or an integer,
// or a text that fits its column in windows-1251), a malformed date, and
// what the register's fields refuse: DECIMAL outside 0 to 3, a negative
// R_K or R_P, a missing START or END, an END before the START.
PeriodData parsePeriodFile(const QByteArray &json);

// The JSON form of a period (indented, UTF-8).
QByteArray periodFileText(const PeriodData &data);

// Adds the period and its statement rows in one transaction of its own on
// the attachment; returns the new MAS_ID. Nothing is written when any
// insert fails.
int insertPeriod(fb::Attachment &att, const PeriodData &data);

// Adds periods one after another on one attachment, each as insertPeriod
// does, with each table's insert prepared once for all of them: preparing an
// insert of a hundred columns costs more than running it. A period that
// fails leaves nothing and the next one goes on. Lives no longer than the
// attachment.
class PeriodWriter {
public:
    explicit PeriodWriter(fb::Attachment &att);
    ~PeriodWriter();
    PeriodWriter(const PeriodWriter &) = delete;
    PeriodWriter &operator=(const PeriodWriter &) = delete;
    fb::Attachment &attachment() { return att_; }
    int insert(const PeriodData &data);   // the new MAS_ID
    // Another statement of the run (a look before each period), prepared
    // the first time it is asked for.
    fb::Statement &prepared(const std::string &sql, fb::Transaction &tra);

private:
    struct Insert;
    Insert &insertOf(const Table &t, fb::Transaction &tra);
    fb::Attachment &att_;
    std::vector<std::unique_ptr<Insert>> inserts_;
    std::vector<std::unique_ptr<fb::Statement>> others_;
    int identity_ = -1;   // whether the database has the identity table; -1 not yet asked
};
// The stored lines of one period, read in a transaction of its own;
// throws Error when there is no such period.
PeriodData readPeriod(fb::Attachment &att, int masId);
// The same on an attachment of their own.
int insertPeriod(const ConnectParams &params, const PeriodData &data);
PeriodData readPeriod(const ConnectParams &params, int masId);

} // namespace kesti
