#include "entry/ui/entrywindow.h"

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

template <class W> W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

QString u8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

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

QFont boldOf(QFont f)
{
    f.setBold(true);
    return f;
}

QString dateText(const QVariant &v)
{
    return v.isNull() ? QString() : QLocale().toString(v.toDate(), QStringLiteral("dd.MM.yyyy"));
}

} // namespace

// ---- cells ----------------------------------------------------------------------

EntryCellEdit::EntryCellEdit(const EntryCell &cell, bool index, QWidget *parent) : FigureEdit(parent), cell_(cell)
{
    setFixedSize(kCellWidth, kCellHeight);
    setTextMargins(1, 0, 1, 0);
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
    setObjectName(u8(cell.table->name) + QLatin1Char('_') + u8(cell.table->columns[size_t(cell.column)].name));
    setBaseFont(font());
}

void EntryCellEdit::focusInEvent(QFocusEvent *e)
{
    FigureEdit::focusInEvent(e);
    // The focus coming back from a message is no move of the user's; a
    // Calc that failed would otherwise fail again after every message.
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
        emit focused();
}

// ---- the binding of the cells -----------------------------------------------------

// The cells of one table: entered cells through the field binding, the
// calculated ones computed and shown here whenever a line of their row
// changes.
class EntryCells : public QObject {
public:
    struct Group {
        const Table *def = nullptr;
        FieldBindings *fields = nullptr;
        std::vector<EntryCellEdit *> calculated;
        TTable *table = nullptr;
        std::vector<QMetaObject::Connection> links;
        // A closing table: its lines as last computed from its companions,
        // when its row was read, put into editing or posted.
        std::array<double, kMaxLineColumns> closing{};
        bool closingComputed = false;
    };

    // A row of a table as its cells show it: every calculated line that
    // can be computed, and those that cannot.
    using Shown = std::function<void(const Table &, bool hasRow, const double *row, const std::vector<char> &uncomputed)>;

    EntryCells(TEntryWindow *window, std::function<void(const QString &, QWidget *)> say)
        : QObject(window), window_(window), say_(std::move(say))
    {
    }

    void setShown(Shown shown) { shown_ = std::move(shown); }

    void add(EntryCellEdit *edit, bool index)
    {
        Group &g = group(*edit->cell().table);
        const Column &c = edit->cell().table->columns[size_t(edit->cell().column)];
        if (edit->calculated()) {
            g.calculated.push_back(edit);
            return;
        }
        g.fields->bind(edit, c.name, index ? NumberStyle::Plain : NumberStyle::Money);
        edit->installEventFilter(this);
    }

    // The cells follow the tables of db; nullptr detaches them (blank).
    void attach(TDB *db)
    {
        db_ = db;
        for (const auto &g : groups_) {
            for (const auto &c : g->links)
                disconnect(c);
            g->links.clear();
            g->table = db ? &db->table(g->def->name) : nullptr;
            g->fields->setWritable(!db || db->mayWrite());
            g->fields->setTable(g->table);
            Group *gp = g.get();
            if (g->table && (!g->calculated.empty() || shown_)) {
                auto typed = [this, gp] { loadCalculated(*gp); };
                auto read = [this, gp] { loadCalculated(*gp, true); };
                g->links.push_back(connect(g->table, &TTable::fieldChanged, this, typed));
                g->links.push_back(connect(g->table, &TTable::afterScroll, this, read));
                g->links.push_back(connect(g->table, &TTable::stateChanged, this, read));
            }
            loadCalculated(*gp, true);
        }
    }

    void loadAll()
    {
        for (const auto &g : groups_) {
            g->fields->loadAll(true);
            loadCalculated(*g);
        }
    }

    // The first cell whose text is not a number is refused, keeping its
    // text and getting the focus; typed numbers are in their fields already.
    bool checkTexts()
    {
        for (const auto &g : groups_)
            for (const auto &b : g->fields->bindings())
                if (b->invalid()) {
                    refuse(*b);
                    return false;
                }
        return true;
    }

