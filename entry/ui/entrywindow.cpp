/*
 * Builds the entry window's widgets from its layout and ties them to the database while the window
 * is shown. The constructor makes the actions and the cell store; the grid is built once, by the
 * first open, cell lookup or tab lookup. open() needs a live connection and a saved period: it
 * fills the headings, shows the window, attaches the cells, puts the tables into editing, reloads
 * the figures and then sets the focus. Entering a cell emits a signal that, on pages with
 * calculation, runs CalcExecute. The figures stay in the tables; the window holds labels, pointers
 * into the layout and flags.
 */
#include "entry/ui/entrywindow.h"
#include "entry/ui/entrycells.h"

#include "data/error.h"
#include "data/tdb.h"
#include "entry/ui/fieldbinding.h"
#include "entry/amount.h"
#include "entry/calculated_lines.h"
#include "entry/moneydisplay.h"
#include "entry/numbertext.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <exception>

namespace kesti::ui {

namespace {

// Hands the widget back so that it can be created, named and stored in one expression. The name is
// more than a label: focusFirstCell finds the untabbed page by "Page".
template <class W> W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// These gaps enter the width sums in build() and buildPage() as well as the grids themselves, so
// header and cells stay in line only while both use the same constants.
constexpr int kRowSpacing = 1;
constexpr int kColumnSpacing = 3;
constexpr int kIndent = 10;
constexpr int kMargin = 4;
// The quarter's inflation index: light peach (blue 191, green 223, red 255).
const QColor kIndexColour(255, 223, 191);

// A bold section heading with a white copy one pixel to the right and below.
class EmbossedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The white copy is drawn first so that the real text covers it, leaving a one-pixel edge. The
    // base class does not paint, so alignment and word wrap have to be turned into drawText flags
    // here; buildPage switches wrap on for long headings.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRect r = contentsRect();
        const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
        p.setFont(font());
        p.setPen(Qt::white);
        p.drawText(r.translated(1, 1), flags, text());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, flags, text());
    }
};

// The font is taken by value, so the caller's own font stays as it was.
QFont boldOf(QFont f)
{
    f.setBold(true);
    return f;
}

