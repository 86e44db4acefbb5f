#pragma once
// From the modern lines to the program's tables, driven by
// resources/efiling/modern-to-old.tsv: which old line each modern line
// feeds, the merges, the signs, the totals that must come out the same.
#include "data/catalogue.h"
#include "import/modern.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kesti::import {

struct OldMapping {
    struct Term {
        enum class Kind { Value, Magnitude, Positive, Negative };
        int code = 0;
        std::optional<ModernColumn> column;   // the group's column when none
        Kind kind = Kind::Value;
        bool negative = false;
        // pos(…)/neg(…) of several terms ("pos(5800.KG-5800.NG)", a net
        // movement): the sum of these, not one line's value.
        std::vector<Term> inner;
    };
    struct Target {
        const Table *table;
        std::optional<ModernColumn> column;
    };
    struct Rule {
        std::string group;
        std::string line;
        std::vector<Term> terms;
        std::string expression;
        QString note;
    };
    struct Check {
        const Table *table;
        std::string line;
        Term total;
        std::optional<bool> simplified;   // of one form only: true the simplified statements
    };
    struct Closing {
        const Table *open, *increase, *decrease;
        std::string line;
        std::vector<Term> terms;
        QString name;
    };
    // The rows of a group are used only where LEFT equals RIGHT; otherwise
    // they are dropped with the warning and the earlier rows stand.
    struct Split {
        std::vector<Term> left, right;
        std::string leftText, rightText;
        QString warning;
    };
    struct Empty {
        std::vector<std::string> tables;
        QString meaning;
    };
    std::map<std::string, std::vector<Target>> groups;
    std::vector<Rule> rules;
    std::map<const Table *, std::vector<const Table *>> sums;
    std::vector<Check> checks;
    std::vector<Closing> closings;
    std::vector<Empty> empties;
    std::map<std::string, Split> splits;   // by group
    // Groups that map the lines of one form only, by group: true for the
    // simplified statements, false for the full ones; others map both.
    std::map<std::string, bool> forms;
};

// Parses and checks a mapping against the table catalogue: a target that
// is not an entered column of its table (a calculated line, a column no
// window offers or one left empty) is refused. Throws Error.
OldMapping parseOldMapping(std::string_view text);
// The mapping shipped with the program (loaded and checked once).
const OldMapping &oldMapping();

// The old lines that take one modern line alone, by table and line
// ("A290" → 1200): a total checked against it, or a row of a single term
// (its value or magnitude). A line also written otherwise (a sum, a split by
// the explanations, a line a summed table takes from its parts) has none.
std::map<std::pair<const Table *, std::string>, int> singleCodes(const OldMapping &m = oldMapping());

// One old line written from the modern lines, in the tables it was written in.
struct Merge {
    std::vector<const Table *> tables;
    OldMapping::Rule rule;
};

// A merge in an accountant's words: the old line by its number and name,
// the forms it goes to, the modern lines it takes by code and name, the
// rule's note ("Стр. 150 «Прочие внеоборотные активы» (…) — это строка 1120 … плюс …").
QString mergeSentence(const Merge &merge, bool simplified);
// An expression of the mapping in words ("1310-|1320|" → "строка 1310 «…»
// минус строка 1320 «…» без знака"); "" when the text is none.
QString expressionPhrase(const std::string &expression, bool simplified);

struct MappedTables {
    // Per table, its lines by catalogue column: only tables with a value.
    std::map<const Table *, std::map<int, Amount>> rows;
    QStringList merges;   // "BALANS, BALANS_OLD A150 ← 1120+…+1190: …" for lines written
    std::vector<Merge> written;   // the same, one a merge
    QStringList warnings; // splits dropped
};

// Later rows of a line override earlier ones, so a split comes after the
// row that stands without it.
// Maps, then checks the old totals against the modern ones (rule 14), the
// equity statement's closing (rule 17) and the range of every line (15).
// Throws Refusal.
MappedTables mapStatements(const ModernStatements &s, const OldMapping &m = oldMapping());

} // namespace kesti::import