    bool anyInvalid() const
    {
        for (const auto &g : groups_)
            for (const auto &b : g->fields->bindings())
                if (b->invalid())
                    return true;
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusOut)
            return false;
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Leaving for another window (the message itself) changes nothing.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return false;
        auto *edit = static_cast<EntryCellEdit *>(watched);
        QPointer<EntryCellEdit> guard(edit);
        FieldBinding *b = group(*edit->cell().table).fields->find(edit);
        if (b && b->invalid())
            QTimer::singleShot(0, this, [this, guard] {
                if (!guard)
                    return;
                FieldBinding *again = group(*guard->cell().table).fields->find(guard);
                if (again && again->invalid())
                    refuse(*again);
            });
        return false;
    }

private:
    Group &group(const Table &def)
    {
        for (const auto &g : groups_)
            if (g->def == &def)
                return *g;
        auto g = std::make_unique<Group>();
        g->def = &def;
        g->fields = new FieldBindings(def, nullptr, this);
        g->fields->setBeginEdit([this, gp = g.get()] {
            try {
                gp->table->edit();
            } catch (const std::exception &e) {
                say_(QString::fromUtf8(e.what()), nullptr);
                return false;
            }
            return true;
        });
        // A refused figure leaves the totals that depend on it not computed.
        g->fields->setErrorHandler([this, gp = g.get()](const QString &m, QWidget *w) {
            loadCalculated(*gp);
            say_(m, w);
        });
        g->fields->setDescriber([this](const std::exception &e) { return window_->describe(e); });
        // A figure that makes a total overflow is refused as it is typed;
        // a closing table's lines wait for its companions' Calc.
        const CompiledLines *lines = calculatedLines(def.name);
        if (lines && !lines->isClosing())
            g->fields->setAfterWrite([this, gp = g.get()] {
                if (db_ && gp->table)
                    checkLines(*db_, *gp->table);
            });
        groups_.push_back(std::move(g));
        return *groups_.back();
    }

    // `read`: the row was read, put into editing or posted (a closing
    // table computes its lines again only then).
    void loadCalculated(Group &g, bool read = false)
    {
        TTable *t = g.table;
        const bool has = t && t->isOpen() && (t->isEditing() || !t->isEmpty());
        const CompiledLines *lines = calculatedLines(g.def->name);
        // A closing table shows what it last computed (it follows its
        // companions only on Calc); any other computes as the user types,
        // and a line that cannot be computed says so.
        const bool live = has && db_ && lines && !lines->isClosing();
        const bool closing = has && db_ && lines && lines->isClosing();
        std::array<double, kMaxLineColumns> row{};
        uncomputed_.assign(g.def->columns.size(), 0);
        if (live) {
            try {
                evaluateCurrent(*db_, *t, row.data(), uncomputed_);
            } catch (const std::exception &) {
                uncomputed_.assign(g.def->columns.size(), 1);
            }
        } else if (closing) {
            if (read) {
                g.closing.fill(0.0);
                try {
                    g.closingComputed = evaluateCurrent(*db_, *t, g.closing.data());
                } catch (const std::exception &) {
                    g.closingComputed = false;   // told when the row was read
                    g.closing.fill(0.0);
                }
            }
        }
        if (closing && g.closingComputed) {
            row = g.closing;
        } else if (has && !live) {
            for (size_t c = 0; c < g.def->columns.size(); ++c)
                row[c] = g.def->columns[c].type == ColumnType::Double ? t->asDouble(int(c)) : 0.0;
        }
        // A closing table's line that it does not compute shows what is stored.
        auto computed = [&](int col) {
            return live || (closing && g.closingComputed
                            && std::find(lines->targets.begin(), lines->targets.end(), col) != lines->targets.end());
        };
        for (EntryCellEdit *e : g.calculated) {
            const int col = e->cell().column;
            QString text;
            if (has && uncomputed_[size_t(col)])
                text = QStringLiteral("не рассчитано");
            else if (has)
                text = fieldText(g.def->columns[size_t(col)], computed(col) ? QVariant(row[size_t(col)]) : t->value(col),
                                 NumberStyle::Money, false);
            if (e->text() != text)
                e->setText(text);
        }
        if (shown_)
            shown_(*g.def, has, row.data(), uncomputed_);
    }

    void refuse(FieldBinding &b)
    {
        QWidget *w = b.editor();
        const QString reason = b.flush();   // the text is no value: nothing is written
        if (w)
            w->setFocus();
        say_(reason, w);
        if (w)
            w->setFocus();
    }

    TEntryWindow *window_;
    TDB *db_ = nullptr;
    std::function<void(const QString &, QWidget *)> say_;
    Shown shown_;
    std::vector<char> uncomputed_;
    std::vector<std::unique_ptr<Group>> groups_;
};

