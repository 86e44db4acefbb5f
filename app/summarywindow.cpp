// The window of the table across firms.
#include "app/summarywindow.h"

#include "app/mainwindow.h"
#include "app/messages.h"
#include "app/windowparts.h"
#include "data/connection.h"
#include "data/fb.h"
#include "data/tdb.h"
#include "shared/replacefile.h"
#include "summary/files.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

namespace kesti::app {

namespace {

// Sorting asks for raw values under this role, since the displayed text would put "10" before "9".
constexpr int kSortRole = Qt::UserRole;
// Answers the same MAS_ID in every column, so rowChosen can use whichever cell was clicked.
constexpr int kMasIdRole = Qt::UserRole + 1;
// It is the box's minimum, where QSpinBox shows its special text in place of the number; recompute
// turns it into year 0 in the options.
constexpr int kLatest = 1899;   // the year box's "последний период"

// Name or INN, case and blanks ignored.
QString searchable(const QString &s)
{
    // "Ab 12" becomes "ab12". The needle and the cells both go through here, so they compare on
    // equal terms.
    QString out;
    for (const QChar c : s.toCaseFolded())
        if (!c.isSpace())
            out += c;
    return out;
}

// Keeps the rows whose name or INN contains the needle, and sorts by the role the window sets. An
// empty needle lets every row through.
class FindProxy : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    void setNeedle(const QString &text)
    {
        needle_ = searchable(text);
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override
    {
        if (needle_.isEmpty())
            return true;
        // These numbers follow the order of summary::columns(); moving the name or INN there means
        // changing them here.
        for (int column : {1, 2}) {
            const QString text = sourceModel()->index(row, column, parent).data().toString();
            if (searchable(text).contains(needle_))
                return true;
        }
        return false;
    }

private:
    QString needle_;
};

} // namespace

// Shows one list of rows from a table it does not own. The window keeps the table in table_ and
// points two of these models at it, one for the main rows and one for the rows in other units, so
// table_ has to outlive what they show.
class SummaryModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    void set(const summary::FirmTable *table, const std::vector<summary::FirmRow> *rows, bool other)
    {
        // The reset makes the proxy and the view drop indexes into the previous rows before the
        // new ones are read.
        beginResetModel();
        table_ = table;
        rows_ = rows;
        other_ = other;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // Zero under a valid parent because the table is flat, and zero until set() has supplied
        // rows.
        return parent.isValid() || !rows_ ? 0 : int(rows_->size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(summary::columns().size());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Headings come from the table, so until the first result the default section numbers are
        // shown.
        if (o != Qt::Horizontal || role != Qt::DisplayRole || !table_)
            return QAbstractTableModel::headerData(section, o, role);
        return summary::heading(*table_, size_t(section), other_);
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || !rows_)
            return {};
        const summary::FirmRow &r = (*rows_)[size_t(index.row())];
        const size_t column = size_t(index.column());
        const summary::Cell c = summary::cell(r, column);
        const summary::ColumnKind kind = summary::columns()[column].kind;
        using K = summary::ColumnKind;
        switch (role) {
        case kMasIdRole: return r.masId;
        case Qt::TextAlignmentRole:
            return kind == K::Text ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        case Qt::ToolTipRole:
            // 13 is a position in summary::columns() and must move with it. A row with an error
            // shows that error in this column too, as in the others.
            if (column == 13 && r.error.isEmpty())
                return QStringLiteral("Показателей в группах 1, 2, 3: %1, %2, %3")
                    .arg(r.beaver[0]).arg(r.beaver[1]).arg(r.beaver[2]);
            return r.error.isEmpty() ? QVariant() : QVariant(r.error);
        case kSortRole:
            // Empty cells sort below all real values: an empty string among texts, minus infinity
            // among numbers and dates. Each column thus yields one type throughout, which the
            // proxy's comparison needs.
            if (c.empty)
                return kind == K::Text ? QVariant(QString()) : QVariant(-std::numeric_limits<double>::infinity());
            if (kind == K::Text)
                return c.text.toCaseFolded();
            // A day number sorts by calendar: 1 January 2000 gives 2451545, and the next day one
            // more.
            if (kind == K::Date)
                return double(c.date.toJulianDay());
            return c.number;
        case Qt::DisplayRole:
            if (c.empty)
                return kind == K::Text ? QString() : QStringLiteral("-");
            if (kind == K::Text)
                return c.text;
            if (kind == K::Date)
                return QLocale().toString(c.date, QLocale::ShortFormat);
            // Counts are printed as plain whole numbers, so 12.0 shows as 12, without the locale's
            // digit grouping or decimals.
            if (kind == K::Count)
                return QString::number(qint64(c.number));
            return QLocale().toString(c.number, 'f', summary::cellDecimals(r, column));
        }
        return {};
    }

private:
    const summary::FirmTable *table_ = nullptr;
    const std::vector<summary::FirmRow> *rows_ = nullptr;
    bool other_ = false;
};

