#pragma once
// Real database files in a temporary folder, and a raw look into them.
#include "data/fb.h"
#include "data/tdb.h"
#include "tests/data/periods.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <optional>
#include <string>

namespace kesti::test {

class DbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        params_.database = dir_.filePath("kesti.fdb");
        createDatabase(params_);
    }
    QString path(const char *name) const { return dir_.filePath(name); }
    const ConnectParams &params() const { return params_; }

    QTemporaryDir dir_;
    ConnectParams params_;
};

// A connection of its own, outside the table objects, committed after each
// statement: what another program would see.
class Raw {
public:
    explicit Raw(const ConnectParams &p) : att_(fb::Attachment::attach(p)) {}

    void exec(const std::string &sql)
    {
        fb::Transaction tra;
        tra.start(att_, fb::TransactionKind::Default);
        fb::Statement st;
        st.prepare(att_, tra, sql);
        st.execute(tra);
        st.free();
        tra.commit();
    }
    // The first column of the first row; nullopt when no row or empty.
    std::optional<double> number(const std::string &sql)
    {
        fb::Transaction tra;
        tra.start(att_, fb::TransactionKind::Default);
        fb::Statement st;
        st.prepare(att_, tra, sql);
        st.open(tra);
        std::optional<double> v;
        if (st.fetch() && !st.out().isNull(0))
            v = st.out().asDouble(0);
        st.free();
        tra.commit();
        return v;
    }
    std::string bytes(const std::string &sql)
    {
        fb::Transaction tra;
        tra.start(att_, fb::TransactionKind::Default);
        fb::Statement st;
        st.prepare(att_, tra, sql);
        st.open(tra);
        std::string v;
        if (st.fetch())
            v = std::string(st.out().asBytes(0));
        st.free();
        tra.commit();
        return v;
    }
    double count(const std::string &table, const std::string &where = "")
    {
        return *number("select count(*) from " + table + (where.empty() ? "" : " where " + where));
    }

private:
    fb::Attachment att_;
};

// A new period posted through the register's way: append, fill, post.
inline int addPeriod(TDB &db, const QString &firm) { return appendPeriod(db, {{"FIRM_NAME", firm}}); }

// The first entered double line of a statement table.
inline int firstEntered(const Table &t)
{
    for (size_t i = 1; i < t.columns.size(); ++i)
        if (t.columns[i].kind == ColumnKind::Entered && t.columns[i].type == ColumnType::Double)
            return int(i);
    return -1;
}

} // namespace kesti::test