// ---- the window -------------------------------------------------------------------

TEntryWindow::TEntryWindow(const EntryLayout &layout, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), layout_(layout)
{
    setObjectName(u8(layout.name.substr(1)));   // TBAL_FORM -> BAL_FORM
    setWindowTitle(u8(layout.caption));
    // Cells are 17 pixels high: a larger font would not fit into them.
    QFont f = font();
    if (f.pointSizeF() > kFontPoints)
        f.setPointSizeF(kFontPoints);
    setFont(f);
    cells_ = std::make_unique<EntryCells>(this, [this](const QString &m, QWidget *w) {
        showCellOf(w);
        say(m);
    });
    cells_->setShown([this](const Table &t, bool has, const double *row, const std::vector<char> &uncomputed) {
        showBalance(t, has, row, uncomputed);
    });

    auto action = [this](const char *name, const QString &caption, const QString &hint) {
        auto *a = named(new QAction(caption, this), QString::fromLatin1(name));
        a->setToolTip(hint);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    Save = action("Save", QStringLiteral("Сохранить"), QStringLiteral("Сохранить"));
    Save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    Cancel = action("Cancel", QStringLiteral("Отменить"), QStringLiteral("Отмена"));
    Exit = action("Exit", QStringLiteral("Закрыть"), QStringLiteral("Закрыть"));
    (layout.esc == EscAction::Cancel ? Cancel : Exit)->setShortcut(QKeySequence(Qt::Key_Escape));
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

void TEntryWindow::ensureBuilt() const
{
    if (!built_)
        const_cast<TEntryWindow *>(this)->build();
}

QTabWidget *TEntryWindow::tabs() const
{
    ensureBuilt();
    return tabs_;
}

TEntryWindow::~TEntryWindow() = default;

void TEntryWindow::build()
{
    built_ = true;
    // The name column takes what the cells leave of a window of given
    // width, and at least the longest name.
    const QFontMetrics plain(font()), bold(boldOf(font()));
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
        root->addWidget(tabs_, 1);
        // Turning a page takes the focus to its first cell, as moving to it
        // with the mouse would (and runs Calc there).
        connect(tabs_, &QTabWidget::currentChanged, this, [this] {
            if (isVisible())
                focusFirstCell();
        });
    } else {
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
        b->setFocusPolicy(Qt::TabFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        bottom->addWidget(b);
    }
    root->addLayout(bottom);

    if (layout_.width > 0) {
        resize(layout_.width, layout_.height);
        const QSize needed = root->sizeHint();
        resize(std::max(layout_.width, needed.width()), std::max(layout_.height, needed.height()));
    } else {
        resize(root->sizeHint());
    }
    if (!layout_.sizeable)
        setFixedSize(size());
}

QWidget *TEntryWindow::buildHeader()
{
    auto *panel = named(new QFrame(this), QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setFixedHeight(kHeaderHeight);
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
        value->setTextFormat(Qt::PlainText);
        grid->addWidget(label, r, 0);
        grid->addWidget(value, r, 1);
        return value;
    };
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
        if (col.date != HeadingDate::None)
            headings_.emplace_back(h, &col);
        grid->addWidget(h, 0, c++);
    }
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
            if (QFontMetrics(l->font()).horizontalAdvance(l->text()) > room) {
                l->setWordWrap(true);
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
            const EntryCell cell = entryCell(row, col);
            if (cell.kind == CellKind::Entered || cell.kind == CellKind::Calculated) {
                auto *edit = new EntryCellEdit(cell, row.index, page);
                if (row.bold)
                    edit->setBaseFont(bold);
                // Form 3's totals are reached by the mouse only: Tab walks
                // the figures the user types.
                if (cell.kind == CellKind::Calculated && layout_.calc == CalcKind::Form3)
                    edit->setFocusPolicy(Qt::ClickFocus);
                cells_->add(edit, row.index);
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
                grid->setColumnMinimumWidth(c, kCellWidth);
            }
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
        balanceLines_.push_back({l, c.table});
    }
    return w;
}

QLabel *TEntryWindow::balanceLine(std::string_view table) const
{
    ensureBuilt();
    for (const BalanceLine &b : balanceLines_)
        if (b.table == table)
            return b.label;
    return nullptr;
}

QString TEntryWindow::headingOf(std::string_view table) const
{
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
    const int assets = t.indexOf("A300"), liabilities = t.indexOf("P700");
    QString heading = headingOf(t.name);
    if (!heading.isEmpty() && !heading.startsWith(QStringLiteral("На ")))
        heading = QStringLiteral("На ") + heading;
    const QString prefix = heading.isEmpty() ? QString() : heading + QStringLiteral(": ");
    QString text;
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
            const std::optional<double> shown = parseUserNumber(MoneyDisplay::editText(v.toDouble()));
            return shown && Amount::tryFromDouble(*shown, out);
        };
        Amount shownA, shownP;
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
    p.setColor(QPalette::WindowText, it->differs ? QColor(170, 0, 0) : palette().color(QPalette::WindowText));
    it->label->setPalette(p);
}

