// The entry window's balance lines, the question before an unbalanced
// save, and a refusal said as the form names its line.
#include "entry/ui/entrycells.h"
#include "entry/ui/entrywindow.h"

#include "entry/amount.h"
#include "entry/moneydisplay.h"
#include "entry/numbertext.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>

#include <algorithm>

namespace kesti::ui {

QLabel *TEntryWindow::balanceLine(std::string_view table) const
{
    // The labels have to exist before they are searched. A table without a balance line gives
    // nullptr.
    ensureBuilt();
    for (const BalanceLine &b : balanceLines_)
        if (b.table == table)
            return b.label;
    return nullptr;
}

QString TEntryWindow::headingOf(std::string_view table) const
{
    // The text on screen wins over the layout's heading, because it can contain the period's date.
    // text() returns a copy, so joining its lines with blanks leaves the label itself unchanged.
    for (const auto &[label, col] : headings_)
        if (col->table == table && !label->text().isEmpty())
            return label->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const EntryTab &t : layout_.pages)
        for (const EntryColumn &c : t.columns)
            if (c.table == table)
                return u8(c.heading);
    return {};
}

// Compared in four-decimal amounts, as the totals are computed, rounded to
// the decimals the window shows.
void TEntryWindow::showBalance(const Table &t, bool hasRow, const double *row, const std::vector<char> &uncomputed)
{
    auto it = std::find_if(balanceLines_.begin(), balanceLines_.end(),
                           [&](const BalanceLine &b) { return b.table == t.name; });
    if (it == balanceLines_.end())
        return;
    // Both results are used as indexes unchecked, so a balance line may be given only to a table
    // that has the columns A300 and P700.
    const int assets = t.indexOf("A300"), liabilities = t.indexOf("P700");
    QString heading = headingOf(t.name);
    if (!heading.isEmpty() && !heading.startsWith(QStringLiteral("На ")))
        heading = QStringLiteral("На ") + heading;
    const QString prefix = heading.isEmpty() ? QString() : heading + QStringLiteral(": ");
    QString text;
    // Reset before the cases below, so that a missing row or an uncomputed side leaves no old
    // difference for confirmUnbalanced() to ask about.
    it->differs = false;
    if (!hasRow) {
        text.clear();
    } else if (uncomputed[size_t(assets)] || uncomputed[size_t(liabilities)]) {
        // Saving is refused for that figure anyway: nothing to ask.
        text = QStringLiteral("Баланс не рассчитан: исправьте сумму, которая выходит за пределы");
    } else {
        Amount a = Amount::fromDouble(row[assets]), p = Amount::fromDouble(row[liabilities]);
        // The sides as shown, at the period's decimals: a converted period
        // holds four, and a difference below what is shown is none.
        const auto asShown = [](Amount v, Amount &out) {
            // Formatting and reading back rounds exactly as the field does. With two decimals,
            // 100.0012 and 100.0049 both become 100.00 and the balance agrees.
            const std::optional<double> shown = parseUserNumber(MoneyDisplay::editText(v.toDouble()));
            return shown && Amount::tryFromDouble(*shown, out);
        };
        Amount shownA, shownP;
        // The rounded sides replace the originals only when both could be converted; otherwise
        // both stay at four decimals, so a rounded side is never compared with an unrounded one.
        if (MoneyDisplay::decimals() < 4 && asShown(a, shownA) && asShown(p, shownP)) {
            a = shownA;
            p = shownP;
        }
        Amount diff;
        if (a == p) {
            text = QStringLiteral("Баланс сходится");
        } else {
            it->differs = true;
            const bool more = a.count() > p.count();
            // The smaller side is taken from the larger, so the amount shown is positive: assets
            // 120 and liabilities 100 give "больше на" 20. If the difference does not fit an
            // Amount, the text names the larger side without a figure, and the balance still
            // counts as differing.
            if (!Amount::trySub(more ? a : p, more ? p : a, diff))
                text = more ? QStringLiteral("Актив (стр. 300) больше пассива (стр. 700)")
                            : QStringLiteral("Пассив (стр. 700) больше актива (стр. 300)");
            else
                text = (more ? QStringLiteral("Актив (стр. 300) больше пассива (стр. 700) на ")
                             : QStringLiteral("Пассив (стр. 700) больше актива (стр. 300) на "))
                       + MoneyDisplay::text(diff.toDouble());
        }
    }
    const QString shown = text.isEmpty() ? QString() : prefix + text;
    if (it->label->text() != shown)
        it->label->setText(shown);
    QPalette p = it->label->palette();
    // The normal colour comes from the window's palette, because the label's own may still hold
    // the red of an earlier difference.
    p.setColor(QPalette::WindowText, it->differs ? QColor(170, 0, 0) : palette().color(QPalette::WindowText));
    it->label->setPalette(p);
}

// Saving a balance whose sides differ is the user's choice, asked once.
bool TEntryWindow::confirmUnbalanced()
{
    QStringList lines;
    bool pending = false;
    for (const BalanceLine &b : balanceLines_) {
        // One balance table in editing is enough for the question, which then lists each differing
        // line, including those of tables not in editing. The differences are those found by the
        // last showBalance(); nothing is recomputed here.
        pending |= db_->table(b.table).isEditing();
        if (b.differs)
            lines << b.label->text();
    }
    if (!pending || lines.isEmpty())
        return true;
    const QString question = QStringLiteral("Баланс не сходится:\n%1\n\nСохранить?").arg(lines.join(QLatin1Char('\n')));
    // When set, asker_ answers in place of the message box.
    if (asker_)
        return asker_(this, question);
    return QMessageBox::question(this, QApplication::applicationDisplayName(), question) == QMessageBox::Yes;
}

// An error other than AmountRangeError keeps its own text. A range error is reworded with the
// line's code and name as the window prints them, plus the column heading when there is one.
QString TEntryWindow::describe(const std::exception &e) const
{
    const auto *range = dynamic_cast<const AmountRangeError *>(&e);
    if (!range)
        return QString::fromUtf8(e.what());
    const Table &t = range->table();
    const Column &col = t.columns[size_t(range->column())];
    // The catalogue's name for the column stands in when no tab of this window shows the line.
    QString line = QStringLiteral("«%1»").arg(u8(col.caption.empty() ? col.name : col.caption));
    // The tab must also have a column for the table, since a field name alone does not tell which
    // table is meant. The break leaves only the current tab's rows, so if several tabs match, the
    // last one names the line.
    for (const EntryTab &tab : layout_.pages)
        for (const EntryRow &r : tab.rows)
            if (r.kind == RowKind::Line && r.field == col.name
                && std::any_of(tab.columns.begin(), tab.columns.end(),
                               [&](const EntryColumn &c) { return c.table == t.name; })) {
                line = r.code.empty() ? QStringLiteral("«%1»").arg(u8(r.caption))
                                      : QStringLiteral("%1 «%2»").arg(u8(r.code), u8(r.caption));
                break;
            }
    const QString heading = headingOf(t.name);
    // The four texts are passed in one arg() call, so a percent sign followed by a digit inside a
    // caption is not taken for a placeholder.
    return QStringLiteral("%1 %2%3 %4. Итоги, которые от нее зависят, не рассчитаны, пока сумма не исправлена")
        .arg(range->total() ? QStringLiteral("Итог строки") : QStringLiteral("Сумма в строке"), line,
             heading.isEmpty() ? QString() : QStringLiteral(", графа «%1»,").arg(heading),
             QString::fromUtf8(Amount::kRangeText));
}

} // namespace kesti::ui
