/*
 * Builds a dialog with one grid per financial statement from the layout data of modernEntryTabs(),
 * and turns what is typed there into an import plan. The map cells_ ties each figure cell to its
 * line code, column and page, and the methods find their way from cell to meaning through it. An
 * edit runs cellEdited(), which marks a bad figure, and then recompute(), which reads the figures
 * leniently and rewrites the totals. On import, plan() reads the same cells strictly and throws on
 * a bad one, and ImportModernLinesExecute() shows the reason and opens the dialog again. The flag
 * recomputing_ keeps the program's own changes to cells from being taken for edits.
 */
#include "app/modernentry.h"

#include "app/importaction.h"
#include "app/mainwindow.h"
#include "app/messages.h"
#include "app/program.h"
#include "data/codec.h"
#include "entry/numbertext.h"
#include "import/modernentry.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kesti::app {

using import::ModernColumn;

namespace {

// A heading broken into lines of about `width` characters, so that a
// column stays as narrow as its figures allow and its heading whole.
QString wrapped(const QString &text, int width = 16)
{
    QStringList lines;
    QString line;
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The 1 is the space that would join the word. With width 16, "На 31 декабря отчетного
        // года" breaks after "На 31 декабря" (13), since "отчетного" would make 23, and "отчетного
        // года" (14) follows. A word longer than the width is never split; it gets a line of its
        // own.
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    lines << line;
    return lines.join(QLatin1Char('\n'));
}

// A cell that holds no number: this background, the reason as its tooltip.
const QColor kWrongCell(255, 205, 205);

// The editor of a figure cell tells each text as it is typed.
class FigureDelegate : public QStyledItemDelegate {
public:
    FigureDelegate(QObject *parent, std::function<void(const QModelIndex &, const QString &, QWidget *)> typed)
        : QStyledItemDelegate(parent), typed_(std::move(typed))
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // textEdited fires for the user's typing but not for setText, so loading the cell's value
        // into the editor reports nothing. The editor is the context object of the connection,
        // which therefore ends when the editor is destroyed. An editor that is no QLineEdit is
        // returned without the report.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            connect(line, &QLineEdit::textEdited, line, [this, line, index](const QString &text) { typed_(index, text, line); });
        return editor;
    }

private:
    std::function<void(const QModelIndex &, const QString &, QWidget *)> typed_;
};

} // namespace

