#pragma once
// The statement entry window: one class that builds any of the seven
// windows from its layout (entry/layouts.h). Every cell is an editor bound
// to one column of one table object of TDB; the window holds no figures of
// its own.
#include "entry/layouts.h"
#include "entry/ui/figurefit.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;

namespace kesti {
class TDB;
class TTable;
} // namespace kesti

namespace kesti::ui {

class EntryCells;

// A value cell of the line grid; its figure is never cut (figurefit.h).
class EntryCellEdit : public FigureEdit {
    Q_OBJECT
public:
    EntryCellEdit(const EntryCell &cell, bool index, QWidget *parent);
    const EntryCell &cell() const { return cell_; }
    bool calculated() const { return cell_.kind == CellKind::Calculated; }

signals:
    void focused();   // the user moved to the cell (mouse, Tab, another page)

protected:
    void focusInEvent(QFocusEvent *e) override;

private:
    EntryCell cell_;
};

class TEntryWindow : public QWidget {
    Q_OBJECT
public:
    explicit TEntryWindow(const EntryLayout &layout, QWidget *parent = nullptr);
    ~TEntryWindow() override;

    const EntryLayout &layout() const { return layout_; }

    void setDatabase(TDB *db);
    // The window hidden while this one is shown, and shown again by Exit.
    void setMainWindow(QWidget *main) { main_ = main; }
    // Where failures are shown; without one, a message box.
    void setMessenger(std::function<void(QWidget *, const QString &)> messenger) { messenger_ = std::move(messenger); }
    // A question answered yes or no; without one, a message box.
    void setAsker(std::function<bool(QWidget *, const QString &)> asker) { asker_ = std::move(asker); }
    // What a connection found lost is given to (the window's connection
    // turns disconnected; the edits are kept aside), and how to connect
    // again (true when connected; a failure is said by it).
    void setConnectionLost(std::function<void(const std::exception &)> lost) { lost_ = std::move(lost); }
    void setReconnect(std::function<bool()> reconnect) { reconnect_ = std::move(reconnect); }

    // The opening sequence after DBDecimal: the window is shown, its
    // tables are put into editing in the layout's order (a period without
    // a row gets a new one) and the main window is hidden. False, with a
    // message, when there is no period to show.
    bool open();

    bool SaveExecute();      // false when a value or a post was refused (said so)
    void CancelExecute();
    void ExitExecute();      // saves; closes only when saving succeeded
    void CalcExecute();      // forms 3 and 5: the closing balances follow the movements

    QAction *Save = nullptr;
    QAction *Cancel = nullptr;
    QAction *Exit = nullptr;
    QAction *Calc = nullptr;     // nullptr where the window has none

    // The cell bound to column `field` of `table`; nullptr when none.
    EntryCellEdit *cellFor(std::string_view table, std::string_view field) const;
    QTabWidget *tabs() const;   // built when first asked for
    // The balance windows: the line under the grid that says, for the
    // column of `table`, whether assets and liabilities agree.
    QLabel *balanceLine(std::string_view table) const;
    // A failure in the words of this window: an amount out of range names
    // its line by code and caption and its column by heading.
    QString describe(const std::exception &e) const;

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void build();
    void ensureBuilt() const;   // the grid, at the first opening or question
    bool built_ = false;
    QWidget *buildHeader();
    QWidget *buildColumnHeader(const EntryTab &tab, QWidget *parent);
    QWidget *buildPage(const EntryTab &tab, QWidget *parent);
    void fillHeadings();
    void reloadAll();
    void focusFirstCell();
    void say(const QString &message);
    void showCellOf(QWidget *cell);   // brings its tab to the top
    bool runPosts();
    QWidget *buildBalanceLines();
    void showBalance(const Table &t, bool hasRow, const double *row, const std::vector<char> &uncomputed);
    bool confirmUnbalanced();
    QString headingOf(std::string_view table) const;
    // A failed post or commit: a lost connection offers to connect again,
    // a conflict offers to read the other user's data; anything else is
    // said as it is.
    void postFailed(TTable *table, const std::exception &e);
    bool offerReconnect(const QString &text);
    bool ask(const QString &text);
    void startEditingAll();

    const EntryLayout &layout_;
    TDB *db_ = nullptr;
    QPointer<QWidget> main_;
    std::function<void(QWidget *, const QString &)> messenger_;
    std::function<bool(QWidget *, const QString &)> asker_;
    std::function<void(const std::exception &)> lost_;
    std::function<bool()> reconnect_;
    std::unique_ptr<EntryCells> cells_;
    QTabWidget *tabs_ = nullptr;
    std::vector<std::pair<QLabel *, const EntryColumn *>> headings_;
    QLabel *endLabel_ = nullptr;
    QLabel *firmLabel_ = nullptr;
    QLabel *unitLabel_ = nullptr;
    struct BalanceLine {
        QLabel *label;
        std::string_view table;
        bool differs = false;   // assets and liabilities do not agree (or cannot be computed)
    };
    std::vector<BalanceLine> balanceLines_;
    int nameWidth_ = 0;
    bool calcRunning_ = false;
};

// Layout geometry shared by the header rows and the line grid.
inline constexpr int kCellWidth = 97;
inline constexpr int kCellHeight = 17;
inline constexpr int kCodeWidth = 28;
inline constexpr int kHeaderHeight = 69;
inline constexpr double kFontPoints = 8;

} // namespace kesti::ui
