#pragma once
// The query module TDBQuery: one read-only query per statement table, named
// like its table, with the stored columns only, on TDB's connection but in
// a transaction of its own (IBQueryTrans, the server's defaults). The
// conversion reads a period's stored figures through them.
#include "data/catalogue.h"
#include "data/error.h"
#include "data/fb.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>
#include <string_view>
#include <vector>

namespace kesti {

class TDB;
class TDBQuery;

class TQuery {
public:
    const Table &def() const { return def_; }
    // The statement text the query shows: "select * from FORMA2", or
    // "select * from FORMA2 where MAS_ID = 7" once opened for a period.
    const QString &sql() const { return sql_; }

    // Opens on the period's row (0 or 1 rows); the MAS_ID goes as a parameter.
    void openForPeriod(int masId);
    void close();
    bool isOpen() const { return open_; }
    int recordCount() const { return open_ && has_ ? 1 : 0; }
    bool isEmpty() const { return recordCount() == 0; }

    // The stored columns, in catalogue order; fieldIndex is -1 for a column
    // the query does not carry (a calculated line).
    int fieldCount() const { return int(columns_.size()); }
    const Column &field(int i) const { return def_.columns[size_t(columns_[size_t(i)])]; }
    int fieldIndex(std::string_view column) const;
    QVariant value(int field) const;       // null when empty or no row
    QVariant value(std::string_view column) const;
    double asDouble(std::string_view column) const;   // empty reads 0

private:
    friend class TDBQuery;
    TQuery(TDBQuery &owner, const Table &def);
    TDBQuery &owner_;
    const Table &def_;
    QString sql_;
    std::vector<int> columns_;      // catalogue indices of the stored columns
    std::vector<double> num_;
    std::vector<QString> text_;
    std::vector<unsigned char> null_;
    bool open_ = false;
    bool has_ = false;
    fb::Statement stmt_;
};

class TDBQuery : public QObject {
    Q_OBJECT
public:
    explicit TDBQuery(TDB &db, QObject *parent = nullptr);
    ~TDBQuery() override;

    TQuery &query(std::string_view table);          // throws std::out_of_range
    const std::vector<TQuery *> &queries() const;   // opening order
    // Closes every query and ends IBQueryTrans with a commit (nothing is
    // written through it); the next open starts it again.
    void closeAll();

private:
    friend class TQuery;
    void ensureTransaction();
    void forgetConnection();
    TDB &db_;
    fb::Attachment *att_ = nullptr;   // the attachment the statements were prepared on
    int serial_ = -1;                 // TDB's connection serial of att_
    fb::Transaction trans_;           // IBQueryTrans
    std::vector<std::unique_ptr<TQuery>> owned_;
    std::vector<TQuery *> list_;
};

} // namespace kesti
