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
    enum class Role { Statement, Unmapped, Group, Line, Total, Extra, Detail, Skip };
    struct Row {
        std::string path;
        int code = 0;           // modern line; 0 for none
        std::string form;       // a statement's ОКУД
        std::string kind;       // date, period, equity, "" for none
        Role role = Role::Group;
    };
    std::string version;
    bool enabled = true;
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

// Parses a map; throws Error naming the row when it is malformed.
EfilingMap parseEfilingMap(std::string_view text, const std::string &version);
// The maps shipped with the program, by version (loaded once).
const std::map<std::string, EfilingMap> &efilingMaps();
// The versions whose map is enabled, "5.09" style, joined by ", ".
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
    int correction = 0;
    int decimals = 0;       // DECIMAL of the period: the most decimals a figure has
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
