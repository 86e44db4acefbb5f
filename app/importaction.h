#pragma once
// The import of statements in the tax service's e-filing format from the
// main window: the ImportEfiling action, its file dialog, the preview and
// the summary.
#include "import/importer.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QPlainTextEdit;
class QPushButton;

namespace kesti::app {

class TMAIN;
struct Program;

// What would be imported, shown before anything is written.
class TImportPreview : public QDialog {
    Q_OBJECT
public:
    explicit TImportPreview(QWidget *parent);
    void setReport(const QString &text, bool anythingToImport);

    QPlainTextEdit *Report;
    QPushButton *ImportButton;
    QPushButton *CancelButton;
};

// Gives the ImportEfiling action its work; it is enabled while a database
// is connected.
void installImportAction(Program &program);
// What every import action has: the maps, the mapping and what `check`
// loads besides checked against the catalogue now (a broken table keeps the
// action off, said as «`unavailable`: why», instead of failing on some
// file), the one preview window of the import actions, the handler, and the
// action enabled exactly while connected.
void installImportHandler(Program &program, const QString &action, const QString &unavailable,
                          const std::function<void()> &check,
                          std::function<void(TMAIN &, TImportPreview &)> run);

// ImportEfilingExecute: the file dialog (several files), the preview, the
// duplicate question per file, then each file a period of its own in its
// own transaction; the last one imported becomes current. One summary when
// several files were chosen. Failures are shown.
void ImportEfilingExecute(TMAIN &main, TImportPreview &preview);
// The same for files already chosen: a zip archive stands for every *.xml
// in it, a *.json file is a record of the state resource (its year asked
// for when the record has none).
void importFiles(TMAIN &main, TImportPreview &preview, const QStringList &files);

// One file or typed set: its plan, or why it is refused.
struct ImportItem {
    QString name;
    std::optional<import::ImportPlan> plan;
    QString refusal;
    int masId = 0;
    QString label;   // what the preview and the summary call it; "" for the file's name
};
// The preview of every item, then the write of each accepted one.
void importPlans(TMAIN &main, TImportPreview &preview, std::vector<ImportItem> items);

} // namespace kesti::app
