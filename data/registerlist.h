#pragma once
// The register as its grid lists it: every period's MAS_ID, dates, firm,
// unit, inflation index and INN in flat arrays, read by one select in the
// register's natural order (the order of TDB's BASIS). Texts stay in the
// database's bytes and become a QString only for the rows shown; sorting and
// finding work on a folded copy of the firm's name (upper case, Ё as Е,
// without blanks and quotes), so that a register of many firms sorts and finds without
// a QString or a row object per period.
#include <QString>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kesti {

namespace fb {
class Attachment;
class Transaction;
}

class RegisterList {
public:
    // The grid's columns, in its order.
    enum class Column { Start, End, Firm, Unit, Inflation, Inn };

    struct Period {
        int masId = 0;
        int start = 0, end = 0;   // Julian days, 0 when none
        QString firm, unit, inn;
        double inflation = 0;
        bool hasInflation = false;
    };

    // The first `limit` periods (0: all); BASIS_FIRM's INN where the
    // database has that table. `stop`, when set, ends the reading early
    // (the list is then incomplete). Throws Error.
    static RegisterList read(fb::Attachment &att, fb::Transaction &tra, int limit = 0,
                             const std::atomic<bool> *stop = nullptr);

    int size() const { return int(masId_.size()); }
    bool empty() const { return masId_.empty(); }
    int masId(int i) const { return masId_[size_t(i)]; }
    int start(int i) const { return start_[size_t(i)]; }
    int end(int i) const { return end_[size_t(i)]; }
    QString firm(int i) const;
    QString unit(int i) const;
    QString inn(int i) const;
    bool hasInflation(int i) const { return inflation_[size_t(i)] == inflation_[size_t(i)]; }
    double inflation(int i) const { return inflation_[size_t(i)]; }
    Period period(int i) const;
    int find(int masId) const;   // position, -1 for none

    // The register's own changes until the next reading: a new period goes
    // last, as the table objects put it.
    void append(const Period &p);
    void update(int i, const Period &p);
    void erase(int i);

    // The positions whose firm or INN holds `text`, case, blanks and
    // quotes ignored, in the natural order; every position for an empty text.
    std::vector<int> matching(const QString &text) const;
    // Sorts positions by a column (ties by firm, then start, then the
    // natural order), ascending, or descending as the exact reverse.
    void sort(std::vector<int> &positions, Column column, bool descending) const;
    // The order by firm that every sort starts from; made by the first sort
    // after a reading or a change, or ahead of it (the reading thread).
    void rank() const;

    // A text as the firm's names are folded for finding and sorting.
    static std::string folded(const QString &text);
    size_t memoryBytes() const;

private:
    void push(int masId, int start, int end, std::string_view firm, std::string_view unit, std::string_view inn,
              double inflation, bool hasInflation);
    std::string_view firmBytes(int i) const;
    std::string_view keyBytes(int i) const;
    int unitOf(std::string_view bytes);

    std::vector<int> masId_, start_, end_;
    std::vector<double> inflation_;   // NaN when none
    // The firm's name in the database's bytes, its folded key, the INN:
    // pools of bytes, a span of each per period (a change adds its bytes).
    struct Span {
        uint32_t at = 0;
        uint32_t size = 0;
    };
    std::string firms_, keys_, inns_;
    std::vector<Span> firm_, key_, inn_;
    static Span add(std::string &pool, std::string_view bytes);
    std::vector<uint64_t> keyHead_;   // the key's first 8 bytes, for comparing at once
    // Every period's place in the order by firm, start and natural order,
    // and that order; empty until rank().
    mutable std::vector<uint32_t> firmRank_;
    mutable std::vector<int> firmOrder_;
    // The units: a few texts for the whole register.
    std::vector<std::string> units_;
    std::vector<uint16_t> unit_;
};

} // namespace kesti
