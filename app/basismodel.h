#pragma once
// The register grid's rows: every period with the columns the grid shows,
// from the register's list (data/registerlist.h), sorted by any column and
// narrowed by a find text. An opening reads the first screen at once and the
// rest on a thread of its own, so that the window shows without waiting for
// a long register; a sort or a find waits for the rest. The current period
// is shown from its edit buffer while it is edited.
#include "data/registerlist.h"

#include <functional>

#include <QAbstractTableModel>
#include <QVariant>
#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace kesti {
class TDB;
class TTable;
}

namespace kesti::app {

class BasisModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BasisModel(QObject *parent = nullptr);
    ~BasisModel() override;

    // The grid's columns: BASIS columns, then the firm's INN.
    static constexpr std::array<const char *, 6> kColumns = {"START", "END", "FIRM_NAME", "ED_IZM",
                                                             "INDEX_INFL", "INN"};
    static constexpr int kInnColumn = 5;
    // Periods read at once before the rest: more than the grid shows.
    static constexpr int kFirstScreen = 64;

    void setDatabase(TDB *db);      // nullptr: no rows (disconnected)
    // The tooltip of a period by its MAS_ID (who made and saved it); none
    // without it.
    void setToolTip(std::function<QString(int masId)> toolTip) { toolTip_ = std::move(toolTip); }
    // The register was opened again: read anew. Otherwise the rows as
    // they are shown again.
    void reload();
    // BASIS changed its state: closed, opened, a row posted or cancelled,
    // editing or inserting begun.
    void stateChanged();
    void currentRowChanged();       // a value of the current row changed
    // The period with this MAS_ID was deleted.
    void periodRemoved(int masId);
    // The INN typed for the current period (saved with it).
    void setCurrentInn(const QString &inn) { currentInn_ = inn; }
    bool inserting() const { return inserting_; }

    // Sort and find, over every period.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void setFindText(const QString &text);
    QString findText() const { return find_; }
    int sortColumn() const { return sortColumn_; }

    // Grid row of the period with this MAS_ID (-1 when not shown), and
    // the MAS_ID of a grid row (-1 for none or the new period).
    int rowOf(int masId) const;
    int masIdAt(int row) const;
    // Until the register is read whole (sort, find, tests).
    void waitForRegister();
    bool complete() const { return complete_; }
    const RegisterList &list() const { return list_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString displayText(const char *column, const QVariant &value);

signals:
    // The rest of the register arrived (the grid may select the current
    // period now).
    void registerRead();

private:
    struct Load;
    void startLoad();
    void stopLoad();
    void takeLoad();
    void arrange();                 // rows_ from the list, the sort and the find
    RegisterList::Period currentPeriod() const;
    void patch(const RegisterList::Period &p, bool erase);
    QVariant cell(int row, int column) const;

    TDB *db_ = nullptr;
    TTable *basis_ = nullptr;
    std::function<QString(int masId)> toolTip_;
    RegisterList list_;
    RegisterList kept_;             // while the register is closed for a refresh
    int keptSerial_ = -1;           // the connection it was read on
    bool complete_ = true;
    bool stale_ = true;             // the register was closed since it was read
    std::vector<int> rows_;         // grid row -> list position
    std::vector<int> gridOf_;       // list position -> grid row, -1 when hidden
    int sortColumn_ = -1;
    Qt::SortOrder order_ = Qt::AscendingOrder;
    QString find_;
    bool inserting_ = false;
    int lastState_ = 0;
    QString currentInn_;
    // The register's own changes while the rest was read, applied to it
    // when it arrives.
    struct Patch {
        RegisterList::Period period;
        bool erase;
    };
    std::vector<Patch> patches_;
    std::shared_ptr<Load> load_;
};

} // namespace kesti::app
