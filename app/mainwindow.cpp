/*
 * Builds the main window, a register of reporting periods with entry fields above a grid, and ties
 * it to a database. The constructor lays everything out with no database; setDatabase then
 * connects the table's signals and gives the model and the bound fields their data. Typing reaches
 * the table through beginEdit and EditMode, and a grid row through gridRowChosen. In return the
 * table's signals refresh dates, codes and grid when the current period or its editing state
 * changes. Loading and typing touch the same widgets, so handlers must tell one from the other.
 */
#include "app/mainwindow.h"

#include "app/actions.h"
#include "app/basismodel.h"
#include "app/dialogs.h"
#include "app/elidedlabel.h"
#include "app/gridparts.h"
#include "app/keyboard.h"
#include "app/messages.h"
#include "entry/moneydisplay.h"
#include "app/setupdialog.h"
#include "app/windowparts.h"
#include "data/catalogue.h"
#include "data/firmidentity.h"
#include "data/connectioncontroller.h"
#include "app/credentials.h"
#include "data/error.h"
#include "data/settings.h"
#include "data/tdb.h"
#include "entry/calculated_lines.h"
#include "entry/ui/fieldbinding.h"
#include "entry/ui/figurefit.h"
#include "app/datefield.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>
#include <limits>

namespace kesti::app {

namespace {

// The register's fields, described once: column, label, hint.
struct FieldDef {
    // Read as Latin-1 and appended to object names, so R_K gives "DBEdit_R_K" and "Label_R_K". It
    // must name a column of BASIS, because the length and type that shape the editor are looked up
    // there.
    const char *column;
    const char *label;
    // An empty string, not null, means no tooltip: the building loop dereferences the pointer to
    // test it.
    const char *hint;
};

// The order here only decides the order of creation. Position and tab order are set by column name
// further down in buildRegister, so a new entry also needs a place in the grid layout and in the
// tab list.
constexpr FieldDef kFields[] = {
    {"FIRM_NAME", "Наименование фирмы", ""},
    {"ED_IZM", "Валюта баланса", ""},
    {"RABOT", "Численность работников*", "Среднесписочная численность работников за отчетный период"},
    {"INDEX_INFL", "Индекс инфляции*", "За отчетный период"},
    {"DECIMAL", "Точность*", "Количество знаков после запятой при вводе данных"},
    {"R_K", "Округлять коэффициенты до ", ""},
    {"R_P", "Округлять проценты до ", ""},
};

const Column &basisColumn(const char *name) { return kesti::table("BASIS").column(name); }

} // namespace

// The steps depend on each other: the register's buttons copy text and state from actions that
// must already exist, and showConnectedParts walks the lists of menus and buttons filled before
// it. The size comes last because it measures the finished widgets.
TMAIN::TMAIN(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("MAIN"));
    setWindowTitle(QStringLiteral("КЕСТИ"));
    buildActions();
    buildRegister();
    buildMenus();
    showConnectedParts(false);
    NewMode();
    Change_Date();
    // Client area 684 × 434 below the menu bar, and room beside it for the
    // grid's INN column and below for the row of the firm's codes; wider or
    // taller where the desktop's font needs more room for the labels.
    const int width = std::max(684 + DBGrid1->columnWidth(BasisModel::kInnColumn),
                               centralWidget()->minimumSizeHint().width());
    // The status bar is added only to the layout's own need, not to the 434. If the layout asks
    // for 420 and the status bar for 22, the result is 442; with a menu bar of 25 the window
    // becomes 467 high.
    const int height = std::max(434, centralWidget()->minimumSizeHint().height() + statusBar()->sizeHint().height());
    setFixedSize(width, height + menuBar()->sizeHint().height());
}

TMAIN::~TMAIN() = default;

// Keeps the pointers only; the destructor does not delete the dialogs.
void TMAIN::setDialogs(TOKBottomDlg *confirm, TAboutBox *about)
{
    confirm_ = confirm;
    about_ = about;
}