// Saving a balance whose sides differ is the user's choice, asked once.
bool TEntryWindow::confirmUnbalanced()
{
    QStringList lines;
    bool pending = false;
    for (const BalanceLine &b : balanceLines_) {
        pending |= db_->table(b.table).isEditing();
        if (b.differs)
            lines << b.label->text();
    }
    if (!pending || lines.isEmpty())
        return true;
    const QString question = QStringLiteral("Баланс не сходится:\n%1\n\nСохранить?").arg(lines.join(QLatin1Char('\n')));
    if (asker_)
        return asker_(this, question);
    return QMessageBox::question(this, QApplication::applicationDisplayName(), question) == QMessageBox::Yes;
}

QString TEntryWindow::describe(const std::exception &e) const
{
    const auto *range = dynamic_cast<const AmountRangeError *>(&e);
    if (!range)
        return QString::fromUtf8(e.what());
    const Table &t = range->table();
    const Column &col = t.columns[size_t(range->column())];
    QString line = QStringLiteral("«%1»").arg(u8(col.caption.empty() ? col.name : col.caption));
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
    return QStringLiteral("%1 %2%3 %4. Итоги, которые от нее зависят, не рассчитаны, пока сумма не исправлена")
        .arg(range->total() ? QStringLiteral("Итог строки") : QStringLiteral("Сумма в строке"), line,
             heading.isEmpty() ? QString() : QStringLiteral(", графа «%1»,").arg(heading),
             QString::fromUtf8(Amount::kRangeText));
}

void TEntryWindow::setDatabase(TDB *db)
{
    db_ = db;
    if (isVisible())
        cells_->attach(db);
}

