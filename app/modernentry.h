#pragma once
// "Ввод по новым формам…": the modern lines typed into one tab per
// statement (layout as data, import/modernentry.h), totals shown computed as
// typed, then the same import as for an e-filing file.
#include "import/importer.h"

#include <QDialog>
#include <map>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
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
    // A figure has been typed (a cell that is no total holds a text).
    bool anyTyped() const;
    // Escape and closing the window ask before typed figures are dropped;
    // "Отмена" drops them without a question.
    void reject() override;

    QLineEdit *FirmEdit;
    QLineEdit *InnEdit;
    QSpinBox *YearEdit;
    QComboBox *UnitBox;
    QListWidget *Sections;   // every statement by its whole name; chooses the page
    QTabWidget *Pages;       // one page per statement, its tab bar hidden
    QLabel *Problem;         // what is wrong with the cell that holds no number
    QPushButton *ImportButton;
    QPushButton *CancelButton;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void recompute();
    void cellEdited(QTableWidgetItem *item);
    // Marks a cell by what is wrong with `text` ("" none) and says so under the grid.
    void showProblem(QTableWidgetItem *item, const QString &text, QWidget *editor);
    import::ModernStatements typed(bool strict) const;

    struct Cell {
        int code;
        import::ModernColumn column;
        bool total;
        int page;
        QString place;   // "строка 1150, графа «На 31 декабря отчетного года»"
    };
    std::map<QTableWidgetItem *, Cell> cells_;
    bool recomputing_ = false;
};

void installModernEntryAction(Program &program);
void ImportModernLinesExecute(TMAIN &main, TModernEntry &entry, TImportPreview &preview);

} // namespace kesti::app