TModernEntry::TModernEntry(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ModernEntry"));
    setWindowTitle(QStringLiteral("Ввод по новым формам"));
    setModal(true);
    resize(1000, 700);
    FirmEdit = new QLineEdit(this);
    FirmEdit->setObjectName(QStringLiteral("FirmEdit"));
    // The limit is read from the column definition, so the field follows a change of the column's
    // length.
    FirmEdit->setMaxLength(table("BASIS").column("FIRM_NAME").length);
    InnEdit = new QLineEdit(this);
    InnEdit->setObjectName(QStringLiteral("InnEdit"));
    InnEdit->setMaxLength(12);
    YearEdit = new QSpinBox(this);
    YearEdit->setObjectName(QStringLiteral("YearEdit"));
    YearEdit->setRange(2000, 2100);
    // Reports are entered for the year that has ended: opened during 2025, the field starts at
    // 2024.
    YearEdit->setValue(QDate::currentDate().year() - 1);
    UnitBox = new QComboBox(this);
    UnitBox->setObjectName(QStringLiteral("UnitBox"));
    for (std::string_view u : currencyUnits())
        UnitBox->addItem(QString::fromUtf8(u.data(), qsizetype(u.size())));
    // The box is not editable, so this selects the entry with exactly this text; were it absent
    // from currencyUnits(), the first entry would stay selected.
    UnitBox->setCurrentText(QStringLiteral("тыс. руб."));
    auto *header = new QFormLayout;
    header->addRow(QStringLiteral("Организация"), FirmEdit);
    header->addRow(QStringLiteral("ИНН"), InnEdit);
    header->addRow(QStringLiteral("Отчетный год"), YearEdit);
    header->addRow(QStringLiteral("Единица измерения"), UnitBox);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // Twelve statements do not fit one row of tabs: the list beside the
    // grid names each whole.
    Pages->tabBar()->hide();
    Sections = new QListWidget(this);
    Sections->setObjectName(QStringLiteral("Sections"));
    Sections->setWordWrap(true);
    Sections->setTextElideMode(Qt::ElideNone);
    Sections->setSpacing(2);
    Sections->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const std::vector<import::ModernEntryTab> &tabs = import::modernEntryTabs();
    for (int t = 0; t < int(tabs.size()); ++t) {
        const import::ModernEntryTab &tab = tabs[size_t(t)];
        // Two columns for code and name come before the figures, so column c of the tab is column
        // c + 2 of the grid, here and below.
        auto *grid = new QTableWidget(int(tab.lines.size()), int(tab.columns.size()) + 2, Pages);
        grid->setObjectName(QStringLiteral("Grid_") + QString::fromStdString(tab.form));
        QStringList headings{QStringLiteral("Код"), QStringLiteral("Наименование показателя")};
        for (const auto &[col, heading] : tab.columns)
            headings << wrapped(heading);
        grid->setHorizontalHeaderLabels(headings);
        grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        grid->verticalHeader()->hide();
        // The text is handed over separately because the item still holds the old one while its
        // editor is open. setItemDelegate() takes no ownership; the grid as parent is what deletes
        // the delegate.
        grid->setItemDelegate(new FigureDelegate(grid, [this, grid](const QModelIndex &index, const QString &text, QWidget *editor) {
            showProblem(grid->item(index.row(), index.column()), text, editor);
        }));
        grid->installEventFilter(this);
        QFont bold = grid->font();
        bold.setBold(true);
        for (int r = 0; r < int(tab.lines.size()); ++r) {
            const import::ModernLine &line = *tab.lines[size_t(r)];
            // A line with a non-empty sum is computed from others: its cells are read-only, bold
            // and shaded, and recompute() fills them.
            const bool total = !line.sum.empty();
            auto fixed = [&](const QString &text) {
                auto *item = new QTableWidgetItem(text);
                // Without ItemIsEditable no editor opens here, yet the cell can still be selected.
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                if (total)
                    item->setFont(bold);
                return item;
            };
            grid->setItem(r, 0, fixed(QString::number(line.code)));
            grid->setItem(r, 1, fixed(line.name + (line.deduction ? QStringLiteral(" (вычитается)") : QString())));
            for (int c = 0; c < int(tab.columns.size()); ++c) {
                auto *item = total ? fixed(QString()) : new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                if (total)
                    item->setBackground(palette().window());
                grid->setItem(r, c + 2, item);
                // The key is the item's address, so an item must stay in its grid for the life of
                // the dialog; replacing one with setItem() would leave a dangling key here. The
                // index t serves as the page in both Pages and Sections, because this loop appends
                // to the two in step.
                cells_[item] = {line.code, tab.columns[size_t(c)].first, total, t,
                                QStringLiteral("«%1», строка %2, графа «%3»")
                                    .arg(tab.caption)
                                    .arg(line.code)
                                    .arg(tab.columns[size_t(c)].second)};
            }
        }
        grid->resizeColumnToContents(0);
        for (int c = 0; c < int(tab.columns.size()); ++c) {
            grid->resizeColumnToContents(c + 2);
            // Room for twelve digits, a sign and a fraction.
            grid->setColumnWidth(c + 2, std::max(grid->columnWidth(c + 2),
                                                 grid->fontMetrics().horizontalAdvance(QStringLiteral("-000000000000,0000")) + 12));
        }
        // Connected after the grid is filled, so that building it starts no recomputation. The
        // signal also fires for changes of background and tooltip, hence the recomputing_ test at
        // the start of both methods called.
        connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
            cellEdited(item);
            recompute();
        });
        Pages->addTab(grid, tab.caption);
        Sections->addItem(tab.caption);
    }
    // As wide as its longest word and a bit, so that a name wraps, not cut.
    int widest = 0;
    for (const import::ModernEntryTab &tab : tabs)
        for (const QString &word : tab.caption.split(QLatin1Char(' ')))
            widest = std::max(widest, Sections->fontMetrics().horizontalAdvance(word));
    Sections->setFixedWidth(std::max(widest, Sections->fontMetrics().horizontalAdvance(QStringLiteral("Промежуточные финансовые"))) + 36);
    Sections->setCurrentRow(0);
    // List and pages drive each other. This does not go round for ever, since both signals fire on
    // a change of index and the second call sets the index already current.
    connect(Sections, &QListWidget::currentRowChanged, Pages, &QTabWidget::setCurrentIndex);
    connect(Pages, &QTabWidget::currentChanged, Sections, [this](int i) { Sections->setCurrentRow(i); });

    Problem = new QLabel(this);
    Problem->setObjectName(QStringLiteral("Problem"));
    Problem->setWordWrap(true);
    QPalette warn = Problem->palette();
    warn.setColor(QPalette::WindowText, QColor(170, 0, 0));
    Problem->setPalette(warn);

    ImportButton = new QPushButton(QStringLiteral("Импортировать"), this);
    ImportButton->setObjectName(QStringLiteral("ImportButton"));
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // The dialog closes before anything is checked; plan() runs after exec() has returned, and a
    // refusal brings the dialog back.
    connect(ImportButton, &QPushButton::clicked, this, &QDialog::accept);
    // The qualified call bypasses the override below, and with it the question.
    connect(CancelButton, &QPushButton::clicked, this, [this] { QDialog::reject(); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Problem, 1);
    buttons->addWidget(ImportButton);
    buttons->addWidget(CancelButton);
    auto *body = new QHBoxLayout;
    body->addWidget(Sections);
    body->addWidget(Pages, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
}

bool TModernEntry::anyTyped() const
{
    // Totals are skipped because the program writes them itself. Text that is no number counts as
    // typed, blanks alone do not, and the header fields are not looked at.
    for (const auto &[item, c] : cells_)
        if (!c.total && !item->text().trimmed().isEmpty())
            return true;
    return false;
}

void TModernEntry::reject()
{
    // A return before QDialog::reject() leaves the dialog open with exec() still running, so an
    // answer other than Yes goes back to the input.
    if (anyTyped()
        && showMessage(this, MessageKind::Question,
                       QStringLiteral("Закрыть окно без импорта? Введенные суммы пропадут.\n«Нет» вернет к вводу."),
                       QMessageBox::Yes | QMessageBox::No)
               != QMessageBox::Yes)
        return;
    QDialog::reject();
}

bool TModernEntry::eventFilter(QObject *watched, QEvent *event)
{
    // Delete clears the chosen figure cells (a cell being edited has the
    // key itself: its editor has the focus).
    auto *grid = qobject_cast<QTableWidget *>(watched);
    if (grid && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        // The selection may include codes, names and totals: the first two are not in cells_, the
        // last are marked there, and both are left alone. Each setText() emits itemChanged, so
        // every cleared cell loses its mark and the totals follow.
        for (QTableWidgetItem *item : grid->selectedItems())
            if (const auto c = cells_.find(item); c != cells_.end() && !c->second.total)
                item->setText(QString());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TModernEntry::showProblem(QTableWidgetItem *item, const QString &text, QWidget *editor)
{
    // Called in two ways: with an editor while the user types, when the colour goes on the editor,
    // and with nullptr once the text is in the item, when the item itself is marked. Code and name
    // cells are not in the map and end here.
    const auto c = cells_.find(item);
    if (c == cells_.end() || c->second.total)
        return;
    const QString problem = import::amountProblem(text);
    // front() needs a non-empty string, so the empty case is settled first.
    const QString tip = problem.isEmpty() ? QString() : problem.front().toUpper() + problem.mid(1);
    if (editor) {
        QPalette p = editor->palette();
        p.setColor(QPalette::Base, problem.isEmpty() ? palette().color(QPalette::Base) : kWrongCell);
        editor->setPalette(p);
        editor->setToolTip(tip);
    } else {
        // Both setters emit itemChanged, which leads back to cellEdited() and from there to this
        // method; the flag breaks that circle.
        recomputing_ = true;   // the mark is no figure: nothing to recompute
        item->setBackground(problem.isEmpty() ? QBrush() : QBrush(kWrongCell));
        item->setToolTip(tip);
        recomputing_ = false;
    }
    // The statements with such a cell are marked in the list too, and the
    // line under the grid says what is wrong: with this cell, or with
    // another that still holds no number.
    std::vector<char> wrong(size_t(Sections->count()), 0);
    QString said = problem.isEmpty() ? QString() : QStringLiteral("%1: %2.").arg(c->second.place, problem);
    for (const auto &[other, o] : cells_) {
        // For the other cells a non-empty tooltip is the record that they are wrong. The cell at
        // hand is judged by the new text instead, as its tooltip still describes the old one while
        // the editor is open.
        const bool marked = other == item ? !problem.isEmpty() : !o.total && !other->toolTip().isEmpty();
        if (!marked)
            continue;
        wrong[size_t(o.page)] = 1;
        // Reached with an empty text when this cell is in order: if A is wrong and B has just been
        // corrected, the label turns to A. The reason is worked out again because the tooltip
        // holds it capitalised.
        if (said.isEmpty())
            said = QStringLiteral("%1: %2.").arg(o.place, import::amountProblem(other->text()));
    }
    for (int i = 0; i < Sections->count(); ++i)
        Sections->item(i)->setBackground(wrong[size_t(i)] ? QBrush(kWrongCell) : QBrush());
    Problem->setText(said);
}

void TModernEntry::cellEdited(QTableWidgetItem *item)
{
    if (recomputing_)
        return;
    showProblem(item, item->text(), nullptr);
}

QTableWidgetItem *TModernEntry::cell(int code, ModernColumn column) const
{
    // The map is ordered by item, not by code, so this walks through it; cells of totals are found
    // too.
    for (const auto &[item, c] : cells_)
        if (c.code == code && c.column == column)
            return item;
    return nullptr;
}

import::ModernStatements TModernEntry::typed(bool strict) const
{
    import::ModernStatements s;
    for (const auto &[item, c] : cells_) {
        // An empty cell adds no value at all, which is not the same as a typed zero. Totals are
        // left to withTotals().
        if (c.total || item->text().trimmed().isEmpty())
            continue;
        const QString problem = import::amountProblem(item->text());
        const std::optional<double> v = parseUserNumber(item->text());
        Amount a;
        // The order matters: *v may be read only after v is known to hold a number, and
        // tryFromDouble() then decides whether it fits an Amount. A lenient reading passes over a
        // bad cell, so that the totals keep working while another figure is half typed; a strict
        // one refuses the whole input.
        if (!problem.isEmpty() || !v || !Amount::tryFromDouble(*v, a)) {
            if (strict)
                throw import::Refusal(9, QStringLiteral("Значение «%1» (%2) не принято: %3.")
                                             .arg(item->text(), c.place, problem));
            continue;
        }
        s.add(c.code, c.column, a);
    }
    return s;
}

void TModernEntry::recompute()
{
    if (recomputing_)
        return;
    // Set before the totals are written, because each setText() below emits itemChanged and would
    // start this method again.
    recomputing_ = true;
    import::ModernStatements all;
    try {
        all = import::withTotals(typed(false));
    } catch (const std::exception &) {
        // a sum out of range: the totals stay as they were; the import says why
    }
    for (const auto &[item, c] : cells_)
        if (c.total) {
            // A total with no value is shown as an empty cell, not as zero.
            const std::optional<Amount> v = all.value(c.code, c.column);
            item->setText(v ? import::amountText(*v) : QString());
        }
    recomputing_ = false;
}

import::ImportPlan TModernEntry::plan() const
{
    import::StatementsHeader h;
    h.firm = FirmEdit->text().trimmed();
    h.inn = InnEdit->text().trimmed();
    h.year = YearEdit->value();
    h.unit = UnitBox->currentText();
    // Either of the two is enough to identify the organisation.
    if (h.firm.isEmpty() && h.inn.isEmpty())
        throw import::Refusal(16, "В файле не указаны ни наименование, ни ИНН организации.");
    if (!h.firm.isEmpty() && !cp1251::refusal(h.firm).isEmpty())
        throw import::Refusal(16, QStringLiteral("Наименование организации: %1.").arg(cp1251::refusal(h.firm)));
    // Strict, so a bad cell throws here and no plan is made without it.
    const import::ModernStatements s = import::withTotals(typed(true));
    // The period shows as many decimals as the most precise figure typed.
    for (const auto &[key, v] : s.values()) {
        // Ratio lines have no say in the number of decimals.
        if (const import::ModernLine *l = import::modernLine(key.first); l && l->ratio)
            continue;
        std::int64_t c = v.count() < 0 ? -v.count() : v.count();
        // Counts down from four decimals, one for each trailing zero: a count of 12500 becomes
        // 1250, then 125, and d ends at 2; a count of 30000 gives 0. The test d > 0 also ends the
        // loop for a zero amount, whose remainder is always 0. The largest d over the values wins.
        int d = 4;
        while (d > 0 && c % 10 == 0) {
            c /= 10;
            --d;
        }
        h.decimals = std::max(h.decimals, d);
    }
    // Looked up after withTotals(), so a computed value satisfies it as well as a typed one.
    if (!s.value(1600, ModernColumn::Y0))
        throw import::Refusal(8, "В файле нет бухгалтерского баланса (форма по ОКУД 0710001); импорт невозможен.");
    return import::planStatements(h, s, windowTitle());
}

void ImportModernLinesExecute(TMAIN &main, TModernEntry &entry, TImportPreview &preview)
{
    // Runs until an import goes through or the dialog is cancelled. The same dialog object is
    // shown again after an error, with the typed cells untouched, so the user corrects the one at
    // fault.
    while (true) {
        if (entry.exec() != QDialog::Accepted)
            return;
        try {
            // plan() throws before importPlans() is reached, so refused input starts no import. An
            // exception from importPlans() itself is shown in the same way.
            ImportItem item{entry.windowTitle(), entry.plan(), {}, 0, {}};
            std::vector<ImportItem> items;
            items.push_back(std::move(item));
            importPlans(main, preview, std::move(items));
            return;
        } catch (const std::exception &e) {
            showMessage(&entry, MessageKind::Error, QString::fromUtf8(e.what()));
        }
    }
}

void installModernEntryAction(Program &program)
{
    // The window of the new forms is made at its first use: it is most of
    // what this action would add to every start.
    installImportHandler(program, QStringLiteral("ImportModernLines"), QStringLiteral("Ввод по новым формам недоступен"),
                         [] { import::modernEntryTabs(); }, [](TMAIN &main, TImportPreview &preview) {
                             // The dialog is created as a child of the main window, which is how
                             // later uses find it here and what deletes it at the end.
                             auto *entry = main.findChild<TModernEntry *>();
                             if (!entry)
                                 entry = new TModernEntry(&main);
                             ImportModernLinesExecute(main, *entry, preview);
                         });
}

} // namespace kesti::app