// Makes the editors and labels first, keyed by column name, and places them afterwards, so the
// layout can change without touching the bindings. It needs the actions to exist and runs once per
// window, since it appends to codeEdits_ and registerButtons_.
void TMAIN::buildRegister()
{
    auto *central = named(new QWidget(this), QStringLiteral("Register"));
    setCentralWidget(central);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(4);
    // Later lookups use operator[], which inserts a null pointer for a name not found. A misspelt
    // column therefore compiles and shows up only as a missing widget at run time.
    std::map<std::string_view, QWidget *> editors;
    std::map<std::string_view, QLabel *> labels;
    // Bound without a table at first, so the window can be built before a database is there;
    // setDatabase supplies the table later.
    fields_ = new ui::FieldBindings(kesti::table("BASIS"), nullptr, this);
    fields_->setBeginEdit([this] { return beginEdit(); });
    fields_->setErrorHandler([this](const QString &message, QWidget *) {
        showMessage(this, MessageKind::Error, message);
    });
    for (const FieldDef &f : kFields) {
        const Column &col = basisColumn(f.column);
        const QString column = QString::fromLatin1(f.column);
        QWidget *editor = nullptr;
        if (col.name == "ED_IZM" || col.name == "DECIMAL") {
            auto *combo = named(new QComboBox(central), QStringLiteral("DBComboBox_") + column);
            if (col.name == "ED_IZM") {
                combo->setEditable(true);
                // A currency typed by hand stays in the edit field and is not added to the list of
                // units.
                combo->setInsertPolicy(QComboBox::NoInsert);
                for (std::string_view unit : currencyUnits())
                    combo->addItem(QString::fromUtf8(unit.data(), qsizetype(unit.size())));
                // The list does not limit what is typed, so the column's length has to.
                combo->lineEdit()->setMaxLength(col.length);
            } else {
                // This combo is not editable, so the precision is one of 0 to 3, and each entry's
                // index equals its value.
                combo->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                 QStringLiteral("3")});
            }
            // Filling an empty combo selects its first entry. Without this reset a blank register
            // would show the first currency and a precision of 0 as if they had been chosen.
            combo->setCurrentIndex(-1);
            fields_->bind(combo, col.name);
            editor = combo;
        } else {
            // A figure is drawn smaller or as "###" rather than cut.
            QLineEdit *line = col.type == ColumnType::Text ? new QLineEdit(central) : new ui::FigureEdit(central);
            named(line, QStringLiteral("DBEdit_") + column);
            if (col.name == "R_K" || col.name == "R_P")   // counts of decimals, never negative
                line->setValidator(new QIntValidator(0, std::numeric_limits<int>::max(), line));
            fields_->bind(line, col.name);
            editor = line;
        }
        auto *label = named(new QLabel(QString::fromUtf8(f.label), central), QStringLiteral("Label_") + column);
        label->setBuddy(editor);
        if (*f.hint) {
            label->setToolTip(QString::fromUtf8(f.hint));
            editor->setToolTip(QString::fromUtf8(f.hint));
        }
        editors[col.name] = editor;
        labels[col.name] = label;
    }

    DateTimePicker1 = named(new DateField(central), QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = named(new DateField(central), QStringLiteral("DateTimePicker2"));
    auto *dateLabel = named(new QLabel(QStringLiteral("Дата начала/конца отчетного периода"), central),
                            QStringLiteral("Label_START"));
    dateLabel->setBuddy(DateTimePicker1);
    // The loop variable is a plain QDateEdit, but both pickers were created as DateField just
    // above, which is what makes the static_cast to reach the refused signal valid.
    for (QDateEdit *p : {DateTimePicker1, DateTimePicker2}) {
        p->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        p->setFixedWidth(std::max(96, p->sizeHint().width()));
        p->setCalendarPopup(false);
        selectSectionOnClick(p);
        connect(static_cast<DateField *>(p), &DateField::refused, this,
                [this](const QString &message) { showMessage(this, MessageKind::Error, message); });
        connect(p, &QDateEdit::dateChanged, this, [this] {
            // dateChanged also fires when code sets the date. Without the flag, merely showing
            // another period would switch the window to editing.
            if (!loadingDates_)
                EditMode();
        });
    }

    // The firm's codes, optional: kept in the identity table beside the period.
    struct CodeDef {
        const char *column;
        const char *pattern;
    };
    // This order becomes the order of codeEdits_ and so of the Tab key. Each pattern allows zero
    // characters, which keeps every code optional: INN accepts "" and "7701" but refuses "77a",
    // while KPP also takes Latin letters.
    static constexpr CodeDef kCodes[] = {{"INN", "\\d{0,12}"}, {"KPP", "[0-9A-Za-z]{0,9}"}, {"OKVED", "[0-9.]{0,8}"},
                                         {"OKPO", "\\d{0,10}"}, {"OKFS", "\\d{0,2}"}};
    auto *codes = new QHBoxLayout;
    codes->setSpacing(6);
    for (const CodeDef &c : kCodes) {
        const Column &col = identityTable().column(c.column);
        auto *line = named(new QLineEdit(central), QStringLiteral("FirmEdit_") + QLatin1String(c.column));
        line->setMaxLength(col.length);
        line->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(c.pattern)), line));
        const QString caption = QString::fromUtf8(col.caption.data(), qsizetype(col.caption.size()));
        // OKFS alone gets a short label; its full caption from the table's description still
        // appears in the tooltip.
        auto *label = named(new QLabel(QString::fromLatin1(c.column) == QLatin1String("OKFS") ? QStringLiteral("ОКФС")
                                                                                              : caption,
                                       central),
                            QStringLiteral("Label_") + QLatin1String(c.column));
        label->setBuddy(line);
        label->setToolTip(caption + QStringLiteral(" (необязательно)"));
        line->setToolTip(label->toolTip());
        // textEdited fires for the user's typing and not for setText, so loading a period's codes
        // starts no edit and needs no flag like the one for the dates.
        connect(line, &QLineEdit::textEdited, this, [this] { beginEdit(); });
        codes->addWidget(label);
        // Spare width is shared 3 to 1, because OKFS holds two digits at most.
        codes->addWidget(line, std::string_view(c.column) == "OKFS" ? 1 : 3);
        codeEdits_.push_back(line);
    }

    // Row 0: firm; row 1: dates and currency; row 2: head count, inflation, precision; row 3: the firm's codes.
    fields->addWidget(labels["FIRM_NAME"], 0, 0);
    // The layout has six columns, 0 to 5: the name spans the five beside its label, and the row of
    // codes spans all six.
    fields->addWidget(editors["FIRM_NAME"], 0, 1, 1, 5);
    fields->addWidget(dateLabel, 1, 0);
    auto *dates = new QHBoxLayout;
    dates->addWidget(DateTimePicker1);
    dates->addWidget(DateTimePicker2);
    dates->setSpacing(4);
    fields->addLayout(dates, 1, 1, 1, 2);
    fields->addWidget(labels["ED_IZM"], 1, 3);
    fields->addWidget(editors["ED_IZM"], 1, 4, 1, 2);
    fields->addWidget(labels["RABOT"], 2, 0);
    fields->addWidget(editors["RABOT"], 2, 1);
    fields->addWidget(labels["INDEX_INFL"], 2, 2);
    fields->addWidget(editors["INDEX_INFL"], 2, 3);
    fields->addWidget(labels["DECIMAL"], 2, 4);
    fields->addWidget(editors["DECIMAL"], 2, 5);
    fields->addLayout(codes, 3, 0, 1, 6);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    // Labels keep their whole text; the fields give way.
    for (QLabel *l : central->findChildren<QLabel *>())
        l->setMinimumWidth(l->sizeHint().width());

    auto *report = named(new QGroupBox(QStringLiteral("Параметры отчетов"), central), QStringLiteral("GroupBox1"));
    auto *reportLayout = new QGridLayout(report);
    reportLayout->setContentsMargins(8, 2, 8, 4);
    reportLayout->setVerticalSpacing(2);
    int row = 0;
    // These labels and editors were created as children of the central widget; adding them to this
    // layout moves them into the group box.
    for (const char *c : {"R_K", "R_P"}) {
        reportLayout->addWidget(labels[c], row, 0);
        editors[c]->setFixedWidth(40);
        reportLayout->addWidget(editors[c], row, 1);
        reportLayout->addWidget(named(new QLabel(QStringLiteral("знаков после запятой"), report),
                                      QStringLiteral("Label_") + QLatin1String(c) + QStringLiteral("_2")),
                                row, 2);
        ++row;
    }
    reportLayout->setColumnStretch(3, 1);

    // Makes a button that mirrors an action: a click triggers the action, and a change in the
    // action updates the button's text and enabled state. Code should therefore enable or disable
    // the action, not the button. The action must already exist under the given name.
    auto makeButton = [&](const char *name) {
        QAction *a = action(QString::fromLatin1(name));
        auto *b = named(new QPushButton(a->text(), central), QStringLiteral("Button") + QLatin1String(name));
        // Reached by Tab but not focused by a click, so pressing a button with the mouse leaves
        // the focus in the field being typed in.
        b->setFocusPolicy(Qt::TabFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        auto sync = [a, b] {
            b->setEnabled(a->isEnabled());
            b->setText(a->text());
        };
        connect(a, &QAction::changed, b, sync);
        // The changed signal reports only later changes, so the present state is copied once here.
        sync();
        registerButtons_.push_back(b);
        return b;
    };
    auto *buttons = new QHBoxLayout;
    // The order of these calls fixes the positions in registerButtons_: Add and Delete are 0 and
    // 1, then Save, Clear and Cancel. The tab order below splits the list after the second.
    buttons->addWidget(makeButton("Add"));
    buttons->addWidget(makeButton("Delete"));
    buttons->addSpacing(12);
    findEdit_ = named(new QLineEdit(central), QStringLiteral("FindEdit"));
    findEdit_->setPlaceholderText(QStringLiteral("Найти: фирма или ИНН"));
    findEdit_->setToolTip(QStringLiteral("Периоды фирм, в названии или ИНН которых есть этот текст "
                                         "(без учета регистра, пробелов и кавычек)"));
    findEdit_->setClearButtonEnabled(true);
    buttons->addWidget(findEdit_, 1);
    buttons->addSpacing(12);
    buttons->addWidget(makeButton("Save"));
    buttons->addWidget(makeButton("Clear"));
    buttons->addWidget(makeButton("Cancel"));

    auto *bevel = named(new QFrame(central), QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);

    DBGrid1 = named(new QTableView(central), QStringLiteral("DBGrid1"));
    model_ = new BasisModel(this);
    // Setting the model gives the view a new selection model, so the connection to
    // selectionModel() further down has to come after this.
    DBGrid1->setModel(model_);
    DBGrid1->setHorizontalHeader(new ColumnHeader(DBGrid1));
    DBGrid1->setVerticalScrollBar(new StepScrollBar(Qt::Vertical, DBGrid1));
    DBGrid1->setItemDelegate(new CellDelegate(DBGrid1));
    // A figure too wide for its column is drawn smaller or as "###", never cut.
    for (size_t c = 0; c < BasisModel::kColumns.size(); ++c)
        if (int(c) != BasisModel::kInnColumn && table("BASIS").column(BasisModel::kColumns[c]).type == ColumnType::Double)
            DBGrid1->setItemDelegateForColumn(int(c), new CellDelegate(DBGrid1, new ui::FigureDelegate));
    DBGrid1->setFixedHeight(198);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->verticalHeader()->setFixedWidth(14);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Column 2 takes whatever width the others leave, which is why it is missing from the list of
    // measured columns below.
    DBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Widths from the titles and a date, never from the rows: measuring
    // ten thousand periods would read every one of them.
    const QFontMetrics fm(DBGrid1->font());
    for (int c : {0, 1, 3, 4, BasisModel::kInnColumn}) {
        const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // The INN column is measured with twelve digits, the most its field accepts, and the
        // others with a date. If the title needs 60 pixels and the sample 70, the column becomes
        // 70 + 16 = 86 wide.
        const QString widest = c == BasisModel::kInnColumn ? QStringLiteral("000000000000") : QStringLiteral("00.00.0000");
        const int text = std::max(fm.horizontalAdvance(title), fm.horizontalAdvance(widest));
        DBGrid1->setColumnWidth(c, text + 16);
    }
    // A click on a column's title sorts by it, a second one the other way;
    // the register's own order until then.
    QHeaderView *header = DBGrid1->horizontalHeader();
    header->setSectionsClickable(true);
    // Column -1 means no sorting. It is set before the signal is connected, so building the window
    // does not start a sort.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSortIndicatorShown(true);
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this](int column, Qt::SortOrder order) {
        // Lives to the end of the handler, so the wait cursor covers both the sort and the
        // realignment of the grid with the current period.
        WaitCursor wait;
        model_->sort(column, order);
        syncGrid();
    });
    // textChanged fires on each keystroke and also for the clear button, so the filter follows the
    // text at once and an emptied field is passed on as an empty search.
    connect(findEdit_, &QLineEdit::textChanged, this, [this](const QString &text) {
        model_->setFindText(text);
        syncGrid();
        // The periods found from their first, where the current one is not among them.
        if (!DBGrid1->selectionModel()->hasSelection())
            DBGrid1->scrollToTop();
    });
    connect(model_, &BasisModel::registerRead, this, &TMAIN::syncGrid);
    // Tab runs row by row as the fields are shown, then the buttons, then
    // the grid, which it leaves again instead of walking its cells.
    DBGrid1->setTabKeyNavigation(false);
    std::vector<QWidget *> tabOrder{editors["FIRM_NAME"], DateTimePicker1, DateTimePicker2, editors["ED_IZM"],
                                    editors["RABOT"], editors["INDEX_INFL"], editors["DECIMAL"]};
    tabOrder.insert(tabOrder.end(), codeEdits_.begin(), codeEdits_.end());
    tabOrder.push_back(editors["R_K"]);
    tabOrder.push_back(editors["R_P"]);
    // Add and Delete come before the search field and the rest after it, as they stand on screen.
    // A button inserted among the first two would need this split moved.
    tabOrder.insert(tabOrder.end(), registerButtons_.begin(), registerButtons_.begin() + 2);
    tabOrder.push_back(findEdit_);
    tabOrder.insert(tabOrder.end(), registerButtons_.begin() + 2, registerButtons_.end());
    tabOrder.push_back(DBGrid1);
    chainTabOrder(tabOrder);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // PopupMenu1 is read when the menu is asked for, not while connecting, so it may be created
    // after this method has run. The position arrives in viewport coordinates, hence the mapping
    // through the viewport and not the grid.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        // Looked up at each double click and checked, so the gesture does nothing while the action
        // is disabled.
        QAction *show = action(QStringLiteral("Balans_Show"));
        if (show->isEnabled())
            show->trigger();
    });
    // An invalid index means that no row is current, for example when a search leaves none. It is
    // not a choice of period and must not be passed on.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    gridRowChosen(current.row());
            });

    auto *root = new QVBoxLayout(central);
    root->setContentsMargins(8, 6, 8, 0);
    root->setSpacing(4);
    root->addLayout(fields);
    root->addWidget(report);
    root->addLayout(buttons);
    root->addWidget(bevel);
    // Takes up spare height, so the grid of fixed height stays at the bottom edge.
    root->addStretch();
    root->addWidget(DBGrid1);

    status_ = named(new TElidedLabel(statusBar()), QStringLiteral("StatusText"));   // a path of any length
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(status_, 1);

    loadFields();
}