// Builds the window but computes nothing; the caller runs recompute() once it is shown. The two
// boxes are connected at the very end, so that filling them here does not start a computation.
TSummaryWindow::TSummaryWindow(TMAIN &main, QWidget *parent) : QWidget(parent, Qt::Window), main_(main)
{
    setObjectName(QStringLiteral("TSummaryWindow"));
    setWindowTitle(QStringLiteral("Сводная таблица организаций"));
    resize(1100, 600);
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Единица измерения:"), this));
    UnitBox = named(new QComboBox(this), QStringLiteral("UnitBox"));
    // recompute reads the item's data and not its caption; the empty string stands for the
    // period's own unit.
    UnitBox->addItem(QStringLiteral("единица периода"), QString());
    for (std::string_view u : currencyUnits()) {
        const QString text = QString::fromUtf8(u.data(), qsizetype(u.size()));
        UnitBox->addItem(text, text);
    }
    bar->addWidget(UnitBox);
    bar->addWidget(new QLabel(QStringLiteral("Год:"), this));
    YearBox = named(new QSpinBox(this), QStringLiteral("YearBox"));
    YearBox->setRange(kLatest, 9999);
    YearBox->setSpecialValueText(QStringLiteral("последний период"));
    YearBox->setValue(kLatest);
    bar->addWidget(YearBox);
    FindEdit = named(new QLineEdit(this), QStringLiteral("FindEdit"));
    FindEdit->setPlaceholderText(QStringLiteral("Найти: наименование или ИНН"));
    FindEdit->setClearButtonEnabled(true);
    bar->addWidget(FindEdit, 1);
    // The kind serves twice: in upper case it names the button, as in SaveCSV, and as it stands it
    // is the format passed to saveChosen.
    for (const auto &[kind, caption] : {std::pair{"csv", "CSV…"}, std::pair{"xlsx", "XLSX…"}, std::pair{"json", "JSON…"}}) {
        auto *b = named(new QPushButton(QStringLiteral("Сохранить ") + QString::fromUtf8(caption), this),
                        QStringLiteral("Save") + QString::fromLatin1(kind).toUpper());
        // Copied into the lambda, because the loop variable is gone by the time the button is
        // clicked.
        connect(b, &QPushButton::clicked, this, [this, k = QString::fromLatin1(kind)] { saveChosen(k); });
        bar->addWidget(b);
    }
    layout->addLayout(bar);

    auto *progress = new QHBoxLayout;
    ProgressBar = named(new QProgressBar(this), QStringLiteral("ProgressBar"));
    StopButton = named(new QPushButton(QStringLiteral("Прервать"), this), QStringLiteral("StopButton"));
    connect(StopButton, &QPushButton::clicked, this, [this] { stop(); });
    progress->addWidget(ProgressBar, 1);
    progress->addWidget(StopButton);
    layout->addLayout(progress);
    NoteLabel = named(new QLabel(this), QStringLiteral("NoteLabel"));
    NoteLabel->setWordWrap(true);
    layout->addWidget(NoteLabel);

    // Builds a view over a proxy over a model and hands the last two back through the reference
    // parameters. Both grids come from here, so they sort, filter and react to a double click
    // alike.
    const auto grid = [this](const QString &name, SummaryModel *&model, QSortFilterProxyModel *&proxy) {
        auto *view = named(new QTableView(this), name);
        model = new SummaryModel(this);
        auto *find = new FindProxy(this);
        find->setSourceModel(model);
        find->setSortRole(kSortRole);
        proxy = find;
        view->setModel(proxy);
        view->setSortingEnabled(true);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->horizontalHeader()->setSectionsMovable(false);
        view->verticalHeader()->hide();
        view->sortByColumn(1, Qt::AscendingOrder);
        connect(view, &QTableView::doubleClicked, this, [this, view](const QModelIndex &i) { rowChosen(view, i); });
        return view;
    };
    SummaryGrid = grid(QStringLiteral("SummaryGrid"), model_, proxy_);
    layout->addWidget(SummaryGrid, 3);
    OtherUnitsLabel = named(new QLabel(QStringLiteral("Другие единицы измерения (не пересчитываются):"), this),
                            QStringLiteral("OtherUnitsLabel"));
    layout->addWidget(OtherUnitsLabel);
    OtherUnitsGrid = grid(QStringLiteral("OtherUnitsGrid"), otherModel_, otherProxy_);
    layout->addWidget(OtherUnitsGrid, 1);
    // Hidden until showTable finds rows in other units.
    OtherUnitsLabel->hide();
    OtherUnitsGrid->hide();

    connect(FindEdit, &QLineEdit::textChanged, this, [this](const QString &text) {
        // The casts rely on the grid lambda having created both proxies as FindProxy. One needle
        // filters both grids.
        static_cast<FindProxy *>(proxy_)->setNeedle(text);
        static_cast<FindProxy *>(otherProxy_)->setNeedle(text);
    });
    connect(UnitBox, &QComboBox::currentIndexChanged, this, [this] { recompute(); });
    connect(YearBox, &QSpinBox::valueChanged, this, [this] { recompute(); });
}

