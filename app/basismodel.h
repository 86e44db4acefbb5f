#pragma once
#include <functional>
// The register grid's rows: every BASIS row with the five columns the grid
// shows. Another row than the current one is read as stored (valueAt),
// and the rows read lately are kept until the rows change.
#include <QAbstractTableModel>
#include <QVariant>
#include <array>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kesti {
class TTable;
}

namespace kesti::app {

class BasisModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit BasisModel(QObject *parent = nullptr);

    static constexpr std::array<const char *, 5> kColumns = {"START", "END", "FIRM_NAME", "ED_IZM",
                                                             "INDEX_INFL"};

    void setTable(TTable *basis);   // nullptr: no rows (disconnected)
    // The tooltip of a row (who made and saved the period); none without it.
    void setToolTip(std::function<QString(int row)> toolTip) { toolTip_ = std::move(toolTip); }
    void reload();                  // the set of rows changed
    void currentRowChanged();       // a value of the current row changed
    // While a row is edited or inserted: follows a changed row count
    // without forgetting the rows already read.
    void syncCount();
    bool inserting() const { return inserting_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString displayText(const char *column, const QVariant &value);

private:
    using Row = std::array<QVariant, kColumns.size()>;
    const Row *row(int r) const;
    Row readCurrent() const;

    TTable *basis_ = nullptr;
    std::function<QString(int row)> toolTip_;
    int rows_ = 0;
    bool inserting_ = false;
    mutable Row newRow_;
    // The rows shown lately by grid row, a few screens' worth: no slot per
    // period, whatever the register's length.
    mutable std::unordered_map<int, Row> cache_;
    void keep(int r, Row row) const;
};

} // namespace kesti::app
