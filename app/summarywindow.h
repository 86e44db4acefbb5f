#pragma once
// "Сводная таблица организаций": the table across firms in a window of its
// own. It is computed off the window's thread on connections of its own
// (the window answers, a bar shows the progress), sorted by any column,
// filtered by the firm's name or INN; a double click makes the row's period
// current in the register; the table is saved as CSV, XLSX or JSON.
#include "summary/summary.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;

namespace kesti::app {

class TMAIN;
class SummaryModel;

class TSummaryWindow : public QWidget {
    Q_OBJECT
public:
    explicit TSummaryWindow(TMAIN &main, QWidget *parent = nullptr);
    ~TSummaryWindow() override;   // stops a computation still running

    // Starts computing with the unit and year chosen (a computation still
    // running is stopped first).
    void recompute();
    bool computing() const { return worker_.joinable() && !finished_; }
    const summary::FirmTable &table() const { return table_; }
    // Writes the table shown: "csv", "xlsx" or "json". False (said in a
    // message) when it could not.
    bool saveAs(const QString &kind, const QString &path);

    QComboBox *UnitBox;
    QSpinBox *YearBox;
    QLineEdit *FindEdit;
    QTableView *SummaryGrid;
    QTableView *OtherUnitsGrid;
    QLabel *OtherUnitsLabel;
    QLabel *NoteLabel;
    QProgressBar *ProgressBar;
    QPushButton *StopButton;

signals:
    void computed();   // a table is shown (or its failure said)

private:
    void stop();
    void showTable(summary::FirmTable table, quint64 run);
    void showFailure(const QString &text, quint64 run);
    void rowChosen(QTableView *grid, const QModelIndex &index);
    void saveChosen(const QString &kind);

    TMAIN &main_;
    summary::FirmTable table_;
    SummaryModel *model_, *otherModel_;
    QSortFilterProxyModel *proxy_, *otherProxy_;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    std::atomic<bool> finished_{true};
    quint64 run_ = 0;
};

// Gives the menu action its window (one per main window, made on first use).
void installSummaryAction(TMAIN *main);

} // namespace kesti::app