TSummaryWindow::~TSummaryWindow()
{
    // The flag goes up first so that the join does not wait for the whole computation. The join is
    // required: destroying a joinable std::thread terminates the program, and the worker still
    // writes to finished_ in this object.
    if (cancel_)
        *cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

// Only asks: the worker sees the flag at its next progress call and ends from there. Without a
// computation so far there is no flag to raise.
void TSummaryWindow::stop()
{
    if (cancel_)
        *cancel_ = true;
}

void TSummaryWindow::recompute()
{
    // The join holds the window's thread until the old worker notices the flag, so there is never
    // more than one worker.
    stop();
    if (worker_.joinable())
        worker_.join();
    TDB *db = main_.database();
    // Raised before the connection check as well, so that a result of the previous run still
    // waiting in the event queue is dropped on either path.
    ++run_;
    if (!db || !db->connected()) {
        showFailure(QStringLiteral("Нет соединения с базой данных."), run_);
        return;
    }
    summary::Options options;
    options.unit = UnitBox->currentData().toString();
    options.year = YearBox->value() == kLatest ? 0 : YearBox->value();
    // The worker reads over a separate connection, which cannot see what the main one has not
    // committed; the note tells the user why such figures are absent.
    NoteLabel->setText(db->hasUncommittedChanges()
                           ? QStringLiteral("В программе есть изменения, которые еще не сохранены в базе данных (их "
                                            "сохраняет «Обновить» или отключение). В таблицу входит только сохраненное.")
                           : QString());
    NoteLabel->setVisible(!NoteLabel->text().isEmpty());
    // A range of 0 to 0 shows a busy bar until the first progress report brings a total.
    ProgressBar->setRange(0, 0);
    ProgressBar->show();
    StopButton->show();
    StopButton->setEnabled(true);
    // A new flag for each run: the old one was raised by stop() above and would end this run at
    // once. The worker holds its own share of it.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    // Reset before the thread starts; done later, it could overwrite the true of a worker that
    // finished quickly.
    finished_ = false;
    // Copied here on the window's thread, so the worker does not touch the main database object.
    const ConnectParams params = db->connectParams();
    QPointer<TSummaryWindow> self(this);
    const quint64 run = run_;
    worker_ = std::thread([self, params, options, run, cancel = cancel_, this] {
        // Widgets may be used only in the window's thread, so the worker queues its calls there.
        // Each queued call checks self again, as the window may have been destroyed in between.
        const auto post = [self](auto f) { QMetaObject::invokeMethod(self.data(), std::move(f), Qt::QueuedConnection); };
        try {
            // A connection of its own: the window's thread keeps the main one.
            fb::Attachment att = fb::Attachment::attach(params);
            fb::Transaction tra;
            tra.start(att, fb::TransactionKind::Default);
            // The callback has two jobs: it reports the progress and, by returning false, tells
            // the reading to stop.
            summary::FirmTable t = summary::read(att, tra, params, options, [&](size_t done, size_t total) {
                post([self, done, total] {
                    if (self && total) {
                        self->ProgressBar->setRange(0, int(total));
                        self->ProgressBar->setValue(int(done));
                    }
                });
                return !*cancel;
            });
            tra.commit();
            att.detach();
            // Set before the result is queued, so computing() is already false when showTable
            // emits computed().
            finished_ = true;
            post([self, t = std::move(t), run]() mutable {
                if (self)
                    self->showTable(std::move(t), run);
            });
        } catch (const summary::Cancelled &) {
            finished_ = true;
            post([self, run] {
                if (self)
                    self->showFailure(QStringLiteral("Расчет прерван."), run);
            });
        } catch (const std::exception &e) {
            finished_ = true;
            // The text is built here because the exception no longer exists when the queued call
            // runs.
            const QString text = QStringLiteral("Не удалось рассчитать сводную таблицу: ") + QString::fromUtf8(e.what());
            post([self, text, run] {
                if (self)
                    self->showFailure(text, run);
            });
        }
    });
}

void TSummaryWindow::showTable(summary::FirmTable table, quint64 run)
{
    // If run 1 finishes just as the user changes the year, run_ is already 2 and the table of run
    // 1 is dropped here.
    if (run != run_)
        return;   // a later computation is on its way
    table_ = std::move(table);
    // Both models point into table_ itself, so the result has to be moved into the member before
    // they are set.
    model_->set(&table_, &table_.rows, false);
    otherModel_->set(&table_, &table_.otherUnits, true);
    OtherUnitsLabel->setVisible(!table_.otherUnits.empty());
    OtherUnitsGrid->setVisible(!table_.otherUnits.empty());
    SummaryGrid->resizeColumnsToContents();
    OtherUnitsGrid->resizeColumnsToContents();
    ProgressBar->hide();
    StopButton->hide();
    emit computed();
}

// Leaves the last table in the grids and puts the reason in the note line. A stale run is ignored
// as in showTable, and computed() is emitted here too, so a listener hears the end either way.
void TSummaryWindow::showFailure(const QString &text, quint64 run)
{
    if (run != run_)
        return;
    ProgressBar->hide();
    StopButton->hide();
    NoteLabel->setText(text);
    NoteLabel->show();
    emit computed();
}

void TSummaryWindow::rowChosen(QTableView *grid, const QModelIndex &index)
{
    // The index belongs to the grid's proxy, so it is the proxy that is asked; sorting and
    // filtering make its row numbers differ from the model's.
    const int masId = grid->model()->data(index, kMasIdRole).toInt();
    TDB *db = main_.database();
    // settleUnsaved comes last, so the user is asked about unsaved work only when there is a
    // period to go to. A refusal leaves the register where it is.
    if (!masId || !db || !db->connected() || !main_.settleUnsaved())
        return;
    try {
        // The table is a snapshot: the period may have been deleted since it was computed.
        if (!db->BASIS().locate(masId)) {
            showMessage(this, MessageKind::Warning,
                        QStringLiteral("Периода %1 больше нет в базе данных. Пересчитайте таблицу.").arg(masId));
            return;
        }
    } catch (const std::exception &e) {
        main_.reportFailure(e);
        return;
    }
    main_.raise();
    main_.activateWindow();
}

// Writes table_ itself, so the search text and the sorting of the grids do not affect the file.
// Any kind other than csv and xlsx is written as JSON.
bool TSummaryWindow::saveAs(const QString &kind, const QString &path)
{
    std::string bytes;
    try {
        bytes = kind == QLatin1String("csv")    ? summary::csvText(table_)
                : kind == QLatin1String("xlsx") ? summary::xlsxBytes(table_)
                                                : summary::jsonText(table_);
    } catch (const std::exception &e) {
        showMessage(this, MessageKind::Error, QString::fromUtf8(e.what()));
        return false;
    }
    // replaceFile returns 0 on success; any other code is turned into the reason shown.
    if (const int code = shared::replaceFile(QFile::encodeName(path).toStdString(), bytes)) {
        showMessage(this, MessageKind::Error,
                    QStringLiteral("Не удалось записать файл «%1»: %2")
                        .arg(QDir::toNativeSeparators(path), QString::fromStdString(shared::reasonOf(code))));
        return false;
    }
    return true;
}

void TSummaryWindow::saveChosen(const QString &kind)
{
    const QString filter = kind == QLatin1String("csv")    ? QStringLiteral("Таблица CSV (*.csv)")
                           : kind == QLatin1String("xlsx") ? QStringLiteral("Книга Excel (*.xlsx)")
                                                           : QStringLiteral("Данные JSON (*.json)");
    // Proposes the Reports folder under the current directory, with the kind as the extension:
    // "Сводная таблица.csv".
    const QString proposed = QDir(QDir::current().filePath(QStringLiteral("Reports")))
                                 .filePath(QStringLiteral("Сводная таблица.") + kind);
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить сводную таблицу"), proposed, filter, nullptr,
                                     QFileDialog::DontUseNativeDialog);
    // An empty path means the dialog was cancelled. The result of saveAs is not needed, as it
    // reports its own failures.
    if (!path.isEmpty())
        saveAs(kind, path);
}

void installSummaryAction(TMAIN *main)
{
    // The shared pointer lets copies of the handler refer to one window. QPointer turns null when
    // that window is destroyed, so the next use creates a new one; otherwise the existing window
    // is raised and computed afresh.
    auto window = std::make_shared<QPointer<TSummaryWindow>>();
    main->setHandler(QStringLiteral("SummaryTable"), [main, window] {
        if (!*window)
            *window = new TSummaryWindow(*main, main);
        (*window)->show();
        (*window)->raise();
        (*window)->activateWindow();
        (*window)->recompute();
    });
}

} // namespace kesti::app