// Swaps the database behind the window; null leaves it detached. The old one is still dereferenced
// here, so it must be alive: call this with null before destroying it. Model and fields are
// detached first, then the identity store and the handlers are made for the new database, and only
// then is data attached again.
void TMAIN::setDatabase(TDB *db)
{
    if (db_) {
        // Drops the old database's connections whose receiver is this window, so that its signals
        // no longer drive fields that now belong to another database.
        db_->disconnect(this);
        db_->BASIS().disconnect(this);
        delete conn_;
        conn_ = nullptr;
        delete rowWatch_;
        rowWatch_ = nullptr;
    }
    db_ = db;
    model_->setDatabase(nullptr);
    fields_->setTable(nullptr);
    delete identity_;
    identity_ = nullptr;
    // Matches no period, not even a new one, which is 0. The first loadIdentity after the change
    // therefore cannot mistake the codes on screen for those of the current period.
    identityFor_ = -1;
    if (!db_)
        return;
    identity_ = new FirmIdentityStore(*db_, this);
    setUpConnection();
    connect(db_, &TDB::afterConnect, this, &TMAIN::AddStatus);
    rowWatch_ = new QObject(this);
    reportUncomputedRows(*db_, rowWatch_, [this](const QString &message) {
        showMessage(this, MessageKind::Error, message);
    });
    TTable &basis = db_->BASIS();
    // Joined to beforeEdit, so the window enters its editing mode whichever code starts the edit,
    // not only for typing in its own fields.
    connect(&basis, &TTable::beforeEdit, this, &TMAIN::EditMode);
    // The bound fields load themselves at another period; the rest of the
    // window follows here.
    connect(&basis, &TTable::afterScroll, this, [this] {
        loadIdentity();
        Change_Date();
        syncGrid();
    });
    connect(&basis, &TTable::stateChanged, this, [this] {
        // The model is told first, so that syncGrid afterwards works with rows that already
        // reflect the table's new state.
        model_->stateChanged();
        loadFields();
        syncGrid();
    });
    connect(&basis, &TTable::fieldChanged, model_, &BasisModel::currentRowChanged);
    // Comes last, when the identity store and the handlers for scrolling and editing are in place
    // to answer whatever the table reports next.
    model_->setDatabase(db_);
    fields_->setTable(&basis);
}

