#include "import/efiling.h"
#include "shared/systemerror.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdlib>
#include <memory>

namespace kesti::import {

namespace {

using Role = EfilingMap::Role;

Role parseRole(const std::string &text, const std::string &where)
{
    static const std::pair<const char *, Role> roles[] = {
        {"statement", Role::Statement}, {"unmapped", Role::Unmapped}, {"group", Role::Group},
        {"line", Role::Line}, {"total", Role::Total}, {"extra", Role::Extra},
        {"detail", Role::Detail}, {"skip", Role::Skip},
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
constexpr const char *kVersionAttr = "ВерсФорм";
constexpr const char *kFileIdAttr = "ИдФайл";
constexpr const char *kKndAttr = "КНД";
constexpr const char *kStatementsKnd = "0710099";
constexpr const char *kSimplifiedKnd = "0710096";

QString utf8(const xmlChar *s) { return s ? QString::fromUtf8(reinterpret_cast<const char *>(s)) : QString(); }
bool named(const xmlNode *n, const char *name)
{
    return n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, reinterpret_cast<const xmlChar *>(name));
}

struct XmlText {
    xmlChar *p = nullptr;
    ~XmlText() { xmlFree(p); }
};

// An attribute's value; nullopt when absent.
std::optional<QString> attribute(const xmlNode *n, const std::string &name)
{
    XmlText t{xmlGetProp(n, reinterpret_cast<const xmlChar *>(name.c_str()))};
    if (!t.p)
        return std::nullopt;
    return utf8(t.p);
}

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
    const auto it = map.fields.find(name);
    if (it == map.fields.end())
        return std::nullopt;
    const std::string &path = it->second;
    const size_t at = path.find('@');
    const xmlNode *n = doc;
    size_t pos = 0;
    while (n && pos < at) {
        const size_t slash = path.find('/', pos);
        n = child(n, path.substr(pos, slash - pos));
        pos = slash + 1;
    }
    if (!n)
        return std::nullopt;
    return attribute(n, path.substr(at + 1));
}

bool innValid(const QString &inn)
{
    auto digit = [&](int i) { return inn[i].digitValue(); };
    auto check = [&](std::initializer_list<int> weights) {
        int sum = 0, i = 0;
        for (int w : weights)
            sum += w * digit(i++);
        return sum % 11 % 10;
    };
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!digits.match(inn).hasMatch())
        return false;
    if (inn.size() == 10)
        return check({2, 4, 10, 3, 5, 9, 4, 6, 8}) == digit(9);
    if (inn.size() == 12)
        return check({7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) == digit(10)
               && check({3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8}) == digit(11);
    return false;
}

// An integer of at most 12 digits with an optional sign, as the schema types
// every amount.
bool parseAmount(const QString &text, Amount &out)
{
    static const QRegularExpression shape(QStringLiteral("^[+-]?[0-9]{1,12}$"));
    if (!shape.match(text).hasMatch())
        return false;
    out = Amount::fromCount(text.toLongLong() * Amount::kScale);
    return true;
}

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

class Walker {
public:
    Walker(const EfilingMap &map, EfilingFile &out) : map_(map), out_(out) {}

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
        switch (row.role) {
        case Role::Statement:
        case Role::Unmapped:
        case Role::Group:
            statement(n, path);
            return;
        case Role::Skip:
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
            [[fallthrough]];
        case Role::Line:
        case Role::Total:
            break;
        }
        const auto attrs = map_.attributes.find(row.kind);
        if (attrs != map_.attributes.end())
            for (const auto &[attr, column] : attrs->second) {
                const std::optional<QString> text = attribute(n, attr);
                if (!text)
                    continue;
                Amount v;
                if (!parseAmount(*text, v))
                    throw Refusal(9, QStringLiteral("Значение «%1» (%2, строка %3, графа «%4») не является числом.")
                                         .arg(*text, QString::fromStdString(path).section(QLatin1Char('/'), -1) +
                                                         QStringLiteral(", строка формы %1").arg(row.code))
                                         .arg(xmlGetLineNo(n))
                                         .arg(QString::fromStdString(attr)));
                out_.statements.add(row.code, column, v);
            }
        statement(n, path);   // the lines of a total, the breakdown of a line
    }

    const EfilingMap &map_;
    EfilingFile &out_;
};

struct DocFree {
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
};
struct CtxtFree {
    void operator()(xmlParserCtxt *c) const { xmlFreeParserCtxt(c); }
};

} // namespace