EntryCellEdit *TEntryWindow::cellFor(std::string_view table, std::string_view field) const
{
    ensureBuilt();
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
    TTable &basis = db_->BASIS();
    endLabel_->setText(dateText(basis.value("END")));
    firmLabel_->setText(basis.asText("FIRM_NAME"));
    unitLabel_->setText(basis.asText("ED_IZM"));
    for (auto &[label, col] : headings_) {
        const QString date = dateText(basis.value(col->date == HeadingDate::Start ? "START" : "END"));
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
    ensureBuilt();
    TTable &basis = db_->BASIS();
    // Rows typed for no period would belong to none.
    if (basis.isEmpty() || basis.value("MAS_ID").isNull()) {
        say(QStringLiteral("Отчетный период не выбран или не сохранен"));
        return false;
    }
    fillHeadings();
    if (!isVisible()) {
        if (layout_.sizeable) {
            move(100, 50);
        } else if (const QScreen *s = screen()) {
            const QRect r = s->availableGeometry();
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
    if (Save)
        Save->setToolTip(writable ? QString() : readOnly);
    if (Calc)
        Calc->setToolTip(writable ? QString() : readOnly);
    setWindowTitle(writable ? u8(layout_.caption) : u8(layout_.caption) + QStringLiteral(" — только чтение"));
    const std::vector<std::string_view> none;
    for (std::string_view name : writable ? layout_.openOrder : none) {
        try {
            db_->table(name).edit();
        } catch (const std::exception &e) {
            say(QString::fromUtf8(e.what()));
            break;
        }
    }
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
    const auto cells = page->findChildren<EntryCellEdit *>();
    // A turned page hands the focus to its first cell, often a total; a
    // cell the user is in elsewhere on the page keeps it.
    QWidget *now = QApplication::focusWidget();
    if (page->isAncestorOf(now) && (cells.isEmpty() || now != cells.front()))
        return;
    // The first cell the user can type into; a page of totals only takes
    // its first total.
    const auto typed = std::find_if(cells.begin(), cells.end(), [](EntryCellEdit *e) { return !e->calculated(); });
    if (typed != cells.end())
        (*typed)->setFocus(Qt::OtherFocusReason);
    else if (!cells.isEmpty())
        cells.front()->setFocus(Qt::OtherFocusReason);
}

namespace {

const QString kLost = QStringLiteral("Соединение с базой данных потеряно. Введенные данные не сохранены; "
                                     "они вернутся в окно, когда соединение будет восстановлено.");
const QString kNotConnected = QStringLiteral("Нет соединения с базой данных: данные не сохранены.");

} // namespace

bool TEntryWindow::ask(const QString &text)
{
    if (asker_)
        return asker_(this, text);
    return QMessageBox::question(this, QApplication::applicationDisplayName(), text) == QMessageBox::Yes;
}

// The window's tables into editing again, as at its opening (those that
// came back with their edits are in editing already).
void TEntryWindow::startEditingAll()
{
    for (std::string_view name : layout_.openOrder) {
        TTable &t = db_->table(name);
        if (!t.isEditing())
            t.edit();
    }
    reloadAll();
}

bool TEntryWindow::offerReconnect(const QString &text)
{
    if (!reconnect_ || !ask(text + QStringLiteral("\nПодключиться к базе данных снова?")))
        return false;
    if (!reconnect_() || !db_->connected())
        return false;
    try {
        startEditingAll();
    } catch (const std::exception &e) {
        say(QString::fromUtf8(e.what()));
    }
    return true;
}

void TEntryWindow::postFailed(TTable *table, const std::exception &e)
{
    const auto *error = dynamic_cast<const Error *>(&e);
    const Failure kind = error ? error->kind() : Failure::Other;
    if (kind == Failure::Lost || !db_->connected()) {
        if (lost_)
            lost_(e);   // the typed figures are kept aside for the reconnect
        offerReconnect(kLost);
        return;
    }
    if (kind == Failure::Conflict && table) {
        const QString text = QStringLiteral("Эти данные изменены другим пользователем, и ваши изменения таблицы «%1» "
                                            "не сохранены.\nОбновить таблицу, чтобы увидеть сохраненные данные, "
                                            "и ввести изменения снова?")
                                 .arg(QString::fromUtf8(table->def().caption.data(),
                                                        qsizetype(table->def().caption.size())));
        if (!ask(text))
            return;   // the figures stay pending and visible
        // A new snapshot: the other user's figures, and a later save that
        // goes through once the other change is committed.
        try {
            table->cancel();
            db_->commit();
            startEditingAll();
        } catch (const std::exception &again) {
            postFailed(nullptr, again);
        }
        return;
    }
    say(describe(e));
}

// The first refused post ends the sequence. It is said, with the
// database's reason, so that the figures are not taken for saved: they stay
// pending in their tables and visible in the window.
bool TEntryWindow::runPosts()
{
    for (std::string_view name : layout_.postOrder) {
        TTable &t = db_->table(name);
        if (!t.isEditing())
            continue;
        try {
            t.post();
        } catch (const std::exception &e) {
            postFailed(&t, e);
            return false;
        }
    }
    return true;
}

bool TEntryWindow::SaveExecute()
{
    if (!db_)
        return false;
    if (!db_->connected()) {
        offerReconnect(kNotConnected);
        return false;   // saved only by the next Save
    }
    if (!cells_->checkTexts())
        return false;
    if (!confirmUnbalanced())
        return false;
    bool ok = runPosts();
    if (layout_.calc == CalcKind::Form3)
        CalcExecute();   // also after a failed post
    if (ok && db_->connected()) {
        // Saved is on the disk: committed now, the tables, the period and
        // what is still being edited kept as they are.
        try {
            db_->commit();
        } catch (const std::exception &e) {
            postFailed(nullptr, e);
            ok = false;
        }
    }
    return ok;
}

void TEntryWindow::CancelExecute()
{
    if (!db_ || !db_->connected())
        return;
    for (std::string_view name : layout_.postOrder)
        db_->table(name).cancel();
    reloadAll();   // texts that were no numbers go too
    if (layout_.calc == CalcKind::Form3)
        CalcExecute();
}

void TEntryWindow::ExitExecute()
{
    if (db_ && !db_->connected() && db_->hasKeptEdits()) {
        if (offerReconnect(kLost + QStringLiteral("\n«Нет» закроет окно без них.")))
            return;   // connected: the figures are back, to be saved
        db_->dropKeptEdits();
    } else if (db_ && db_->connected() && db_->mayWrite() && !SaveExecute()) {
        return;   // the figures stay pending and visible
    }
    if (main_)
        main_->show();
    hide();
    cells_->attach(nullptr);
    if (main_)
        main_->activateWindow();
}

void TEntryWindow::CalcExecute()
{
    if (calcRunning_ || !db_ || !db_->connected() || layout_.calc == CalcKind::None)
        return;
    // Posting would reload the cell whose text is no number and lose the
    // text before it is refused.
    if (cells_->anyInvalid())
        return;
    calcRunning_ = true;
    try {
        if (layout_.calc == CalcKind::Form3) {
            TTable &t = db_->table(layout_.calcTables.front());
            if (!t.isEditing())
                t.edit();
            t.post();
            t.edit();
        } else {
            for (std::string_view name : layout_.calcTables)
                db_->table(name).edit();
            for (std::string_view name : layout_.calcTables)
                db_->table(name).post();
            for (std::string_view name : layout_.calcTables)
                db_->table(name).edit();
        }
    } catch (const std::exception &e) {
        calcRunning_ = false;
        say(describe(e));
        return;
    }
    calcRunning_ = false;
}

void TEntryWindow::closeEvent(QCloseEvent *e)
{
    // No close button; a close from the window manager is Exit.
    e->ignore();
    ExitExecute();
}

} // namespace kesti::ui
