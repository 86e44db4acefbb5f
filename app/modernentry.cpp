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
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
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
        if (!line.isEmpty() && line.size() + 1 + word.size() > width) {
            lines << line;
            line.clear();
        }
        line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + word;
    }
    lines << line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TModernEntry::TModernEntry(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ModernEntry"));
    setWindowTitle(QStringLiteral("Ввод по новым формам"));
    setModal(true);
    resize(1000, 700);
    FirmEdit = new QLineEdit(this);
    FirmEdit->setObjectName(QStringLiteral("FirmEdit"));
    FirmEdit->setMaxLength(table("BASIS").column("FIRM_NAME").length);
    InnEdit = new QLineEdit(this);
    InnEdit->setObjectName(QStringLiteral("InnEdit"));
    InnEdit->setMaxLength(12);
    YearEdit = new QSpinBox(this);
    YearEdit->setObjectName(QStringLiteral("YearEdit"));
    YearEdit->setRange(2000, 2100);
    YearEdit->setValue(QDate::currentDate().year() - 1);
    UnitBox = new QComboBox(this);
    UnitBox->setObjectName(QStringLiteral("UnitBox"));
    for (std::string_view u : currencyUnits())
        UnitBox->addItem(QString::fromUtf8(u.data(), qsizetype(u.size())));
    UnitBox->setCurrentText(QStringLiteral("тыс. руб."));
    auto *header = new QFormLayout;
    header->addRow(QStringLiteral("Организация"), FirmEdit);
    header->addRow(QStringLiteral("ИНН"), InnEdit);
    header->addRow(QStringLiteral("Отчетный год"), YearEdit);
    header->addRow(QStringLiteral("Единица измерения"), UnitBox);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    for (const import::ModernEntryTab &tab : import::modernEntryTabs()) {
        auto *grid = new QTableWidget(int(tab.lines.size()), int(tab.columns.size()) + 2, Pages);
        grid->setObjectName(QStringLiteral("Grid_") + QString::fromStdString(tab.form));
        QStringList headings{QStringLiteral("Код"), QStringLiteral("Наименование показателя")};
        for (const auto &[col, heading] : tab.columns)
            headings << wrapped(heading);
        grid->setHorizontalHeaderLabels(headings);
        grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        grid->verticalHeader()->hide();
        QFont bold = grid->font();
        bold.setBold(true);
        for (int r = 0; r < int(tab.lines.size()); ++r) {
            const import::ModernLine &line = *tab.lines[size_t(r)];
            const bool total = !line.sum.empty();
            auto fixed = [&](const QString &text) {
                auto *item = new QTableWidgetItem(text);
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
                cells_[item] = {line.code, tab.columns[size_t(c)].first, total};
            }
        }
        grid->resizeColumnToContents(0);
        for (int c = 0; c < int(tab.columns.size()); ++c) {
            grid->resizeColumnToContents(c + 2);
            // Room for twelve digits, a sign and a fraction.
            grid->setColumnWidth(c + 2, std::max(grid->columnWidth(c + 2),
                                                 grid->fontMetrics().horizontalAdvance(QStringLiteral("-000000000000,0000")) + 12));
        }
        connect(grid, &QTableWidget::itemChanged, this, [this] { recompute(); });
        Pages->addTab(grid, tab.caption);
    }

    ImportButton = new QPushButton(QStringLiteral("Импортировать"), this);
    ImportButton->setObjectName(QStringLiteral("ImportButton"));
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(ImportButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ImportButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(Pages);
    layout->addLayout(buttons);
}

QTableWidgetItem *TModernEntry::cell(int code, ModernColumn column) const
{
    for (const auto &[item, c] : cells_)
        if (c.code == code && c.column == column)
            return item;
    return nullptr;
}

import::ModernStatements TModernEntry::typed(bool strict) const
{
    import::ModernStatements s;
    for (const auto &[item, c] : cells_) {
        if (c.total || item->text().trimmed().isEmpty())
            continue;
        const std::optional<double> v = parseUserNumber(item->text());
        Amount a;
        if (!v || !Amount::tryFromDouble(*v, a)) {
            if (strict)
                throw import::Refusal(9, QStringLiteral("Значение «%1» в строке %2 не является числом.")
                                             .arg(item->text())
                                             .arg(c.code));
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
    recomputing_ = true;
    import::ModernStatements all;
    try {
        all = import::withTotals(typed(false));
    } catch (const std::exception &) {
        // a sum out of range: the totals stay as they were; the import says why
    }
    for (const auto &[item, c] : cells_)
        if (c.total) {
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
    if (h.firm.isEmpty() && h.inn.isEmpty())
        throw import::Refusal(16, "В файле не указаны ни наименование, ни ИНН организации.");
    if (!h.firm.isEmpty() && !cp1251::refusal(h.firm).isEmpty())
        throw import::Refusal(16, QStringLiteral("Наименование организации: %1.").arg(cp1251::refusal(h.firm)));
    const import::ModernStatements s = import::withTotals(typed(true));
    // The period shows as many decimals as the most precise figure typed.
    for (const auto &[key, v] : s.values()) {
        if (const import::ModernLine *l = import::modernLine(key.first); l && l->ratio)
            continue;
        std::int64_t c = v.count() < 0 ? -v.count() : v.count();
        int d = 4;
        while (d > 0 && c % 10 == 0) {
            c /= 10;
            --d;
        }
        h.decimals = std::max(h.decimals, d);
    }
    if (!s.value(1600, ModernColumn::Y0))
        throw import::Refusal(8, "В файле нет бухгалтерского баланса (форма по ОКУД 0710001); импорт невозможен.");
    return import::planStatements(h, s, windowTitle());
}

void ImportModernLinesExecute(TMAIN &main, TModernEntry &entry, TImportPreview &preview)
{
    while (true) {
        if (entry.exec() != QDialog::Accepted)
            return;
        try {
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
    TMAIN *main = program.MAIN.get();
    try {
        import::oldMapping();
        import::modernEntryTabs();
    } catch (const std::exception &e) {
        showMessage(main, MessageKind::Error,
                    QStringLiteral("Ввод по новым формам недоступен: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    auto *preview = main->findChild<TImportPreview *>(QStringLiteral("ImportPreview"));
    if (!preview)
        preview = new TImportPreview(main);
    // The window of the new forms is made at its first use: it is most of
    // what this action would add to every start.
    main->setHandler(QStringLiteral("ImportModernLines"), [main, preview] {
        auto *entry = main->findChild<TModernEntry *>();
        if (!entry)
            entry = new TModernEntry(main);
        ImportModernLinesExecute(*main, *entry, *preview);
    });
    QAction *typing = main->action(QStringLiteral("ImportModernLines"));
    QAction *refresh = main->action(QStringLiteral("DBIndex"));
    typing->setEnabled(refresh->isEnabled());
    QObject::connect(refresh, &QAction::changed, typing, [typing, refresh] { typing->setEnabled(refresh->isEnabled()); });
}

} // namespace kesti::app
