#pragma once
// One import: a file (or a typed set of modern lines) read, checked and
// mapped into the new period it would create, shown before it is written,
// then written in one transaction of its own.
#include "data/periodfile.h"
#include "data/resources.h"
#include "import/efiling.h"
#include "import/girbo.h"
#include "import/mapper.h"

#include <QString>
#include <QStringList>

namespace kesti {
namespace fb {
class Attachment;
}
}

namespace kesti::import {

struct ImportPlan {
    QString source;                 // the file, as the user named it
    StatementsHeader header;
    PeriodData data;                // BASIS and the statement rows to insert
    QStringList warnings;
    QStringList merges;
    std::vector<Merge> written;     // the same merges, for the preview's sentences
    ModernStatements statements;    // the modern lines as checked
    QStringList notes;              // lines not read
    QStringList emptyTables;        // "BALANS_04, …: what that means"
};

// Reads, checks and maps a file; writes nothing. Throws Refusal.
ImportPlan planFile(const QString &path);
// The same for bytes already read (an entry of an archive); name is what
// messages call them.
ImportPlan planEfiling(const QByteArray &bytes, const QString &name);
// The same for a saved record of the state resource (JSON).
ImportPlan planGirboFile(const QString &path, const GirboGiven &given = {});
// The same for statements that were typed (the header as typed).
ImportPlan planStatements(const StatementsHeader &header, const ModernStatements &statements,
                          const QString &source = QString());

// What the preview and kesti-cli show: the firm, the period, the warnings,
// the merges, the tables left empty.
QString planReport(const ImportPlan &plan);
// What the import window shows an accountant: the same in the forms' own
// words (each form by its name, the main totals with their amounts and
// unit, the merges as sentences), no table or column names.
QString planPreview(const ImportPlan &plan);
// "TABLE LINE VALUE", one per stored value, BASIS first.
QStringList planValues(const ImportPlan &plan);

// A period of the same firm (trimmed, case-insensitive) and dates exists.
bool periodExists(fb::Attachment &att, const ImportPlan &plan);
bool periodExists(PeriodWriter &writer, const ImportPlan &plan);
// Inserts the period in one transaction of its own on the attachment (not
// the main one: the user's posted edits are neither committed nor rolled
// back). Returns the new MAS_ID. Throws Error with the database's text and
// «Импорт отменен; в базе ничего не изменено.»; nothing is then stored.
int writePlan(fb::Attachment &att, const ImportPlan &plan);
// The same with the writer of a run of imports on one attachment.
int writePlan(PeriodWriter &writer, const ImportPlan &plan);

// The e-filing files among the demo files of a new working folder.
std::vector<DemoReader> demoReaders();

} // namespace kesti::import
