// kesti-cli import DB FILE, export DB MAS_ID, list DB: periods in and out
// of a database in the JSON form of data/periodfile.h.
#include "cli/commands.h"
#include "cli/open.h"
#include "data/codec.h"
#include "data/fb.h"
#include "data/periodfile.h"
#include "data/schema.h"
#include "entry/calculated_lines.h"
#include "import/efiling.h"
#include "shared/readfile.h"
#include "shared/systemerror.h"

#include <QDate>
#include <QFile>
#include <QString>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <map>
#include <string>

namespace kesti::cli {

namespace {

void print(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The totals of every imported row must be computable in four-decimal
// amounts, as a post through the entry windows demands.
void checkTotals(const PeriodData &data)
{
    std::map<std::string_view, std::array<double, kMaxLineColumns>> rows;
    for (const PeriodData::Row &r : data.rows) {
        auto &row = rows[r.table->name];
        row.fill(0);
        for (const auto &[col, v] : r.lines)
            row[size_t(col)] = v;
    }
    auto companion = [&](const Table *t) -> const double * {
        const auto it = rows.find(t->name);
        return it == rows.end() ? nullptr : it->second.data();
    };
    for (const Table *t : statementTables()) {
        const CompiledLines *lines = calculatedLines(t->name);
        if (!lines)
            continue;
        std::array<double, kMaxLineColumns> row{};
        if (const double *own = companion(t))
            std::copy(own, own + kMaxLineColumns, row.begin());
        else if (!lines->isClosing())
            continue;
        // The message names the line and the table.
        if (lines->isClosing())
            computeLines(*lines, row.data(), companion(lines->opening), companion(lines->increase),
                         companion(lines->decrease));
        else
            computeLines(*lines, row.data());
    }
}

// No period file comes near this; anything bigger is not one.
constexpr qint64 kMaxPeriodFile = 16 * 1024 * 1024;

// A regular file of at most kMaxPeriodFile bytes, read whole: a device or a
// FIFO would give no end or no start. Empty with `why` set on refusal.
QByteArray readPeriodBytes(const std::string &name, std::string &why)
{
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = "не удалось открыть файл " + name + ": " + shared::reasonOf(errno);
        return {};
    }
    struct stat st {};
    QByteArray bytes;
    if (::fstat(fd, &st) != 0) {
        why = "не удалось открыть файл " + name + ": " + shared::reasonOf(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = name + ": не обычный файл (устройство, канал или папка); ничего не записано";
    } else if (st.st_size > kMaxPeriodFile) {
        why = name + ": файл больше 16 МБ, это не файл периода; ничего не записано";
    } else {
        // The size may change meanwhile: never more than the limit is read.
        bytes.resize(qsizetype(kMaxPeriodFile) + 1);
        size_t got = 0;
        if (const int err = shared::readAtMost(fd, bytes.data(), size_t(bytes.size()), got))
            why = "не удалось прочитать файл " + name + ": " + shared::reasonOf(err);
        bytes.truncate(qsizetype(got));
        if (why.empty() && qint64(got) > kMaxPeriodFile)
            why = name + ": файл больше 16 МБ, это не файл периода; ничего не записано";
    }
    ::close(fd);
    if (!why.empty())
        return {};
    return bytes;
}

} // namespace

int importPeriod(const Args &args)
{
    if (args.size() != 2)
        return usage(command("import"));
    std::string why;
    const QByteArray text = readPeriodBytes(args[1], why);
    if (!why.empty())
        return fail(why);
    PeriodData data;
    try {
        data = parsePeriodFile(text);
        checkTotals(data);
    } catch (const Error &e) {
        return fail(args[1] + ": " + e.what() + "; ничего не записано");
    }
    // A wrong check digit is told, as the e-filing import tells it; the
    // INN is stored as given.
    if (const QString inn = identityValue(data, "INN").toString(); !inn.isEmpty() && !import::innValid(inn)) {
        const QByteArray warning =
            ("kesti-cli: " + QString::fromStdString(args[1]) + ": предупреждение: " + import::innWarning(inn) + '\n').toUtf8();
        std::fwrite(warning.constData(), 1, size_t(warning.size()), stderr);
    }
    OpenPeriod db(args[0]);
    db.requireWrite(args[0], "добавить период");
    const int masId = insertPeriod(db.attachment(), data);
    db.close();
    print(QByteArray::number(masId) + '\n');
    return 0;
}

int exportPeriod(const Args &args)
{
    int masId = 0;
    // --audit adds who made and who last saved the period; without it the
    // text stays as before, and an import gives the same text back.
    const bool audit = args.size() == 3 && args[2] == "--audit";
    if (args.size() != 2 && !audit)
        return usage(command("export"));
    if (!parseMasId(args[1], masId))
        return usage(command("export"));
    OpenPeriod db(args[0]);
    PeriodData data = readPeriod(db.attachment(), masId);
    if (!audit)
        data.audit.clear();
    const QByteArray text = periodFileText(data);
    db.close();
    print(text);
    return 0;
}

int listPeriods(const Args &args)
{
    if (args.size() != 1)
        return usage(command("list"));
    // One pass over the register, in the grid's order (the table's own),
    // reading no statement table.
    OpenPeriod db(args[0], OpenPeriod::NoTables);
    QByteArray out;
    {
        fb::Attachment &att = db.attachment();
        fb::Transaction tra;
        tra.start(att, fb::TransactionKind::Snapshot);
        fb::Statement st;
        st.prepare(att, tra,
                   "select " + fb::quoteName("MAS_ID") + ", " + fb::quoteName("START") + ", " + fb::quoteName("END") +
                       ", " + fb::quoteName("FIRM_NAME") + ", " + fb::quoteName("ED_IZM") + " from " +
                       fb::quoteName("BASIS"));
        st.open(tra);
        const fb::Message &m = st.out();
        auto date = [&](int f) {
            return m.isNull(f) ? QString() : QDate::fromJulianDay(m.asJulianDay(f)).toString(QStringLiteral("yyyy-MM-dd"));
        };
        auto text = [&](int f) { return m.isNull(f) ? QString() : cp1251::decode(m.asBytes(f)); };
        while (st.fetch()) {
            const int masId = m.isNull(0) ? 0 : int(m.asInt(0));
            out += (QString::number(masId) + QLatin1Char('\t') + date(1) + QLatin1Char('\t') + date(2) +
                    QLatin1Char('\t') + listed(text(3)) + QLatin1Char('\t') + listed(text(4)) + QLatin1Char('\n'))
                       .toLocal8Bit();
        }
        st.close();
        st.free();
        tra.commit();
    }
    print(out);
    db.close();
    return 0;
}

} // namespace kesti::cli