// A null date gives an empty text, so a heading without a date shows nothing in its place.
QString dateText(const QVariant &v)
{
    return v.isNull() ? QString() : QLocale().toString(v.toDate(), QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// ---- cells ----------------------------------------------------------------------

EntryCellEdit::EntryCellEdit(const EntryCell &cell, bool index, QWidget *parent) : FigureEdit(parent), cell_(cell)
{
    // The size is fixed to the constants that the column headings and crosses use; a cell sized by
    // its font would slip out from under its heading.
    setFixedSize(kCellWidth, kCellHeight);
    setTextMargins(1, 0, 1, 0);
    // Alignment follows the row and not the kind of cell: a calculated cell in an index row is
    // also set to the left, though it takes the grey base below and not the index colour.
    setAlignment(index ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter);
    if (cell.kind == CellKind::Calculated) {
        setReadOnly(true);
        setFont(boldOf(font()));
        QPalette p = palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        setPalette(p);
    } else if (index) {
        setFont(boldOf(font()));
        QPalette p = palette();
        p.setColor(QPalette::Base, kIndexColour);
        setPalette(p);
    }
    // The name is table, underscore, column, so it is unique as long as one column has one cell.
    // The column number is used as an index without a check and must be valid for the table.
    setObjectName(u8(cell.table->name) + QLatin1Char('_') + u8(cell.table->columns[size_t(cell.column)].name));
    // Comes after the bold font has been set, so that the bold one is taken as the base. buildPage
    // calls it again for bold rows.
    setBaseFont(font());
}

void EntryCellEdit::focusInEvent(QFocusEvent *e)
{
    // The base class finishes its own focus handling before the signal goes out, because the slot
    // may run CalcExecute, which posts tables.
    FigureEdit::focusInEvent(e);
    // The focus coming back from a message is no move of the user's; a
    // Calc that failed would otherwise fail again after every message.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        emit focused();
}

// ---- the window -------------------------------------------------------------------

TEntryWindow::TEntryWindow(const EntryLayout &layout, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), layout_(layout)
{
    // The layout is kept by reference and must outlive the window. Its name needs at least one
    // character, since substr(1) throws on an empty one.
    setObjectName(u8(layout.name.substr(1)));   // TBAL_FORM -> BAL_FORM
    setWindowTitle(u8(layout.caption));
    // Cells are 17 pixels high: a larger font would not fit into them.
    QFont f = font();
    // Fonts are made smaller but not larger: 9 points becomes 8, while 7 stays 7. A font sized in
    // pixels reports -1 here and is left alone.
    if (f.pointSizeF() > kFontPoints)
        f.setPointSizeF(kFontPoints);
    // Must be set before build(), which measures captions and derives its bold fonts from the
    // window's font.
    setFont(f);
    // The cell's tab is turned to the top before the message appears, so the user can see which
    // figure is meant while reading it. The callbacks capture this, which is sound because the
    // window owns cells_.
    cells_ = std::make_unique<EntryCells>(this, [this](const QString &m, QWidget *w) {
        showCellOf(w);
        say(m);
    });
    cells_->setShown([this](const Table &t, bool has, const double *row, const std::vector<char> &uncomputed) {
        showBalance(t, has, row, uncomputed);
    });

    // The actions sit in no menu, so they are added to the window itself; without that their
    // shortcuts would not fire. The window context makes them work from whichever cell has the
    // focus.
    auto action = [this](const char *name, const QString &caption, const QString &hint) {
        auto *a = named(new QAction(caption, this), QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    Save = action("Save", QStringLiteral("Сохранить"), QStringLiteral("Сохранить"));
    Save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    // Cancel and Exit both have to exist before Escape is given to one of them. With Escape on
    // both, Qt would find the shortcut ambiguous and trigger neither.
    Cancel = action("Cancel", QStringLiteral("Отменить"), QStringLiteral("Отмена"));
    Exit = action("Exit", QStringLiteral("Закрыть"), QStringLiteral("Закрыть"));
    (layout.esc == EscAction::Cancel ? Cancel : Exit)->setShortcut(QKeySequence(Qt::Key_Escape));
    // Calc stays nullptr where the layout has no calculation, so its users test it first. It gets
    // no button: it is run by Ctrl+L or by entering a cell on a page that asks for it.
    if (layout.calc != CalcKind::None) {
        Calc = action("Calc", QStringLiteral("Рассчет"), QStringLiteral("Рассчет"));
        Calc->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
        connect(Calc, &QAction::triggered, this, &TEntryWindow::CalcExecute);
    }
    connect(Save, &QAction::triggered, this, [this] { SaveExecute(); });
    connect(Cancel, &QAction::triggered, this, &TEntryWindow::CancelExecute);
    connect(Exit, &QAction::triggered, this, &TEntryWindow::ExitExecute);
    // The grid of cells is built when the window is first opened: the
    // program makes its seven windows at the start, and most runs open
    // one or two of them.
}

// Const because cellFor() and tabs() are lookups that may come before the first opening; the cast
// lets them build the grid on demand.
void TEntryWindow::ensureBuilt() const
{
    if (!built_)
        const_cast<TEntryWindow *>(this)->build();
}

// Still nullptr after building when the layout has a single page without tabs.
QTabWidget *TEntryWindow::tabs() const
{
    ensureBuilt();
    return tabs_;
}

// Defined here, where EntryCells is a complete type; the header only declares it, and unique_ptr
// could not delete it there.
TEntryWindow::~TEntryWindow() = default;

void TEntryWindow::build()
{
    // Set at the start, so that a lookup made during the building does not begin a second one.
    built_ = true;
    // The name column takes what the cells leave of a window of given
    // width, and at least the longest name.
    const QFontMetrics plain(font()), bold(boldOf(font()));
    // Only line captions count, bold ones measured in bold and indented ones with their indent.
    // Section headings span the whole grid and may wrap, so they must not widen the name column.
    int longest = 0;
    size_t columns = 0;
    for (const EntryTab &t : layout_.pages) {
        columns = std::max(columns, t.columns.size());
        for (const EntryRow &r : t.rows)
            if (r.kind == RowKind::Line)
                longest = std::max(longest, (r.bold ? bold : plain).horizontalAdvance(u8(r.caption))
                                                + (r.indented ? kIndent : 0));
    }
    // Window, frame of the page and the grid's own margins.
    const int margins = 2 * kMargin + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2 * kMargin;
    const int cells = int(columns) * (kCellWidth + kColumnSpacing) + kCodeWidth + kColumnSpacing;
    // Needed before any header or page is built. With two columns, cells is 2 * (97 + 3) + 28 + 3
    // = 231; with a frame of 1, margins is 18. A layout width of 600 then leaves 351 for the
    // names. A longest name of 400 wins with 401, and the window grows at the end. A width of 0
    // makes the remainder negative, so the longest name decides.
    nameWidth_ = std::max(longest + 1, layout_.width - margins - cells);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    root->setSpacing(4);
    root->addWidget(buildHeader());
    if (!layout_.headerPerTab)
        root->addWidget(buildColumnHeader(layout_.pages.front(), this));
    if (layout_.tabs) {
        tabs_ = named(new QTabWidget(this), QStringLiteral("PageControl1"));
        tabs_->setTabPosition(QTabWidget::South);
        tabs_->setUsesScrollButtons(false);
        tabs_->tabBar()->setAttribute(Qt::WA_Hover);
        tabs_->tabBar()->setExpanding(false);
        tabs_->setDocumentMode(false);
        int i = 0;
        for (const EntryTab &t : layout_.pages) {
            QWidget *page = buildPage(t, tabs_);
            page->setObjectName(QStringLiteral("TabSheet%1").arg(++i));
            tabs_->addTab(page, u8(t.title));
        }
        // The page-change signal is connected after the pages are in, because adding the first
        // page already changes the current one.
        root->addWidget(tabs_, 1);
        // Turning a page takes the focus to its first cell, as moving to it
        // with the mouse would (and runs Calc there).
        connect(tabs_, &QTabWidget::currentChanged, this, [this] {
            // A page turned while the window is hidden takes no focus; open() sets it once the
            // window is up.
            if (isVisible())
                focusFirstCell();
        });
    } else {
        // This object name is what focusFirstCell searches for when there are no tabs.
        auto *frame = named(new QFrame(this), QStringLiteral("Page"));
        frame->setFrameShape(QFrame::StyledPanel);
        auto *l = new QVBoxLayout(frame);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(buildPage(layout_.pages.front(), frame));
        root->addWidget(frame, 1);
    }

    if (QWidget *lines = buildBalanceLines())
        root->addWidget(lines);
    auto *bottom = new QHBoxLayout;
    if (!layout_.note.empty())
        bottom->addWidget(named(new QLabel(u8(layout_.note), this), QStringLiteral("Note")));
    bottom->addStretch();
    for (QAction *a : {Save, Cancel, Exit}) {
        auto *b = named(new QPushButton(a->text(), this), a->objectName() + QStringLiteral("Button"));
        b->setToolTip(a->toolTip());
        // A mouse click on a button leaves the focus in the cell being typed in, so saving by
        // button starts from the same state as saving by Ctrl+S.
        b->setFocusPolicy(Qt::TabFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        bottom->addWidget(b);
    }
    root->addLayout(bottom);

    if (layout_.width > 0) {
        resize(layout_.width, layout_.height);
        // The hint is compared side by side with the layout's size: 600 by 400 with contents
        // needing 640 by 380 gives 640 by 400, so neither direction cuts the contents.
        const QSize needed = root->sizeHint();
        resize(std::max(layout_.width, needed.width()), std::max(layout_.height, needed.height()));
    } else {
        resize(root->sizeHint());
    }
    // Fixing the size has to come last, since it freezes whatever size the window has at that
    // moment.
    if (!layout_.sizeable)
        setFixedSize(size());
}

QWidget *TEntryWindow::buildHeader()
{
    auto *panel = named(new QFrame(this), QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setFixedHeight(kHeaderHeight);
    // Without this the panel would not paint its own background, and the white set below would not
    // show.
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, Qt::white);
    panel->setPalette(p);
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(10, 4, 10, 4);
    grid->setVerticalSpacing(2);
    QFont under = font();
    under.setUnderline(true);
    QFont boldUnder = boldOf(under);
    auto row = [&](int r, const char *caption, const char *name) {
        auto *label = named(new QLabel(QString::fromUtf8(caption), panel), QStringLiteral("Label_") + QLatin1String(name));
        label->setFont(under);
        auto *value = named(new QLabel(panel), QStringLiteral("DBText_") + QLatin1String(name));
        value->setFont(boldUnder);
        // The values come from the database, so a name containing something like a tag must appear
        // as typed and not be read as rich text.
        value->setTextFormat(Qt::PlainText);
        grid->addWidget(label, r, 0);
        grid->addWidget(value, r, 1);
        return value;
    };
    // These labels start empty; fillHeadings writes them at each opening, as the period may have
    // changed in between.
    endLabel_ = row(0, "На   ", "END");
    firmLabel_ = row(1, "Организация           ", "FIRM_NAME");
    unitLabel_ = row(2, "Единица измерения:     ", "ED_IZM");
    grid->setColumnStretch(1, 1);
    return panel;
}

QWidget *TEntryWindow::buildColumnHeader(const EntryTab &tab, QWidget *parent)
{
    auto *w = named(new QWidget(parent), QStringLiteral("ColumnHeader"));
    auto *grid = new QGridLayout(w);
    // Above the tabs the header stands outside their frame.
    const int frame = parent == this ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    grid->setContentsMargins(kMargin + frame, 0, kMargin + frame, 0);
    grid->setHorizontalSpacing(kColumnSpacing);
    auto *name = named(new QLabel(u8(tab.lineHeading), w), QStringLiteral("HeadingName"));
    name->setFont(boldOf(font()));
    name->setFixedWidth(nameWidth_);
    name->setAlignment(Qt::AlignCenter);
    auto *code = named(new QLabel(QStringLiteral("Код"), w), QStringLiteral("HeadingCode"));
    code->setFont(boldOf(font()));
    code->setFixedWidth(kCodeWidth);
    code->setAlignment(Qt::AlignCenter);
    grid->addWidget(name, 0, 0);
    grid->addWidget(code, 0, 1);
    int c = 2;
    for (const EntryColumn &col : tab.columns) {
        auto *h = named(new QLabel(u8(col.heading), w), QStringLiteral("Heading_") + u8(col.table));
        h->setFixedWidth(kCellWidth);
        h->setAlignment(Qt::AlignCenter);
        h->setWordWrap(true);
        // Headings with a date are remembered with their layout column, so fillHeadings can write
        // the period's dates later. The stored pointers go into the layout, whose columns must not
        // be moved or changed while the window lives.
        if (col.date != HeadingDate::None)
            headings_.emplace_back(h, &col);
        grid->addWidget(h, 0, c++);
    }
    // After the loop c is the first unused column (4 for two value columns). It takes the spare
    // width, which would otherwise spread between the fixed ones.
    grid->setColumnStretch(c, 1);
    return w;
}

QWidget *TEntryWindow::buildPage(const EntryTab &tab, QWidget *parent)
{
    auto *page = new QWidget(parent);
    auto *v = new QVBoxLayout(page);
    v->setContentsMargins(0, 2, 0, 2);
    v->setSpacing(2);
    if (layout_.headerPerTab)
        v->addWidget(buildColumnHeader(tab, page));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(kMargin, 0, kMargin, 0);
    grid->setHorizontalSpacing(kColumnSpacing);
    grid->setVerticalSpacing(kRowSpacing);
    // Name and code plus the value columns: three value columns give a span of 5 over columns 0 to
    // 4, and column 5 takes the stretch below.
    const int span = 2 + int(tab.columns.size());
    const QFont bold = boldOf(font());
    int r = 0;
    for (const EntryRow &row : tab.rows) {
        if (row.kind != RowKind::Line) {
            QLabel *l = row.kind == RowKind::Section ? new EmbossedLabel(u8(row.caption), page)
                                                     : new QLabel(u8(row.caption), page);
            if (row.kind == RowKind::Section) {
                l->setFont(bold);
                l->setAlignment(Qt::AlignCenter);
            }
            // A heading longer than the grid takes a second line rather
            // than widening the window.
            const int room = nameWidth_ + kCodeWidth + int(tab.columns.size()) * (kCellWidth + kColumnSpacing);
            // With a name width of 351 and two columns, room is 351 + 28 + 200 = 579, while the
            // grid with its gaps is 582 wide, so a heading wraps slightly before it would really
            // overflow.
            if (QFontMetrics(l->font()).horizontalAdvance(l->text()) > room) {
                l->setWordWrap(true);
                // Ignored keeps the label's own width hint out of the layout; the height must then
                // be set by hand to hold two lines.
                l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
                l->setFixedHeight(2 * QFontMetrics(l->font()).lineSpacing() + 2);
            } else {
                l->setFixedHeight(kCellHeight);
            }
            if (row.indented)
                l->setIndent(kIndent);
            grid->addWidget(l, r++, 0, 1, span);
            continue;
        }
        auto *name = new QLabel(u8(row.caption), page);
        name->setFixedSize(nameWidth_, kCellHeight);
        if (row.typedNegative)
            name->setToolTip(QStringLiteral("Сумма вводится со знаком минус"));
        if (row.bold)
            name->setFont(bold);
        if (row.indented)
            name->setIndent(kIndent);
        grid->addWidget(name, r, 0);
        auto *code = new QLabel(u8(row.code), page);
        code->setFixedSize(kCodeWidth, kCellHeight);
        code->setAlignment(Qt::AlignCenter);
        grid->addWidget(code, r, 1);
        int c = 2;
        for (const EntryColumn &col : tab.columns) {
            // The row and column together decide the kind: an editor, a cross, or nothing at all.
            const EntryCell cell = entryCell(row, col);
            if (cell.kind == CellKind::Entered || cell.kind == CellKind::Calculated) {
                auto *edit = new EntryCellEdit(cell, row.index, page);
                if (row.bold)
                    edit->setBaseFont(bold);
                // Form 3's totals are reached by the mouse only: Tab walks
                // the figures the user types.
                if (cell.kind == CellKind::Calculated && layout_.calc == CalcKind::Form3)
                    edit->setFocusPolicy(Qt::ClickFocus);
                // The cell store has to know the editor, since reloadAll fills the figures through
                // it and not through the widgets' parents.
                cells_->add(edit, row.index);
                // Moving into a cell recalculates on these pages. CalcExecute guards itself with
                // calcRunning_, so a focus change during a calculation does not start another.
                if (tab.runsCalc && layout_.calc != CalcKind::None)
                    connect(edit, &EntryCellEdit::focused, this, &TEntryWindow::CalcExecute);
                grid->addWidget(edit, r, c);
            } else if (cell.kind == CellKind::Cross) {
                auto *x = new QLabel(u8(layout_.cross), page);
                x->setFixedSize(kCellWidth, kCellHeight);
                x->setAlignment(Qt::AlignCenter);
                x->setObjectName(QStringLiteral("Cross_") + u8(col.table) + QLatin1Char('_') + u8(row.field));
                grid->addWidget(x, r, c);
            } else {
                // No widget stands here, so the width is reserved; a column with no cells on this
                // page would otherwise collapse and pull the next ones out from under their
                // headings.
                grid->setColumnMinimumWidth(c, kCellWidth);
            }
            // Counts empty places too, which keeps later cells in their own column.
            ++c;
        }
        ++r;
    }
    grid->setColumnStretch(span, 1);
    v->addLayout(grid);
    v->addStretch(1);
    return page;
}

QWidget *TEntryWindow::buildBalanceLines()
{
    const EntryTab &first = layout_.pages.front();
    // The lines appear only when each column of the first page belongs to a balance table; one
    // column of another set is enough to leave them out.
    const bool balance = std::all_of(first.columns.begin(), first.columns.end(), [](const EntryColumn &c) {
        return table(c.table).set == ColumnSet::Balance;
    });
    if (!balance)
        return nullptr;
    auto *w = named(new QWidget(this), QStringLiteral("BalanceLines"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(kMargin, 0, kMargin, 0);
    v->setSpacing(1);
    for (const EntryColumn &c : first.columns) {
        auto *l = named(new QLabel(w), QStringLiteral("BalanceLine_") + u8(c.table));
        l->setTextFormat(Qt::PlainText);
        v->addWidget(l);
        // One entry for each column, starting as agreeing. The text comes later through
        // showBalance, which the cell store calls by the callback set in the constructor.
        balanceLines_.push_back({l, c.table});
    }
    return w;
}

void TEntryWindow::setDatabase(TDB *db)
{
    db_ = db;
    // A hidden window just keeps the pointer, and open() binds the cells later. The window does
    // not own the database.
    if (isVisible())
        cells_->attach(db);
}

EntryCellEdit *TEntryWindow::cellFor(std::string_view table, std::string_view field) const
{
    ensureBuilt();
    // Walks the editors one by one and returns the first match; crosses and empty places are not
    // editors, so asking for them gives nullptr.
    for (auto *e : findChildren<EntryCellEdit *>()) {
        const EntryCell &c = e->cell();
        if (c.table->name == table && c.table->columns[size_t(c.column)].name == field)
            return e;
    }
    return nullptr;
}

void TEntryWindow::showCellOf(QWidget *w)
{
    if (!tabs_ || !w)
        return;
    // The cell may lie at any depth inside a page. If the page really changes in a visible window,
    // the tab signal also moves the focus to a cell there; a page already on top changes nothing.
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->widget(i)->isAncestorOf(w))
            tabs_->setCurrentIndex(i);
}

void TEntryWindow::say(const QString &message)
{
    if (messenger_)
        messenger_(this, message);
    else
        QMessageBox::critical(this, QApplication::applicationDisplayName(), message);
}

void TEntryWindow::fillHeadings()
{
    // Needs a database and a built window: db_ and the labels are used without a test, so open()
    // checks and builds first.
    TTable &basis = db_->BASIS();
    endLabel_->setText(dateText(basis.value("END")));
    firmLabel_->setText(basis.asText("FIRM_NAME"));
    unitLabel_->setText(basis.asText("ED_IZM"));
    for (auto &[label, col] : headings_) {
        // Headings without a date were not stored, so anything that is not Start is End here.
        const QString date = dateText(basis.value(col->date == HeadingDate::Start ? "START" : "END"));
        // A column with its own heading gets the date on a second line; one without shows the date
        // alone.
        label->setText(col->heading.empty() ? date : u8(col->heading) + QLatin1Char('\n') + date);
    }
}

void TEntryWindow::reloadAll() { cells_->loadAll(); }

bool TEntryWindow::open()
{
    if (!db_ || !db_->connected()) {
        say(QStringLiteral("Нет соединения с базой данных"));
        return false;
    }
    // Comes after the connection check, so a refused opening builds nothing, and before
    // fillHeadings, whose labels are null until then.
    ensureBuilt();
    TTable &basis = db_->BASIS();
    // Rows typed for no period would belong to none.
    if (basis.isEmpty() || basis.value("MAS_ID").isNull()) {
        say(QStringLiteral("Отчетный период не выбран или не сохранен"));
        return false;
    }
    fillHeadings();
    // The window is placed only when it comes up from hidden; opening it again while shown leaves
    // it where the user has moved it.
    if (!isVisible()) {
        if (layout_.sizeable) {
            move(100, 50);
        } else if (const QScreen *s = screen()) {
            const QRect r = s->availableGeometry();
            // Half the window's size is taken off the screen's centre: a centre of 960, 540 and a
            // window of 800 by 600 give 560, 240.
            move(r.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
        }
    }
    show();
    cells_->attach(db_);   // bound only while shown
    // A user who reads only sees the stored rows; nothing goes into editing.
    const bool writable = db_->mayWrite();
    if (Save)
        Save->setEnabled(writable);
    if (Calc)
        Calc->setEnabled(writable);
    const QString readOnly = QStringLiteral("Только чтение: у пользователя «%1» нет прав на запись в базу данных")
                                 .arg(db_->session().user);
    // With an empty tip QAction falls back to its caption, so a reason left from an earlier
    // read-only opening disappears. The title below is likewise set anew each time.
    if (Save)
        Save->setToolTip(writable ? QString() : readOnly);
    if (Calc)
        Calc->setToolTip(writable ? QString() : readOnly);
    setWindowTitle(writable ? u8(layout_.caption) : u8(layout_.caption) + QStringLiteral(" — только чтение"));
    const std::vector<std::string_view> none;
    // A user without write rights gets the empty list, so the loop does nothing and the rows are
    // just shown.
    for (std::string_view name : writable ? layout_.openOrder : none) {
        try {
            db_->table(name).edit();
        } catch (const std::exception &e) {
            say(QString::fromUtf8(e.what()));
            // The first refusal ends the sequence, avoiding a message for each further table.
            // Tables before it stay in editing, and the window still opens.
            break;
        }
    }
    // Loaded after the tables are in editing, because that step can give the period a new row
    // which the cells must show.
    reloadAll();
    if (main_)
        main_->hide();
    // Asked for after the main window has gone, which would otherwise take
    // the activation with it.
    raise();
    activateWindow();
    focusFirstCell();   // typing starts on the page on top
    return true;
}

void TEntryWindow::focusFirstCell()
{
    QWidget *page = tabs_ ? tabs_->currentWidget() : findChild<QWidget *>(QStringLiteral("Page"));
    if (!page)
        return;
    // Editors come in the order they were created, row by row, so the front one is the top left
    // cell of the page.
    const auto cells = page->findChildren<EntryCellEdit *>();
    // A turned page hands the focus to its first cell, often a total; a
    // cell the user is in elsewhere on the page keeps it.
    QWidget *now = QApplication::focusWidget();
    // With focus in the fifth cell nothing moves; with focus in the first, the search below still
    // runs, as that cell may be a total. No focus at all counts as outside the page.
    if (page->isAncestorOf(now) && (cells.isEmpty() || now != cells.front()))
        return;
    // The first cell the user can type into; a page of totals only takes
    // its first total.
    const auto typed = std::find_if(cells.begin(), cells.end(), [](EntryCellEdit *e) { return !e->calculated(); });
    // This reason passes the filter in focusInEvent, so the move counts as the user's and runs
    // Calc on pages that have it.
    if (typed != cells.end())
        (*typed)->setFocus(Qt::OtherFocusReason);
    else if (!cells.isEmpty())
        cells.front()->setFocus(Qt::OtherFocusReason);
}

void TEntryWindow::closeEvent(QCloseEvent *e)
{
    // No close button; a close from the window manager is Exit.
    e->ignore();
    // Exit hides the window itself when it may close. The event stays ignored either way, so a
    // refused save leaves the window open with its figures.
    ExitExecute();
}

} // namespace kesti::ui