// Closing goes ahead only once unsaved changes are settled; "Отмена" in that question keeps the
// window open. When the program is being ended and abandon_ is set, the question is skipped, since
// nobody may be there to answer it.
void TMAIN::closeEvent(QCloseEvent *e)
{
    if (!abandon_ && !settleUnsaved()) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

// Runs at each afterConnect of the database. With no database set, the quotes in the text stay
// empty.
void TMAIN::AddStatus()
{
    status_->setText(QStringLiteral("АКТИВНАЯ БАЗА ДАННЫХ КЕСТИ: \"%1\"").arg(db_ ? db_->databaseName() : QString()));
}

// Covers the bound fields, both dates and the codes, which are three separate groups because only
// the first goes through fields_. The dates and codes become read-only rather than disabled, so
// their text can still be selected and copied. Buttons, search and grid are not affected.
void TMAIN::setRegisterWritable(bool writable)
{
    if (fields_)
        fields_->setWritable(writable);
    for (QDateEdit *date : {DateTimePicker1, DateTimePicker2})
        if (date)
            date->setReadOnly(!writable);
    for (QLineEdit *code : codeEdits_)
        code->setReadOnly(!writable);
}

// The function is kept by the model and called later with a period's id, so whatever it captures
// must stay valid as long as the model may use it.
void TMAIN::setRegisterToolTip(std::function<QString(int masId)> toolTip) { model_->setToolTip(std::move(toolTip)); }

// A menu is hidden through its menuAction, which is the entry the menu bar shows. The buttons'
// visibility is separate from their enabled state, which keeps following their actions while they
// are hidden.
void TMAIN::showConnectedParts(bool shown)
{
    for (QMenu *m : connectedMenus_)
        m->menuAction()->setVisible(shown);
    for (QPushButton *b : registerButtons_)
        b->setVisible(shown);
}

} // namespace kesti::app
