/*
 * Turns the bytes of an XML exchange file into a statements header and amounts per line and
 * column, steered by tables that say what each element path means. readEfiling checks size,
 * encoding, well-formedness, document kind, format version, repeated elements, period, unit and
 * firm in that order, and only then lets Walker add figures to the result. What stops the import
 * leaves as a Refusal with a rule number; milder findings gather in the warnings and notes of the
 * same EfilingFile. The tables are parsed once from embedded text and shared by later lookups, and
 * a fault in them is an Error, not a Refusal. For files on disk, readInputFile first makes sure
 * that a regular file of bounded size is read.
 */
#include "import/efiling.h"
#include "shared/systemerror.h"

#include "data/codec.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace kesti::import {

namespace {

using Role = EfilingMap::Role;

// The match is exact, letter case included. A misspelt role stops the whole map from loading
// instead of falling back to some default, because a wrong role would drop or double amounts.
// `where` names the table and the row for the message.
Role parseRole(const std::string &text, const std::string &where)
{
    static const std::pair<const char *, Role> roles[] = {
        {"statement", Role::Statement}, {"unmapped", Role::Unmapped}, {"group", Role::Group},
        {"line", Role::Line}, {"total", Role::Total}, {"extra", Role::Extra}, {"fill-in", Role::FillIn},
        {"detail", Role::Detail}, {"skip", Role::Skip}, {"ignored", Role::Ignored},
    };
    for (const auto &[name, role] : roles)
        if (text == name)
            return role;
    throw Error(where + ": неизвестная роль «" + text + "»");
}

// The root of every version-5 exchange file and its one document: common to
// all versions, so the version can be read before its map is chosen.
constexpr const char *kRoot = "Файл";
constexpr const char *kDocument = "Документ";
// The version and the file identifier are attributes of the root element, while the КНД is read
// from the document element below it.
constexpr const char *kVersionAttr = "ВерсФорм";
constexpr const char *kFileIdAttr = "ИдФайл";
constexpr const char *kKndAttr = "КНД";
// These two values are the only КНД that readEfiling lets through; any other is refused with rule
// 5 before a map is looked up.
constexpr const char *kStatementsKnd = "0710099";
constexpr const char *kSimplifiedKnd = "0710096";

// libxml2 keeps its strings in UTF-8 whatever encoding the file was written in, so no code page is
// needed here. A null pointer becomes an empty string, which callers treat like an absent value.
QString utf8(const xmlChar *s) { return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString(); }
// The node type is tested first because text and comment nodes sit among the children too. Names
// are compared byte for byte, so the Cyrillic literals of this source have to be compiled as
// UTF-8, the form libxml2 holds names in.
bool named(const xmlNode *n, const char *name)
{
    return n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, reinterpret_cast<const xmlChar *>(name));
}

// Owns a string that libxml2 allocated for its caller, as xmlGetProp and xmlNodeGetContent do, and
// gives it back through xmlFree on every way out, exceptions included. Keep each one a local that
// is not copied: a copy would free the same pointer again.
struct XmlText {
    xmlChar *p = nullptr;
    ~XmlText() { xmlFree(p); }
};

// An attribute's value; nullopt when absent.
std::optional<QString> attribute(const xmlNode *n, const std::string &name)
{
    // An attribute that is present but empty comes back as an empty string, not as nullopt. Walker
    // depends on the difference: a missing amount is passed over, while an empty one fails
    // parseAmount and is refused.
    XmlText t{xmlGetProp(n, reinterpret_cast<const xmlChar *>(name.c_str()))};
    if (!t.p)
        return std::nullopt;
    return utf8(t.p);
}

// Looks at direct children only and returns the first match in document order, or null. Taking the
// first is enough because refuseRepeats later refuses a second element of a name the format allows
// once, Документ among them.
const xmlNode *child(const xmlNode *n, const std::string &name)
{
    for (const xmlNode *c = n->children; c; c = c->next)
        if (named(c, name.c_str()))
            return c;
    return nullptr;
}

// "СвНП/НПЮЛ/@НаимОрг" below the document.
std::optional<QString> field(const xmlNode *doc, const EfilingMap &map, const char *name)
{
    // A map without such a field and a file without the element or attribute look the same to the
    // caller: both give nullopt. That is how one reader serves versions that lack a field.
    const auto it = map.fields.find(name);
    if (it == map.fields.end())
        return std::nullopt;
    const std::string &path = it->second;
    const size_t at = path.find('@');
    const xmlNode *n = doc;
    size_t pos = 0;
    // Each turn goes one element down and moves pos past the next slash. For "СвНП/НПЮЛ/@НаимОрг"
    // in UTF-8 the slashes are at bytes 8 and 17 and '@' at 18: pos runs 0, 9, 18 and the loop
    // ends on the element НПЮЛ. A path that begins with '@' skips the loop and reads an attribute
    // of the document itself. parseEfilingMap admits no field path without '@', so `at` is a real
    // position.
    while (n && pos < at) {
        const size_t slash = path.find('/', pos);
        n = child(n, path.substr(pos, slash - pos));
        pos = slash + 1;
    }
    if (!n)
        return std::nullopt;
    return attribute(n, path.substr(at + 1));
}