EfilingMap parseEfilingMap(std::string_view text, const std::string &version)
{
    EfilingMap map;
    map.version = version;
    const std::string file = "map-" + version + ".tsv";
    for (const auto &row : tableRows(text)) {
        const std::string where = file + ", «" + row[0] + "»";
        if (row[0] == "@enabled") {
            map.enabled = row.size() > 1 && row[1] != "no";
        } else if (row[0] == "@years" && row.size() == 3) {
            map.firstYear = std::atoi(row[1].c_str());
            map.lastYear = std::atoi(row[2].c_str());
        } else if (row[0] == "@okei" && row.size() == 3) {
            map.units.emplace_back(row[1], QString::fromStdString(row[2]));
        } else if (row[0] == "@attr" && row.size() == 4) {
            ModernColumn c;
            if (!parseModernColumn(row[3], c))
                throw Error(where + ": неизвестная графа «" + row[3] + "»");
            map.attributes[row[1]].emplace_back(row[2], c);
        } else if (row[0] == "@field" && row.size() == 3 && row[2].find('@') != std::string::npos) {
            map.fields[row[1]] = row[2];
        } else if (row[0].front() == '@') {
            throw Error(where + ": неизвестное указание");
        } else {
            if (row.size() != 4)
                throw Error(where + ": строка не из четырех граф");
            EfilingMap::Row r;
            r.path = row[0];
            r.role = parseRole(row[3], where);
            if (r.role == Role::Statement || r.role == Role::Unmapped)
                r.form = row[1];
            else if (row[1] != "-") {
                r.code = std::atoi(row[1].c_str());
                if (!modernLine(r.code))
                    throw Error(where + ": нет строки " + row[1] + " в modern-lines.tsv");
            }
            r.kind = row[2] == "-" ? std::string() : row[2];
            const bool figures = r.role == Role::Line || r.role == Role::Total || r.role == Role::Extra;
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

const std::map<std::string, EfilingMap> &efilingMaps()
{
    static const std::map<std::string, EfilingMap> maps = [] {
        std::map<std::string, EfilingMap> m;
        // One map-<version>.tsv per format version.
        for (std::string_view name : embeddedTables())
            if (name.size() > 8 && name.substr(0, 4) == "map-" && name.substr(name.size() - 4) == ".tsv") {
                const std::string version(name.substr(4, name.size() - 8));
                m.emplace(version, parseEfilingMap(embeddedTable(name), version));
            }
        return m;
    }();
    return maps;
}

QString supportedVersions()
{
    QStringList v;
    for (const auto &[version, map] : efilingMaps())
        if (map.enabled)
            v << QString::fromStdString(version);
    return v.join(QStringLiteral(", "));
}

EfilingFile readEfiling(const QByteArray &bytes, const QString &fileName)
{
    if (bytes.size() > kMaxEfilingBytes)
        throw Refusal(1, QStringLiteral("Не удалось прочитать файл «%1»: файл больше %2 МБ, отчетность такой не бывает.")
                             .arg(fileName)
                             .arg(kMaxEfilingBytes / (1024 * 1024)));
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(xmlNewParserCtxt());
    if (!ctxt)
        throw Refusal(1, QStringLiteral("Не удалось прочитать файл «%1»: недостаточно памяти.").arg(fileName));
    // No network, no DTD, no entity substitution; the parser keeps its own
    // depth and size limits (no XML_PARSE_HUGE).
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlCtxtReadMemory(ctxt.get(), bytes.constData(), int(bytes.size()), nullptr, nullptr, options));
    if (!doc) {
        const xmlError *e = xmlCtxtGetLastError(ctxt.get());
        if (e && (e->code == XML_ERR_UNSUPPORTED_ENCODING || e->code == XML_ERR_INVALID_ENCODING))
            throw Refusal(3, QStringLiteral("Кодировка файла «%1» не поддерживается; ожидается windows-1251.").arg(fileName));
        const QString reason = e && e->message ? QString::fromUtf8(e->message).trimmed() : QStringLiteral("ошибка разбора");
        throw Refusal(2, QStringLiteral("Файл «%1» не является корректным XML-документом: %2 (строка %3).")
                             .arg(fileName, reason)
                             .arg(e ? e->line : 0));
    }
    const QString declared = utf8(doc->encoding).toUpper();
    if (!declared.isEmpty() && declared != QLatin1String("WINDOWS-1251") && declared != QLatin1String("CP1251")
        && declared != QLatin1String("UTF-8") && declared != QLatin1String("UTF8"))
        throw Refusal(3, QStringLiteral("Кодировка файла «%1» не поддерживается; ожидается windows-1251.").arg(fileName));
    if (doc->intSubset || doc->extSubset)
        throw Refusal(2, QStringLiteral("Файл «%1» не является корректным XML-документом: объявление DOCTYPE в файле "
                                        "обмена не допускается (строка %2).")
                             .arg(fileName)
                             .arg(doc->intSubset ? xmlGetLineNo(reinterpret_cast<xmlNode *>(doc->intSubset)) : 1));

    const xmlNode *root = xmlDocGetRootElement(doc.get());
    const xmlNode *document = root && named(root, kRoot) ? child(root, kDocument) : nullptr;
    if (!document)
        throw Refusal(4, QStringLiteral("Файл не является файлом обмена с налоговым органом: нет элемента «%1».")
                             .arg(root && named(root, kRoot) ? QString::fromUtf8(kDocument) : QString::fromUtf8(kRoot)));
    const QString knd = attribute(document, kKndAttr).value_or(QString());
    if (knd == QLatin1String(kSimplifiedKnd))
        throw Refusal(5, QStringLiteral("Упрощенная бухгалтерская отчетность (КНД 0710096) пока не поддерживается."));
    if (knd != QLatin1String(kStatementsKnd))
        throw Refusal(5, QStringLiteral("Файл содержит документ КНД %1, а не бухгалтерскую (финансовую) отчетность "
                                        "(КНД 0710099).")
                             .arg(knd));
    const QString version = attribute(root, kVersionAttr).value_or(QString());
    const auto maps = efilingMaps().find(version.toStdString());
    if (maps == efilingMaps().end() || !maps->second.enabled)
        throw Refusal(6, QStringLiteral("Версия формата %1 не поддерживается. Поддерживаются: %2.")
                             .arg(version, supportedVersions()));
    const EfilingMap &map = maps->second;

    EfilingFile out;
    StatementsHeader &h = out.header;
    h.version = version;
    const QString period = field(document, map, "period").value_or(QString());
    const QString year = field(document, map, "year").value_or(QString());
    static const QRegularExpression yearShape(QStringLiteral("^\\d{4}$"));
    h.year = yearShape.match(year).hasMatch() ? year.toInt() : 0;
    if (period != QLatin1String("34") || h.year < map.firstYear || h.year > map.lastYear)
        throw Refusal(7, QStringLiteral("Файл не содержит годовой отчетности (код периода %1, отчетный год «%2»).")
                             .arg(period, year));
    h.okei = field(document, map, "okei").value_or(QString());
    QStringList admitted;
    for (const auto &[code, unit] : map.units) {
        admitted << QString::fromStdString(code);
        if (h.okei == QString::fromStdString(code))
            h.unit = unit;
    }
    if (h.unit.isEmpty())
        throw Refusal(10, QStringLiteral("Недопустимая единица измерения (код по ОКЕИ «%1») для версии формата %2. "
                                         "Допустимы: %3.")
                              .arg(h.okei, version, admitted.join(QStringLiteral(", "))));
    h.firm = field(document, map, "firm").value_or(QString()).trimmed();
    h.inn = field(document, map, "inn").value_or(QString()).trimmed();
    h.kpp = field(document, map, "kpp").value_or(QString()).trimmed();
    if (h.firm.isEmpty() && h.inn.isEmpty())
        throw Refusal(16, QStringLiteral("В файле не указаны ни наименование, ни ИНН организации."));
    h.correction = field(document, map, "correction").value_or(QString()).toInt();

    if (!h.inn.isEmpty() && !innValid(h.inn))
        out.warnings << QStringLiteral("Контрольное число ИНН %1 не сходится").arg(h.inn);
    const QString fileId = attribute(root, kFileIdAttr).value_or(QString());
    const QString base = QFileInfo(fileName).completeBaseName();
    if (fileId != base)
        out.warnings << QStringLiteral("Идентификатор файла «%1» не совпадает с его именем «%2»").arg(fileId, base);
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
            continue;
        }
        if (row->second.role != Role::Statement)
            continue;
        out.forms.insert(row->second.form);
        walk.statement(c, name);
    }
    if (!out.forms.count("0710001") || !out.statements.value(1600, ModernColumn::Y0)
        || !out.statements.value(1700, ModernColumn::Y0))
        throw Refusal(8, QStringLiteral("В файле нет бухгалтерского баланса (форма по ОКУД 0710001); импорт невозможен."));
    return out;
}

EfilingFile readEfilingFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Refusal(1, QStringLiteral("Не удалось прочитать файл «%1»: %2.").arg(path, QString::fromStdString(shared::reasonOfText(f.errorString().toStdString()))));
    if (f.size() > kMaxEfilingBytes)
        throw Refusal(1, QStringLiteral("Не удалось прочитать файл «%1»: файл больше %2 МБ, отчетность такой не бывает.")
                             .arg(path)
                             .arg(kMaxEfilingBytes / (1024 * 1024)));
    const QByteArray bytes = f.read(kMaxEfilingBytes + 1);
    if (f.error() != QFileDevice::NoError)
        throw Refusal(1, QStringLiteral("Не удалось прочитать файл «%1»: %2.").arg(path, QString::fromStdString(shared::reasonOfText(f.errorString().toStdString()))));
    if (bytes.size() > kMaxEfilingBytes)
        throw Refusal(1, QStringLiteral("Не удалось прочитать файл «%1»: файл больше %2 МБ, отчетность такой не бывает.")
                             .arg(path)
                             .arg(kMaxEfilingBytes / (1024 * 1024)));
    return readEfiling(bytes, path);
}

} // namespace kesti::import
