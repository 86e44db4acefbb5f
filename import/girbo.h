#pragma once
// A record of the state resource of accounting statements (ГИР БО) saved as
// JSON: the filings of one year with their statements keyed by the
// four-digit codes ("current1600", "previous2110", "beforePrevious1600"),
// read into the same modern lines as an e-filing file.
#include "import/efiling.h"

#include <QByteArray>
#include <QString>

namespace kesti::import {

// What the record itself may not hold: the reporting year and the firm.
struct GirboGiven {
    int year = 0;       // 0 for none
    QString firm;       // "" for none
};

// The rule of the refusal of a record that needs the year given: it has
// none, or several.
inline constexpr int kGirboYearRule = 20;

// Reads a record's bytes (at most kMaxEfilingBytes); fileName is what
// messages call it. Throws Refusal.
EfilingFile readGirbo(const QByteArray &bytes, const QString &fileName, const GirboGiven &given = {});
EfilingFile readGirboFile(const QString &path, const GirboGiven &given = {});

} // namespace kesti::import
