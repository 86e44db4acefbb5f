#pragma once
// The conversion of a period into another currency: a new period whose
// statements are the current period's stored figures divided by exchange
// rates, table by table. The source period is never changed.
#include "conversion/rates.h"
#include "data/catalogue.h"

#include <QString>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace kesti {

class TDB;
class TDBQuery;

struct ValutRequest {
    QString unit;             // ED_IZM of the new period, as typed (may be empty)
    ValutRates rates;
    bool intraYear = false;   // the intra-year tables too
};

// A converted table and the rate that divides its figures.
struct ConvertedTable {
    std::string_view name;
    RateDate rate;
    bool intraYear;           // converted only when asked for
};

// The converted tables in the order of processing. FORMA3 is not among
// them: all its lines are calculated.
std::span<const ConvertedTable> convertedTables();

// The catalogue columns of a table that the conversion divides: its
// entered and stored-but-not-offered amounts, never MAS_ID, INDEX or a
// calculated line.
std::vector<int> convertedColumns(const Table &t);

// Throws Error when the current period of db cannot be converted now: no
// connection, no current period, or a period record with edits that were
// not saved.
void checkConvertible(TDB &db);

// Converts the current period of db: commits what was posted in db (the
// figures saved in the entry windows), reads the stored figures through
// query in a fresh snapshot, adds and posts the new BASIS row and each
// converted table's row in the one transaction, commits them together,
// then runs refresh (db.refresh() when none is given) and makes the new
// period current again. Returns the new MAS_ID. Throws Error: a failure
// before the commit undoes every write of the conversion (nothing of the
// new period is stored, and the message says so).
int convertPeriod(TDB &db, TDBQuery &query, const ValutRequest &request,
                  const std::function<void()> &refresh = {});

} // namespace kesti
