#pragma once
// The reader of the tax service's e-filing file of the accounting
// statements (КНД 0710099): bytes in the declared encoding to the modern
// lines. Where each figure sits is data, one map per format version
// (resources/efiling/map-<version>.tsv).
#include "import/modern.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace kesti::import {

struct EfilingMap {
    enum class Role { Statement, Unmapped, Group, Line, Total, Extra, FillIn, Detail, Skip, Ignored };
    struct Row {
        std::string path;
        int code = 0;           // modern line; 0 for none
        std::string form;       // a statement's ОКУД
        std::string kind;       // date, period, equity, "" for none
        Role role = Role::Group;
        char status = 'V';      // V checked against the official schema, S other sources, U inferred
    };
    std::string version;
    std::string knd = "0710099";   // the document (КНД) the version is of
    bool simplified = false;       // the simplified statements of small firms and non-profits
    bool enabled = true;
    // Written from other sources than the official schema: every file read
    // by it says so.
    bool unverified = false;
    // The reporting years the version is normally filed for; others are read
    // with a warning.
    int usualFirst = 0, usualLast = 9999;
    // Period codes taken for the year's statements (34 when none is named);
    // true: a code whose meaning is not established, taken with a warning.
    std::map<std::string, bool> periods;
    int firstYear = 2011, lastYear = 2100;
    std::vector<std::pair<std::string, QString>> units;   // ОКЕИ code, ED_IZM text
    std::map<std::string, std::vector<std::pair<std::string, ModernColumn>>> attributes;  // by kind
    std::map<std::string, std::string> fields;   // header item → path/@attribute
    std::map<std::string, Row> rows;             // by path below Документ
    std::map<std::string, Row> anywhere;         // "*/NAME" rows, by NAME
    // How often an element may stand under one parent, by path or "*/NAME",
    // where the format allows more than one; every other element is allowed
    // once (the schema's maxOccurs).
    std::map<std::string, int> repeats;
    int mayRepeat(const std::string &path, const std::string &name) const;
};

// Parses a map; throws Error naming the row when it is malformed. file is
// what messages call it (map-<version>.tsv when empty).
EfilingMap parseEfilingMap(std::string_view text, const std::string &version, const std::string &file = {});
// The maps shipped with the program (loaded once), by the name of their
// file between "map-" and ".tsv": "5.09", "boupr-5.04".
const std::map<std::string, EfilingMap> &efilingMaps();
// The enabled map of a document (КНД) and format version; nullptr when none.
const EfilingMap *efilingMap(const QString &knd, const QString &version);
// The versions whose map is enabled, "5.09, 5.04 (упрощенная)" style.
QString supportedVersions();

// The header of a statements file or of a typed set.
struct StatementsHeader {
    QString firm;
    QString inn;
    QString kpp;
    QString okved, okpo, okfs;   // "" when not given
    int year = 0;
    QString unit;           // ED_IZM
    QString okei;           // "" for typed statements
    QString version;        // format version, "" for typed statements
    bool record = false;    // read from the state resource's JSON record (no format version)
    int correction = 0;
    int decimals = 0;       // DECIMAL of the period: the most decimals a figure has
    bool simplified = false;   // the simplified statements (КНД 0710096)
    QString approval;       // whether the statements are subject to approval, and by whom (shown only)
};

struct EfilingFile {
    StatementsHeader header;
    ModernStatements statements;
    std::set<std::string> forms;   // ОКУД of the statements present
    QStringList warnings;
    QStringList notes;             // lines not read and why
};

// An INN of 10 (an organisation) or 12 (a person) digits whose check
// digits agree.
bool innValid(const QString &inn);
// The warning of an INN whose check digits disagree.
QString innWarning(const QString &inn);

// Files larger than this are refused before they are read.
inline constexpr qint64 kMaxEfilingBytes = 4 * 1024 * 1024;

// Reads a file's bytes; fileName is what messages call it. Throws Refusal.
EfilingFile readEfiling(const QByteArray &bytes, const QString &fileName);
// The bytes of the file at path, at most limit of them; only a regular file
// is opened. Refusal 1 when it cannot be read or is larger. A negative
// limit checks the file and reads nothing.
QByteArray readInputFile(const QString &path, qint64 limit = kMaxEfilingBytes);
// Reads the file at path (refusal 1 when it cannot be read or is too large).
EfilingFile readEfilingFile(const QString &path);

} // namespace kesti::import
