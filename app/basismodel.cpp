#include "app/basismodel.h"

#include "entry/numbertext.h"

#include "data/tdb.h"

#include <QDate>
#include <QLocale>

namespace kesti::app {

BasisModel::BasisModel(QObject *parent) : QAbstractTableModel(parent) {}

void BasisModel::setTable(TTable *basis)
{
    basis_ = basis;
    reload();
}

void BasisModel::reload()
{
    beginResetModel();
    rows_ = (basis_ && basis_->isOpen()) ? basis_->recordCount() : 0;
    cache_.clear();
    inserting_ = false;
    endResetModel();
    if (basis_ && basis_->state() == TTable::State::Insert)
        syncCount();
}

void BasisModel::currentRowChanged()
{
    if (!basis_ || !basis_->isOpen())
        return;
    const int r = basis_->recNo();
    // A new period is not one of the rows yet; the current row is the one
    // it was started from.
    if (inserting_) {
        emit dataChanged(index(rows_, 0), index(rows_, columnCount() - 1), {Qt::DisplayRole});
        return;
    }
    if (r < 0 || r >= rows_ || basis_->state() == TTable::State::Insert)
        return;
    keep(r, readCurrent());
    emit dataChanged(index(r, 0), index(r, columnCount() - 1), {Qt::DisplayRole});
}

void BasisModel::syncCount()
{
    if (!basis_ || !basis_->isOpen()) {
        reload();
        return;
    }
    const int n = basis_->recordCount();
    if (n != rows_) {
        reload();
        return;
    }
    // The new period shows as an extra last row until it is posted.
    if (basis_->state() == TTable::State::Insert && !inserting_) {
        beginInsertRows({}, rows_, rows_);
        inserting_ = true;
        endInsertRows();
    }
    currentRowChanged();
}

BasisModel::Row BasisModel::readCurrent() const
{
    Row row;
    for (size_t c = 0; c < kColumns.size(); ++c)
        row[c] = basis_->value(kColumns[c]);
    return row;
}

const BasisModel::Row *BasisModel::row(int r) const
{
    if (!basis_ || r < 0 || r >= rowCount() || !basis_->isOpen())
        return nullptr;
    if (r == rows_ && inserting_) {
        newRow_ = readCurrent();
        return &newRow_;
    }
    if (const auto it = cache_.find(r); it != cache_.end())
        return &it->second;
    const int current = basis_->recNo();
    if (r == current && basis_->state() != TTable::State::Insert) {
        keep(r, readCurrent());   // the current row as it is being edited
        return &cache_.at(r);
    }
    if (r >= basis_->recordCount())
        return nullptr;
    Row values;
    for (size_t c = 0; c < kColumns.size(); ++c)
        values[c] = basis_->valueAt(r, basis_->def().indexOf(kColumns[c]));
    keep(r, std::move(values));
    return &cache_.at(r);
}

void BasisModel::keep(int r, Row row) const
{
    // Forgetting is safe: a row is read again as it is stored, the current
    // one from its edit buffer.
    if (cache_.size() >= 4096)
        cache_.clear();
    cache_[r] = std::move(row);
}

int BasisModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows_ + (inserting_ ? 1 : 0);
}

int BasisModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(kColumns.size());
}

QString BasisModel::displayText(const char *column, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    const std::string_view name(column);
    if (name == "START" || name == "END")
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (name == "INDEX_INFL")
        return userNumberText(value.toDouble());   // as its field shows it
    return value.toString();
}

QVariant BasisModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::ToolTipRole && index.isValid() && toolTip_)
        return toolTip_(index.row());
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const Row *r = row(index.row());
    if (!r)
        return {};
    return displayText(kColumns[size_t(index.column())], (*r)[size_t(index.column())]);
}

QVariant BasisModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    static const char *titles[] = {"Начало", "Конец", "Название фирмы", "Валюта баланса",
                                   "Индекс инфляции"};
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < int(std::size(titles)))
        return QString::fromUtf8(titles[section]);
    return {};
}

} // namespace kesti::app