// An integer of at most 12 digits with an optional sign, as the schema types
// every amount; blanks around it are no part of the value (the integer type
// collapses white space), blanks inside it are.
bool parseAmount(const QString &text, Amount &out)
{
    // The captured group leaves the outer blanks out: " -1500 " gives "-1500", while "1 500",
    // "12.5" and an empty string do not match. On failure `out` keeps its old value.
    static const QRegularExpression shape(QStringLiteral("^[ \\t\\r\\n]*([+-]?[0-9]{1,12})[ \\t\\r\\n]*$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return false;
    // Twelve digits fit a 64-bit integer, so toLongLong cannot fail on what the pattern let
    // through. The file holds whole numbers, hence the multiplication by the scale in which Amount
    // counts.
    out = Amount::fromCount(m.captured(1).toLongLong() * Amount::kScale);
    return true;
}

// Wider than parseAmount on purpose, since it judges elements whose meaning is unknown: any number
// of digits and a fraction after a point or comma are taken as a figure. "-12,5" counts; "0.00"
// does not, having only zeros, and neither does "01.01.2024", which has one group too many for the
// pattern. A digit code such as "0710001" does count.
bool looksNonZero(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?[0-9]+([.,][0-9]+)?\\s*$"));
    if (!number.match(text).hasMatch())
        return false;
    for (QChar c : text)
        if (c.isDigit() && c != QLatin1Char('0'))
            return true;
    return false;
}

// Any figure other than zero in the element or below it.
bool holdsFigure(const xmlNode *n)
{
    // Only attributes are looked at, here and in the elements below, because that is also where
    // Walker takes amounts from. Text between tags does not count as a figure.
    for (const xmlAttr *a = n->properties; a; a = a->next) {
        XmlText v{xmlNodeGetContent(reinterpret_cast<const xmlNode *>(a))};
        if (looksNonZero(utf8(v.p)))
            return true;
    }
    for (const xmlNode *c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && holdsFigure(c))
            return true;
    return false;
}

// Carries the amounts of one statement from the tree into the result. The two methods call each
// other: statement finds the map row of each child, element acts on the role of that row and calls
// statement for the level below, so the path grows by one name per level. Map and result are held
// by reference and must outlive the walker.
class Walker {
public:
    Walker(const EfilingMap &map, EfilingFile &out) : map_(map), out_(out) {}

    // `path` must be the path of `n` itself below Документ, because the map's rows are keyed by
    // full path and each child's key is built from it.
    void statement(const xmlNode *n, const std::string &path)
    {
        for (const xmlNode *c = n->children; c; c = c->next) {
            if (c->type != XML_ELEMENT_NODE)
                continue;
            const std::string name = reinterpret_cast<const char *>(c->name);
            const std::string childPath = path + "/" + name;
            const EfilingMap::Row *row = nullptr;
            if (const auto it = map_.rows.find(childPath); it != map_.rows.end())
                row = &it->second;
            else if (const auto any = map_.anywhere.find(name); any != map_.anywhere.end())
                row = &any->second;
            // An element the map does not know may hold money, so a single nonzero figure anywhere
            // inside it stops the import. Without one it is only noted and not entered, which
            // loses no amount because holdsFigure has already searched the whole subtree.
            if (!row) {
                if (holdsFigure(c))
                    throw Refusal(13, QStringLiteral("Показатель «%1» (%2, строка %3) не описан для версии формата %4; "
                                                     "импорт остановлен, чтобы не потерять сумму.")
                                          .arg(QString::fromStdString(name), QString::fromStdString(childPath))
                                          .arg(xmlGetLineNo(c))
                                          .arg(QString::fromStdString(map_.version)));
                out_.notes << QStringLiteral("Элемент «%1» без сумм пропущен.").arg(QString::fromStdString(childPath));
                continue;
            }
            element(c, childPath, *row);
        }
    }

private:
    void element(const xmlNode *n, const std::string &path, const EfilingMap::Row &row)
    {
        const QString label = QString::fromStdString(path);
        // The role decides two things: whether the element's own amounts are read and whether its
        // children are visited. Roles that leave the switch by break do both, the container roles
        // only the second, Skip and Detail neither.
        switch (row.role) {
        case Role::Statement:
        case Role::Unmapped:
        case Role::Group:
        case Role::Ignored:
            // The element's own attributes are not read as amounts, but its children still go
            // through the map. So an unknown child with a figure is refused even below an Ignored
            // element.
            statement(n, path);
            return;
        case Role::Skip:
            // Nothing below is visited, so rule 13 does not apply there. The user is told only
            // when a nonzero figure is left out.
            if (holdsFigure(n))
                out_.notes << QStringLiteral("«%1» не используется при импорте.").arg(label);
            return;
        case Role::Detail:
            out_.notes << QStringLiteral("Расшифровка «%1» (%2) не считывается: она уже входит в строку.")
                              .arg(attribute(n, "НаимПок").value_or(QString()), label);
            return;
        case Role::Extra:
            out_.notes << QStringLiteral("Дополнительная строка «%1» (%2) добавлена к строке %3.")
                              .arg(attribute(n, "НаимПок").value_or(QString()), label)
                              .arg(row.code);
            // Falling into the next case adds no second note, as both of its branches test for
            // FillIn again. An extra line goes straight on to the amounts, where it is added under
            // the line code of its row.
            [[fallthrough]];
        case Role::FillIn:
            // Five-digit codes are lines of their own; others add to the line.
            if (row.role == Role::FillIn && row.code > 9999)
                out_.notes << QStringLiteral("Вписываемый показатель «%1» (%2) считан отдельной строкой.")
                                  .arg(attribute(n, "НаимВпсПкз").value_or(QString()), label);
            else if (row.role == Role::FillIn)
                out_.notes << QStringLiteral("Вписываемый показатель «%1» (%2) добавлен к строке %3.")
                                  .arg(attribute(n, "НаимВпсПкз").value_or(QString()), label)
                                  .arg(row.code);
            [[fallthrough]];
        case Role::Line:
        case Role::Total:
            break;
        }
        // The kind of the row names the set of attributes that hold amounts and the column each
        // belongs to. The container roles never get here, and for the figure roles parseEfilingMap
        // has made sure that the kind is known.
        const auto attrs = map_.attributes.find(row.kind);
        if (attrs != map_.attributes.end())
            for (const auto &[attr, column] : attrs->second) {
                const std::optional<QString> text = attribute(n, attr);
                // A missing attribute leaves the column as it was; it is not recorded as zero.
                if (!text)
                    continue;
                Amount v;
                // Present but not a whole number, such as "12.5" or "-", ends the import, since
                // dropping the value would silently change the line.
                if (!parseAmount(*text, v))
                    throw Refusal(9, QStringLiteral("Значение «%1» (%2, строка %3, графа «%4») не является числом.")
                                         .arg(*text, QString::fromStdString(path).section(QLatin1Char('/'), -1) +
                                                         QStringLiteral(", строка формы %1").arg(row.code))
                                         .arg(xmlGetLineNo(n))
                                         .arg(QString::fromStdString(attr)));
                // Amounts are added, not assigned, so elements that share a line code accumulate:
                // a line of 100 and an extra line of 50 with the same code make 150. This is why
                // refuseRepeats has to run before the walk.
                out_.statements.add(row.code, column, v);
            }
        statement(n, path);   // the lines of a total, the breakdown of a line
    }

    const EfilingMap &map_;
    EfilingFile &out_;
};

// The encoding named by the XML declaration, "" without one.
QString declaredEncoding(const QByteArray &bytes)
{
    // Latin-1 maps each byte to one character, so the pattern can be applied before the encoding
    // is known, and the UTF-8 mark EF BB BF appears as three characters. `<?xml version="1.0"
    // encoding="windows-1251"?>` gives "windows-1251". Only the first 200 bytes are searched.
    static const QRegularExpression decl(QStringLiteral("^(?:\\xEF\\xBB\\xBF)?<\\?xml[^>]*\\sencoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    return decl.match(QString::fromLatin1(bytes.left(200))).captured(1);
}

// The encodings a file may be written in.
bool acceptedEncoding(const QString &name)
{
    // Letter case is folded, so "Windows-1251" and "utf-8" pass. Both the name found in the raw
    // bytes and the one the parser reports are checked here.
    const QString n = name.toUpper();
    return n == QLatin1String("WINDOWS-1251") || n == QLatin1String("CP1251") || n == QLatin1String("UTF-8")
           || n == QLatin1String("UTF8");
}

[[noreturn]] void refuseEncoding(const QString &fileName)
{
    throw Refusal(3, QStringLiteral("Кодировка файла «%1» не поддерживается; ожидается windows-1251.").arg(fileName));
}

// An element the format allows once, given again, would be added to the
// first (a second balance doubles every figure) or lost (a second document,
// a second firm): refused, naming it. `shown` is the element's path from the
// root; `below` the same below Документ, where the map's paths are, or
// nullopt above it.
void refuseRepeats(const xmlNode *n, const std::string &shown, const std::optional<std::string> &below,
                   const EfilingMap &map)
{
    // The count starts anew for each parent, so the same name under two different parents is no
    // repeat.
    std::map<std::string, int> seen;
    for (const xmlNode *c = n->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = reinterpret_cast<const char *>(c->name);
        // The map's path of the child, which exists only from Документ down. Файл gets nullopt;
        // Документ, as a child of the root, gets the empty string; its child СвНП gets "СвНП", and
        // the next level "СвНП/НПЮЛ".
        std::optional<std::string> path;
        if (below)
            path = below->empty() ? name : *below + "/" + name;
        else if (n->parent && n->parent->type == XML_DOCUMENT_NODE && name == kDocument)
            path = std::string();
        // Above Документ, and for Документ itself, the map has nothing to say and the limit is
        // one. Elsewhere the map's "@repeats" rows may raise it.
        const int most = path && !path->empty() ? map.mayRepeat(*path, name) : 1;
        const std::string childShown = shown.empty() ? name : shown + "/" + name;
        const QString where = QString::fromStdString(childShown);
        // The element is counted before the comparison, so the refusal names the line of the first
        // one too many: the second where one is allowed, the fourth where three are.
        if (++seen[name] > most) {
            if (most == 1)
                throw Refusal(19, QStringLiteral("Элемент «%1» (строка %2) повторяется, а по формату версии %3 он может "
                                                 "быть только один; импорт остановлен, чтобы не сложить и не потерять "
                                                 "суммы.")
                                      .arg(where)
                                      .arg(xmlGetLineNo(c))
                                      .arg(QString::fromStdString(map.version)));
            throw Refusal(19, QStringLiteral("Элемент «%1» (строка %2) встречается больше %3 раз, а по формату версии %4 "
                                             "допускается не более %3; импорт остановлен, чтобы не потерять суммы.")
                                  .arg(where)
                                  .arg(xmlGetLineNo(c))
                                  .arg(most)
                                  .arg(QString::fromStdString(map.version)));
        }
        // The check goes through the whole tree, including elements the walk later passes over,
        // such as the data of the firm.
        refuseRepeats(c, childShown, path, map);
    }
}

// The first thing libxml2 reported while parsing: later reports follow from
// it (a tag left open is reported again at the end of the file). Kept
// through the structured handler, which also keeps the library from
// writing to standard error.
struct ParseFailure {
    // Tells a parse that failed without any report from one whose first error was recorded;
    // refuseParse words the two differently.
    bool seen = false;
    // What int1 holds depends on the error: the line of the opening tag for a mismatched closing
    // tag, the character code for a forbidden character, the limit for excessive depth.
    int domain = 0, code = 0, line = 0, int1 = 0;
    QString str1, str2, message;
    int parserLine = 0;   // where the parser stood at its last report
    // The input ended with this element open (reported after whatever the
    // cut left half-written: an attribute, a tag).
    QString openAtEnd;
    int openAtEndLine = 0;
};

#if LIBXML_VERSION >= 21200
// From libxml2 2.12 on, the handler type takes a pointer to a const error. The signature has to
// match the library's type exactly, or keepFailure cannot be passed to xmlSetStructuredErrorFunc.
void keepFailure(void *data, const xmlError *e)
#else
void keepFailure(void *data, xmlErrorPtr e)
#endif
{
    auto *f = static_cast<ParseFailure *>(data);
    // Warnings do not make a parse fail, and letting one in would take the place of the first real
    // error.
    if (!e || e->level < XML_ERR_ERROR)
        return;
    if (e->domain == XML_FROM_PARSER && e->line > 0)
        f->parserLine = e->line;
    // Must stand before the return on `seen`: in a file cut short the report of the open element
    // often comes second, after the one about a half-written attribute.
    if (e->code == XML_ERR_TAG_NOT_FINISHED && f->openAtEnd.isEmpty() && e->str1) {
        f->openAtEnd = QString::fromUtf8(e->str1);
        f->openAtEndLine = e->int1;
    }
    if (f->seen)
        return;
    f->seen = true;
    f->domain = e->domain;
    f->code = e->code;
    f->line = e->line;
    f->int1 = e->int1;
    // The strings are copied because the error belongs to the library, which may reuse it for the
    // next report, while refuseParse reads them after the parse is over. simplified() also removes
    // the line break that libxml2 puts at the end of its messages.
    f->str1 = e->str1 ? QString::fromUtf8(e->str1) : QString();
    f->str2 = e->str2 ? QString::fromUtf8(e->str2) : QString();
    f->message = e->message ? QString::fromUtf8(e->message).simplified() : QString();
}

// Puts keepFailure in place for the lifetime of the object and then restores the earlier handler.
// The setting belongs to the library and not to one parser, so without the restoring, later
// libxml2 use elsewhere would write into a ParseFailure that is gone. The ParseFailure must
// outlive this object.
class CatchFailure {
public:
    // The initialisers run before the body, so the previous handler and context are saved before
    // they are replaced.
    explicit CatchFailure(ParseFailure &f) : handler_(xmlStructuredError), context_(xmlStructuredErrorContext)
    {
        xmlSetStructuredErrorFunc(&f, keepFailure);
    }
    ~CatchFailure() { xmlSetStructuredErrorFunc(context_, handler_); }
    CatchFailure(const CatchFailure &) = delete;
    CatchFailure &operator=(const CatchFailure &) = delete;

private:
    xmlStructuredErrorFunc handler_;
    void *context_;
};

// Why a file did not parse, in the words of the import: a sentence for each
// reason a user's file meets, with libxml2's own text after it where the
// sentence does not already say all it says.
[[noreturn]] void refuseParse(const ParseFailure &f, const QString &fileName, const QByteArray &bytes,
                              const QString &declared)
{
    // Some reports carry no line, and then the parser's last known position is used.
    int line = f.line > 0 ? f.line : f.parserLine;
    // Undecodable bytes are reported under several domains and codes. XML_ERR_INVALID_CHAR also
    // stands for a properly encoded character that XML forbids, and only the message text
    // separates the two; the latter goes on to the switch below.
    const bool badBytes = f.domain == XML_FROM_I18N || (f.domain == XML_FROM_IO && f.code == XML_IO_ENCODER)
                          || f.code == XML_ERR_INVALID_ENCODING
                          || (f.code == XML_ERR_INVALID_CHAR && f.message.startsWith(QLatin1String("Input is not proper")));
    // Begins with its own line break, or is wholly empty, so it can fill the last place of any
    // message without leaving a gap.
    const QString library = f.message.isEmpty() ? QString() : QStringLiteral("\nСообщение libxml2: ") + f.message;
    if (f.code == XML_ERR_UNSUPPORTED_ENCODING || f.code == XML_ERR_UNKNOWN_ENCODING)
        refuseEncoding(fileName);
    // Without a declaration the file is read as UTF-8; what fails then is
    // nearly always a windows-1251 file saved without its first line.
    if (badBytes && declared.isEmpty())
        throw Refusal(3, QStringLiteral("В первой строке файла «%1» не объявлена кодировка, поэтому он читается как "
                                        "UTF-8, но в нем есть байты, недопустимые в UTF-8 (строка %2): файл, вероятно, "
                                        "в кодировке windows-1251, и тогда его первой строкой должно быть "
                                        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>.%3")
                             .arg(fileName)
                             .arg(line)
                             .arg(library));
    // The case above has already thrown when nothing was declared, so there is an encoding to name
    // here.
    if (badBytes)
        throw Refusal(3, QStringLiteral("В файле «%1» есть байты, недопустимые в кодировке %2 (строка %3): файл, "
                                        "вероятно, сохранен в другой кодировке, чем объявлена в его первой строке.%4")
                             .arg(fileName, declared)
                             .arg(line)
                             .arg(library));
    QString reason;
    bool withLibrary = false;
    // A file cut short: whatever its last half-written tag gave first, the
    // file's end is the cause (a mismatched closing tag is not).
    const int code = !f.openAtEnd.isEmpty() && f.code != XML_ERR_TAG_NAME_MISMATCH ? int(XML_ERR_TAG_NOT_FINISHED) : f.code;
    switch (code) {
    case XML_ERR_DOCUMENT_EMPTY:
    case XML_ERR_DOCUMENT_START:
        // The bytes are needed only here, to tell a file that is empty or all blanks from one that
        // has content but no element.
        reason = bytes.trimmed().isEmpty() ? QStringLiteral("файл пуст")
                                           : QStringLiteral("это не XML: в начале файла нет ни одного элемента");
        break;
    case XML_ERR_DOCUMENT_END:
    case XML_ERR_EXTRA_CONTENT:
        reason = QStringLiteral("после конца корневого элемента в файле есть еще текст или элементы");
        break;
    case XML_ERR_TAG_NOT_FINISHED:
        reason = QStringLiteral("файл обрывается, не закрыт элемент «%1» из строки %2; вероятно, файл записан или "
                                "скопирован не до конца")
                     .arg(f.openAtEnd)
                     .arg(f.openAtEndLine);
        line = std::max(line, f.parserLine);   // where the file ends
        break;
    case XML_ERR_TAG_NAME_MISMATCH:
        // str1 is the element that is open, int1 the line it was opened on and str2 the name in
        // the closing tag that does not fit it.
        reason = QStringLiteral("элемент «%1» из строки %2 закрыт тегом «%3»").arg(f.str1).arg(f.int1).arg(f.str2);
        break;
    case XML_ERR_GT_REQUIRED:
        reason = f.str1.isEmpty() ? QStringLiteral("тег не закончен знаком «>»")
                                  : QStringLiteral("тег элемента «%1» не закончен знаком «>»").arg(f.str1);
        break;
    case XML_ERR_LTSLASH_REQUIRED:
        reason = QStringLiteral("нет закрывающего тега");
        withLibrary = true;
        break;
    case XML_ERR_INVALID_CHAR:
        reason = f.int1 > 0 ? QStringLiteral("в файле недопустимый в XML символ с кодом %1").arg(f.int1)
                            : QStringLiteral("в файле недопустимый в XML символ");
        break;
    case XML_ERR_INVALID_HEX_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_CHARREF:
        reason = QStringLiteral("неверная ссылка на символ («&#…;»)");
        withLibrary = true;
        break;
    case XML_ERR_ATTRIBUTE_REDEFINED:
        reason = QStringLiteral("атрибут «%1» указан у элемента дважды").arg(f.str1);
        break;
    case XML_ERR_LT_IN_ATTRIBUTE:
        reason = QStringLiteral("в значении атрибута стоит знак «<» (его записывают как «&lt;»)");
        break;
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
        reason = QStringLiteral("значение атрибута не взято в кавычки");
        break;
    case XML_ERR_ATTRIBUTE_NOT_FINISHED:
        reason = QStringLiteral("значение атрибута не закрыто кавычкой");
        break;
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
        reason = QStringLiteral("у атрибута «%1» нет значения").arg(f.str1);
        break;
    case XML_ERR_EQUAL_REQUIRED:
        reason = QStringLiteral("после имени атрибута нет знака «=»");
        break;
    case XML_ERR_SPACE_REQUIRED:
        reason = QStringLiteral("атрибуты записаны неверно (нет пробела между ними или кавычки)");
        withLibrary = true;
        break;
    case XML_ERR_NAME_REQUIRED:
        // The library uses the same code for a bad element or attribute name, so the beginning of
        // its message is the only way to recognise a lone "&".
        if (f.message.startsWith(QLatin1String("xmlParseEntityRef"))) {   // "&" with no name after it
            reason = QStringLiteral("знак «&» не начинает ссылку (в тексте его записывают как «&amp;»)");
            break;
        }
        reason = QStringLiteral("неверное имя элемента или атрибута");
        withLibrary = true;
        break;
    case XML_ERR_NAME_TOO_LONG:
        reason = QStringLiteral("слишком длинное имя элемента или атрибута");
        break;
    case XML_ERR_ENTITYREF_NO_NAME:
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
        reason = QStringLiteral("знак «&» не начинает ссылку (в тексте его записывают как «&amp;»)");
        break;
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
        reason = QStringLiteral("ссылка на неизвестную сущность «&%1;»").arg(f.str1);
        break;
    case XML_ERR_ENTITY_LOOP:
        reason = QStringLiteral("сущности ссылаются друг на друга по кругу");
        break;
    case XML_ERR_COMMENT_NOT_FINISHED:
        reason = QStringLiteral("комментарий не закрыт («-->»)");
        break;
    case XML_ERR_CDATA_NOT_FINISHED:
        reason = QStringLiteral("раздел CDATA не закрыт («]]>»)");
        break;
    case XML_ERR_PI_NOT_FINISHED:
        reason = QStringLiteral("инструкция «<?%1» не закрыта («?>»)").arg(f.str1);
        break;
    case XML_ERR_MISPLACED_CDATA_END:
        reason = QStringLiteral("в тексте стоит «]]>»");
        break;
    case XML_ERR_RESERVED_XML_NAME:
        reason = QStringLiteral("объявление «<?xml …?>» стоит не в самом начале файла");
        break;
    case XML_ERR_XMLDECL_NOT_STARTED:
    case XML_ERR_XMLDECL_NOT_FINISHED:
    case XML_ERR_STANDALONE_VALUE:
    case XML_ERR_ENCODING_NAME:
    case XML_ERR_MISSING_ENCODING:
    case XML_ERR_VERSION_MISSING:
    case XML_ERR_UNKNOWN_VERSION:
    case XML_WAR_UNKNOWN_VERSION:
        reason = QStringLiteral("неверное объявление «<?xml …?>» в первой строке");
        withLibrary = true;
        break;
    case XML_ERR_NO_MEMORY:
        reason = QStringLiteral("недостаточно памяти");
        break;
    case XML_ERR_INTERNAL_ERROR:
        // The parser's depth limit (the statements nest a few levels).
        if (f.message.startsWith(QLatin1String("Excessive depth"))) {
            reason = QStringLiteral("элементы вложены глубже %1 уровней, в файле отчетности так не бывает").arg(f.int1);
            break;
        }
        // An internal error other than the depth limit has no sentence of its own and gets the
        // general one with its code.
        [[fallthrough]];
    default:
        // Without a recorded error there is no code worth showing, so the number is left out.
        reason = f.seen ? QStringLiteral("ошибка разбора XML (код %1)").arg(code) : QStringLiteral("ошибка разбора");
        withLibrary = true;
        break;
    }
    throw Refusal(2, QStringLiteral("Файл «%1» не является корректным XML-документом: %2 (строка %3).%4")
                         .arg(fileName, reason)
                         .arg(line)
                         .arg(withLibrary ? library : QString()));
}

struct DocFree {
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
// Freeing the parser context does not free the document it produced, which is why the two have
// separate owners.
struct CtxtFree {
    void operator()(xmlParserCtxt *c) const { xmlFreeParserCtxt(c); }
};

} // namespace

// Reads one table into a map. Rows that begin with '@' set properties of the version; the others
// describe one element path each. A directive is recognised by its name together with its number
// of cells, so a known one with a wrong count ends up in the branch for unknown directives and
// throws. The first fault found rejects the whole table.
EfilingMap parseEfilingMap(std::string_view text, const std::string &version, const std::string &name)
{
    EfilingMap map;
    map.version = version;
    // Used only in messages: version "5.10" without a name gives "map-5.10.tsv".
    const std::string file = name.empty() ? "map-" + version + ".tsv" : name;
    for (const auto &row : tableRows(text)) {
        const std::string where = file + ", «" + row[0] + "»";
        if (row[0] == "@enabled") {
            // A value other than "no" has to be given: the bare directive leaves the map switched
            // off.
            map.enabled = row.size() > 1 && row[1] != "no";
        } else if (row[0] == "@knd" && (row.size() == 2 || (row.size() == 3 && row[2] == "simplified"))) {
            map.knd = row[1];
            // The condition admits a third cell only if it is "simplified", so the number of cells
            // alone decides.
            map.simplified = row.size() == 3;
        } else if (row[0] == "@period" && (row.size() == 2 || (row.size() == 3 && row[2] == "uncertain"))) {
            // The stored flag means "uncertain": readEfiling accepts such a period code but adds a
            // warning.
            map.periods[row[1]] = row.size() == 3;
        } else if (row[0] == "@unverified" && row.size() == 1) {
            map.unverified = true;
        } else if (row[0] == "@usual" && row.size() == 3) {
            // Years outside this range only bring a warning, unlike those outside "@years" below,
            // which are refused with rule 7.
            map.usualFirst = std::atoi(row[1].c_str());
            map.usualLast = std::atoi(row[2].c_str());
        } else if (row[0] == "@years" && row.size() == 3) {
            map.firstYear = std::atoi(row[1].c_str());
            map.lastYear = std::atoi(row[2].c_str());
        } else if (row[0] == "@okei" && row.size() == 3) {
            // The order of the table is kept, as readEfiling lists the permitted codes from here
            // when it refuses a unit.
            map.units.emplace_back(row[1], QString::fromStdString(row[2]));
        } else if (row[0] == "@attr" && row.size() == 4) {
            ModernColumn c;
            if (!parseModernColumn(row[3], c))
                throw Error(where + ": неизвестная графа «" + row[3] + "»");
            // One kind collects several pairs of attribute and column. These rows must come before
            // the first figure row of that kind, because the check of figure rows below looks the
            // kind up at once.
            map.attributes[row[1]].emplace_back(row[2], c);
        } else if (row[0] == "@field" && row.size() == 3 && row[2].find('@') != std::string::npos) {
            map.fields[row[1]] = row[2];
        } else if (row[0] == "@repeats" && row.size() == 3) {
            // atoi gives 0 for text that is no number, so such a cell is caught by the same test
            // as a limit below 2.
            const int most = std::atoi(row[2].c_str());
            if (most < 2 || !map.repeats.emplace(row[1], most).second)
                throw Error(where + ": «" + row[1] + "» повторяется или число «" + row[2] + "» меньше 2");
        } else if (row[0].front() == '@') {
            throw Error(where + ": неизвестное указание");
        } else {
            if (row.size() != 4 && row.size() != 5)
                throw Error(where + ": строка не из четырех или пяти граф");
            EfilingMap::Row r;
            r.path = row[0];
            if (row.size() == 5) {
                if (row[4].empty() || std::string_view("VSU").find(row[4][0]) == std::string_view::npos)
                    throw Error(where + ": состояние строки «" + row[4] + "» не V, S и не U");
                r.status = row[4][0];
            }
            r.role = parseRole(row[3], where);
            // The second cell has two meanings: the code of the form for a whole statement, the
            // line code for everything else. "-" leaves the row without a line code.
            if (r.role == Role::Statement || r.role == Role::Unmapped)
                r.form = row[1];
            else if (row[1] != "-") {
                r.code = std::atoi(row[1].c_str());
                // A code that the list of lines does not know is refused while loading, so that an
                // amount is never added to a line that does not exist.
                if (!modernLine(r.code))
                    throw Error(where + ": нет строки " + row[1] + " в modern-lines.tsv");
            }
            r.kind = row[2] == "-" ? std::string() : row[2];
            const bool figures =
                r.role == Role::Line || r.role == Role::Total || r.role == Role::Extra || r.role == Role::FillIn;
            // A row that yields amounts needs both a line to add them to and a kind whose
            // attributes are known; otherwise Walker would pass its figures over without a word.
            if (figures && (!r.code || !map.attributes.count(r.kind)))
                throw Error(where + ": у строки нет кода или вида «" + row[2] + "»");
            if (r.path.rfind("*/", 0) == 0)
                map.anywhere[r.path.substr(2)] = r;
            else if (!map.rows.emplace(r.path, r).second)
                throw Error(where + ": путь повторяется");
        }
    }
    return map;
}

int EfilingMap::mayRepeat(const std::string &path, const std::string &name) const
{
    if (const auto it = repeats.find(path); it != repeats.end())
        return it->second;
    if (const auto it = repeats.find("*/" + name); it != repeats.end())
        return it->second;
    return 1;
}

// Built on the first call and kept to the end of the program, so pointers into it, such as those
// efilingMap returns, stay valid. If a table is faulty the Error leaves through this call, and the
// next call tries to build the maps again.
const std::map<std::string, EfilingMap> &efilingMaps()
{
    static const std::map<std::string, EfilingMap> maps = [] {
        std::map<std::string, EfilingMap> m;
        // One map-<version>.tsv per format version.
        // One map-<version>.tsv per format version of the full statements,
        // map-<form>-<version>.tsv for another document's.
        for (std::string_view name : embeddedTables())
            if (name.size() > 8 && name.substr(0, 4) == "map-" && name.substr(name.size() - 4) == ".tsv") {
                // The eight characters cut off are "map-" and ".tsv"; the length test above keeps
                // the key from being empty. "map-5.10.tsv" gives the key "5.10", where rfind finds
                // no '-' and npos + 1 is 0, so the version is the whole key. "map-abc-5.10.tsv"
                // gives the key "abc-5.10" and the version "5.10".
                const std::string key(name.substr(4, name.size() - 8));
                const std::string version = key.substr(key.rfind('-') + 1);
                m.emplace(key, parseEfilingMap(embeddedTable(name), version, std::string(name)));
            }
        return m;
    }();
    return maps;
}

// Both values have to match, since a version number means something only together with its
// document. A map that is switched off counts as absent, so its version is reported as
// unsupported. Null means no match.
const EfilingMap *efilingMap(const QString &knd, const QString &version)
{
    for (const auto &[key, map] : efilingMaps())
        if (map.enabled && QString::fromStdString(map.knd) == knd && QString::fromStdString(map.version) == version)
            return &map;
    return nullptr;
}

QString supportedVersions()
{
    // The full statements first, each kind by version.
    std::vector<const EfilingMap *> enabled;
    for (const auto &[key, map] : efilingMaps())
        if (map.enabled)
            enabled.push_back(&map);
    // false sorts before true, which puts the full statements first. Versions are compared as
    // text.
    std::stable_sort(enabled.begin(), enabled.end(), [](const EfilingMap *a, const EfilingMap *b) {
        return std::make_pair(a->simplified, a->version) < std::make_pair(b->simplified, b->version);
    });
    QStringList v;
    for (const EfilingMap *map : enabled)
        v << QString::fromStdString(map->version) + (map->simplified ? QStringLiteral(" (упрощенная)") : QString());
    return v.join(QStringLiteral(", "));
}

// The order of the steps matters. The map can be chosen only once КНД and version are read, and
// repeats are refused before any field or amount is taken, so that looking up the first child of a
// name is unambiguous. Any refusal throws, and the owning pointers then free the parser and the
// tree.
EfilingFile readEfiling(const QByteArray &bytes, const QString &fileName)
{
    // A name with a line break is written as \n: a message is one line.
    const QString shown = listed(fileName);
    // Tested here as well as in readInputFile, because bytes may also be handed in without going
    // through it.
    if (bytes.size() > kMaxEfilingBytes)
        throw Refusal(1, QStringLiteral("Не удалось прочитать файл «%1»: файл больше %2 МБ, отчетность такой не бывает.")
                             .arg(shown)
                             .arg(kMaxEfilingBytes / (1024 * 1024)));
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt)
        throw Refusal(1, QStringLiteral("Не удалось прочитать файл «%1»: недостаточно памяти.").arg(shown));
    // An encoding the import does not read is refused before the parser
    // decodes by it: windows-1251 bytes read as CP866 or ISO-8859-1 make
    // letters that no XML name may hold, and the file would be called
    // broken rather than written in another encoding.
    const QString declaredName = declaredEncoding(bytes);
    // No declaration is not an error at this point; the parser then works the encoding out for
    // itself.
    if (!declaredName.isEmpty() && !acceptedEncoding(declaredName))
        refuseEncoding(shown);
    // No network, no DTD, no entity substitution; the parser keeps its own
    // depth and size limits (no XML_PARSE_HUGE).
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    ParseFailure failure;
    std::unique_ptr<xmlDoc, DocFree> doc;
    {
        // The inner block limits the handler to the parse itself, so the old one is back before
        // anything is thrown below.
        CatchFailure catching(failure);
        doc.reset(xmlCtxtReadMemory(ctxt.get(), bytes.constData(), int(bytes.size()), nullptr, nullptr, options));
    }
    // Recovery is not among the options, so an ill-formed file gives no tree at all and the code
    // below never sees half a document.
    if (!doc)
        refuseParse(failure, shown, bytes, declaredName);
    // A declaration the pattern above does not see (UTF-16, whose bytes are
    // not ASCII), as the parser found it.
    if (const QString declared = utf8(doc->encoding); !declared.isEmpty() && !acceptedEncoding(declared))
        refuseEncoding(shown);
    // Entities are declared in a DOCTYPE, so refusing it leaves only the predefined ones and
    // character references in the files that pass.
    if (doc->intSubset || doc->extSubset)
        throw Refusal(2, QStringLiteral("Файл «%1» не является корректным XML-документом: объявление DOCTYPE в файле "
                                        "обмена не допускается (строка %2).")
                             .arg(shown)
                             .arg(doc->intSubset ? xmlGetLineNo(reinterpret_cast<xmlNode *>(doc->intSubset)) : 1));

    const xmlNode *root = xmlDocGetRootElement(doc.get());
    const xmlNode *document = root && named(root, kRoot) ? child(root, kDocument) : nullptr;
    // The message names the outermost element that is missing: Файл when the root is another one,
    // Документ when only that is absent.
    if (!document)
        throw Refusal(4, QStringLiteral("Файл не является файлом обмена с налоговым органом: нет элемента «%1».")
                             .arg(root && named(root, kRoot) ? QString::fromUtf8(kDocument) : QString::fromUtf8(kRoot)));
    const QString knd = attribute(document, kKndAttr).value_or(QString());
    if (knd != QLatin1String(kStatementsKnd) && knd != QLatin1String(kSimplifiedKnd))
        throw Refusal(5, QStringLiteral("Файл содержит документ КНД %1, а не бухгалтерскую (финансовую) отчетность "
                                        "(КНД 0710099 или упрощенную, КНД 0710096).")
                             .arg(knd));
    const QString version = attribute(root, kVersionAttr).value_or(QString());
    const EfilingMap *found = efilingMap(knd, version);
    if (!found) {
        // A version of the other document: the КНД is what is wrong.
        QString other;
        // Reached only when no enabled map has both values, so a map that matches on version here
        // belongs to the other КНД.
        for (const auto &[key, m] : efilingMaps())
            if (m.enabled && QString::fromStdString(m.version) == version)
                other = QStringLiteral(" Версия %1 — формат %2 (КНД %3), а в файле КНД %4.")
                            .arg(version,
                                 m.simplified ? QStringLiteral("упрощенной бухгалтерской отчетности")
                                              : QStringLiteral("бухгалтерской (финансовой) отчетности"),
                                 QString::fromStdString(m.knd), knd);
        throw Refusal(6, QStringLiteral("Версия формата %1 не поддерживается. Поддерживаются: %2.%3")
                             .arg(version, supportedVersions(), other));
    }
    const EfilingMap &map = *found;
    // Starts from the document node instead of the root, so that refuseRepeats can recognise
    // Документ by its grandparent. The cast works because xmlDoc begins with the same fields as
    // xmlNode, among them type, children and parent.
    refuseRepeats(reinterpret_cast<const xmlNode *>(doc.get()), std::string(), std::nullopt, map);

    EfilingFile out;
    StatementsHeader &h = out.header;
    h.version = version;
    h.simplified = map.simplified;
    out.statements.setSimplified(map.simplified);
    const QString period = field(document, map, "period").value_or(QString());
    const QString year = field(document, map, "year").value_or(QString());
    static const QRegularExpression yearShape(QStringLiteral("^\\d{4}$"));
    // Anything but four digits becomes year 0, which the range test below refuses for a map whose
    // first year is positive.
    h.year = yearShape.match(year).hasMatch() ? year.toInt() : 0;
    // A map that lists no period codes admits just "34", and without a warning.
    const auto admitted = map.periods.empty() ? std::map<std::string, bool>{{"34", false}} : map.periods;
    const auto periodCode = admitted.find(period.toStdString());
    if (periodCode == admitted.end() || h.year < map.firstYear || h.year > map.lastYear)
        throw Refusal(7, QStringLiteral("Файл не содержит годовой отчетности (код периода %1, отчетный год «%2»).")
                             .arg(period, year));
    if (periodCode->second)
        out.warnings << QStringLiteral("Код периода %1 не означает обычный годовой отчет (значение кода не "
                                       "установлено); данные считаются отчетностью за %2 год (01.01–31.12)")
                            .arg(period)
                            .arg(h.year);
    h.okei = field(document, map, "okei").value_or(QString());
    QStringList units;
    // The loop goes on after a match because the full list of codes is needed for the refusal. A
    // code that is missing or not listed leaves the unit empty, which is the sign tested below.
    for (const auto &[code, unit] : map.units) {
        units << QString::fromStdString(code);
        if (h.okei == QString::fromStdString(code))
            h.unit = unit;
    }
    if (h.unit.isEmpty())
        throw Refusal(10, QStringLiteral("Недопустимая единица измерения (код по ОКЕИ «%1») для версии формата %2. "
                                         "Допустимы: %3.")
                              .arg(h.okei, version, units.join(QStringLiteral(", "))));
    h.firm = field(document, map, "firm").value_or(QString()).trimmed();
    h.inn = field(document, map, "inn").value_or(QString()).trimmed();
    h.kpp = field(document, map, "kpp").value_or(QString()).trimmed();
    // Either of the two is enough. Both were trimmed, so a value of blanks counts as missing.
    if (h.firm.isEmpty() && h.inn.isEmpty())
        throw Refusal(16, QStringLiteral("В файле не указаны ни наименование, ни ИНН организации."));
    // Missing or not a number becomes 0, which brings no warning about a correction further down.
    h.correction = field(document, map, "correction").value_or(QString()).toInt();
    if (const auto approved = field(document, map, "approved")) {
        // Any value other than "1" is read as "не подлежит"; without the attribute the approval
        // stays empty. The approving body, if given, follows in brackets.
        h.approval = *approved == QLatin1String("1") ? QStringLiteral("подлежит") : QStringLiteral("не подлежит");
        if (const auto by = field(document, map, "approver"); by && !by->trimmed().isEmpty())
            h.approval += QStringLiteral(" (%1)").arg(by->trimmed());
    }

    h.okved = field(document, map, "okved").value_or(QString()).trimmed();
    h.okpo = field(document, map, "okpo").value_or(QString()).trimmed();
    h.okfs = field(document, map, "okfs").value_or(QString()).trimmed();
    if (map.unverified)
        out.warnings << QStringLiteral("Файл прочитан по описанию версии формата %1, не сверенному с официальной "
                                       "схемой ФНС")
                            .arg(version);
    if (h.year < map.usualFirst || h.year > map.usualLast)
        out.warnings << QStringLiteral("Версия формата %1 необычна для отчетности за %2 год").arg(version).arg(h.year);
    if (!h.inn.isEmpty() && !innValid(h.inn))
        out.warnings << innWarning(h.inn);
    const QString fileId = attribute(root, kFileIdAttr).value_or(QString());
    // Only the last suffix and the folders are cut off: "archive.zip/a.b.xml" gives "a.b". The
    // comparison with the identifier is exact, and a difference is only a warning.
    const QString base = QFileInfo(fileName).completeBaseName();
    if (fileId != base)
        out.warnings << QStringLiteral("Идентификатор файла «%1» не совпадает с его именем «%2»").arg(listed(fileId), listed(base));
    if (h.correction > 0)
        out.warnings << QStringLiteral("Корректирующая отчетность, номер %1").arg(h.correction);
    if (const auto f = field(document, map, "explanations"))
        out.warnings << QStringLiteral("Пояснения в отдельном файле «%1» не импортируются").arg(*f);
    if (const auto f = field(document, map, "audit"))
        out.warnings << QStringLiteral("Аудиторское заключение в отдельном файле «%1» не импортируется").arg(*f);

    Walker walk(map, out);
    for (const xmlNode *c = document->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        const std::string name = reinterpret_cast<const char *>(c->name);
        const auto row = map.rows.find(name);
        if (row == map.rows.end())
            continue;   // the firm, the signer, the auditor: not statements
        if (row->second.role == Role::Unmapped) {
            out.warnings << QStringLiteral("Отчет «%1» (ОКУД %2) не импортируется")
                                .arg(QString::fromStdString(name), QString::fromStdString(row->second.form));
            // A report whose elements the map lists is read for what is
            // not among them: a figure there is refused, not lost unseen.
            const auto below = map.rows.lower_bound(name + "/");
            // The map is sorted, so the first key not less than "name/" is the first row below
            // this report if there is one; the prefix test rules out a key that belongs to some
            // other element.
            if (below != map.rows.end() && below->first.rfind(name + "/", 0) == 0)
                walk.statement(c, name);
            continue;
        }
        if (row->second.role != Role::Statement)
            continue;
        // Collected for the balance test at the end, which asks for the form 0710001.
        out.forms.insert(row->second.form);
        walk.statement(c, name);
    }
    // Both calls need every statement to have been read, and they come before the balance test so
    // that it sees the amounts they leave.
    settleFillIns(out.statements, out.warnings);
    settleEquity(out.statements, out.warnings);
    if (!out.forms.count("0710001") || !out.statements.value(1600, ModernColumn::Y0)
        || !out.statements.value(1700, ModernColumn::Y0))
        throw Refusal(8, QStringLiteral("В файле нет бухгалтерского баланса (форма по ОКУД 0710001); импорт невозможен."));
    return out;
}

// Returns the contents of a regular file of at most `limit` bytes and refuses everything else with
// rule 1. A negative limit asks for the checks of path and file type alone and returns an empty
// array; ZipArchive uses it so before libzip opens the file.
QByteArray readInputFile(const QString &path, qint64 limit)
{
    const QString shown = listed(path);
    // Builds the refusal but does not throw it; each place that uses it has to write the throw.
    auto unreadable = [&](const QString &why) {
        return Refusal(1, QStringLiteral("Не удалось прочитать файл «%1»: %2.").arg(shown, why));
    };
    // Only a regular file is opened: a FIFO would wait for a writer, a
    // device give no end.
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        // Saved at once, because the lstat call below may overwrite errno.
        const int error = errno;
        struct stat own {};
        if (error == ELOOP)
            throw unreadable(QStringLiteral("ссылка ведет по кругу"));
        // stat follows links and lstat does not. If only the second succeeds, the link is there
        // and its target is missing, which deserves another message than a missing file.
        if (error == ENOENT && ::lstat(native.constData(), &own) == 0)
            throw unreadable(QStringLiteral("ссылка ведет на то, чего нет"));
        if (error == ENOENT || error == ENOTDIR)
            throw unreadable(QStringLiteral("такого файла нет"));
        if (error == EACCES)
            throw unreadable(QStringLiteral("нет прав на чтение"));
        throw unreadable(QString::fromStdString(shared::reasonOf(error)));
    }
    if (S_ISDIR(st.st_mode))
        throw unreadable(QStringLiteral("это папка, а не файл"));
    if (S_ISFIFO(st.st_mode))
        throw unreadable(QStringLiteral("это именованный канал (FIFO), а не файл"));
    if (!S_ISREG(st.st_mode))
        throw unreadable(QStringLiteral("это не обычный файл"));
    if (limit < 0)
        return {};
    // Refuses a large file before any of it is read; the size is tested again after reading
    // because the file may have grown in between.
    if (st.st_size > limit)
        throw unreadable(QStringLiteral("файл больше %1 МБ, отчетность такой не бывает").arg(limit / (1024 * 1024)));
    QFile f(path);
    // access is asked only after opening has failed, to give a missing permission the same wording
    // as above. Other failures are worded from Qt's own text.
    if (!f.open(QIODevice::ReadOnly))
        throw unreadable(::access(native.constData(), R_OK) != 0 && errno == EACCES ? QStringLiteral("нет прав на чтение")
                                                                                     : QString::fromStdString(shared::reasonOfText(f.errorString().toStdString())));
    // One byte more than allowed is requested, so a result longer than the limit proves the file
    // too large without reading the rest.
    const QByteArray bytes = f.read(limit + 1);
    // A failed read can also return fewer bytes, so the error is tested before the bytes are taken
    // for the whole file.
    if (f.error() != QFileDevice::NoError)
        throw unreadable(QString::fromStdString(shared::reasonOfText(f.errorString().toStdString())));
    if (bytes.size() > limit)
        throw unreadable(QStringLiteral("файл больше %1 МБ, отчетность такой не бывает").arg(limit / (1024 * 1024)));
    return bytes;
}

// The path goes along as the file name, since readEfiling uses it in messages and compares its
// base name with the identifier in the file.
EfilingFile readEfilingFile(const QString &path) { return readEfiling(readInputFile(path), path); }

} // namespace kesti::import
