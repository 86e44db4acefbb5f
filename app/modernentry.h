#pragma once
// "Ввод по новым формам…": the modern lines typed into one tab per
// statement (layout as data, import/modernentry.h), totals shown computed as
// typed, then the same import as for an e-filing file.
#include "import/importer.h"

#include <QDialog>
#include <map>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTableWidgetItem;

namespace kesti::app {

class TMAIN;
class TImportPreview;
struct Program;

class TModernEntry : public QDialog {
    Q_OBJECT
public:
    explicit TModernEntry(QWidget *parent);

    // The typed header and lines as a plan; throws Refusal (a text that is
    // not a number included).
    import::ImportPlan plan() const;
    // The cell of a line and column (nullptr when the tab has none).
    QTableWidgetItem *cell(int code, import::ModernColumn column) const;

    QLineEdit *FirmEdit;
    QLineEdit *InnEdit;
    QSpinBox *YearEdit;
    QComboBox *UnitBox;
    QTabWidget *Pages;
    QPushButton *ImportButton;
    QPushButton *CancelButton;

private:
    void recompute();
    import::ModernStatements typed(bool strict) const;

    struct Cell {
        int code;
        import::ModernColumn column;
        bool total;
    };
    std::map<QTableWidgetItem *, Cell> cells_;
    bool recomputing_ = false;
};

void installModernEntryAction(Program &program);
void ImportModernLinesExecute(TMAIN &main, TModernEntry &entry, TImportPreview &preview);

} // namespace kesti::app
