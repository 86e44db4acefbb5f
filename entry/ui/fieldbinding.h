#pragma once
// Editors bound to the columns of a table object: the one piece of
// data-aware editing that the period register and the statement entry
// windows share.
//
// Use:
//     FieldBindings fields(kesti::table("BALANS"), &db.table("BALANS"), this);
//     fields.setBeginEdit([&] { return startEditingOrSay(); });
//     fields.setErrorHandler([this](const QString &m, QWidget *) { showMessage(this, Error, m); });
//     fields.bind(editA110, "A110", NumberStyle::Money);
//     ...
//     fields.loadAll();                 // once the table is open
//     if (!fields.flushAll()) return;   // before post(): refuses what is not a value
//     table.post();
//
// Life of a bound editor:
// - load: the editor shows the column's value of the table's current row,
//   or of its edit buffer while editing; blank while the table is closed or
//   has no row (and then it is read-only). Loads follow the table by
//   themselves: a changed column reloads its editors, another current row
//   or a new state reloads all of them.
// - edit: every change the user makes first puts the table into editing
//   through the begin-edit callback (nothing happens when that returns
//   false), then writes the value into the edit buffer as soon as the text
//   is one, so whatever computes from the buffer follows the typing (the
//   after-write check may refuse it). A text that is not a
//   value yet ("-", "1.234" under a locale grouping with ".") leaves the
//   buffer as it was and stays in the editor, not overwritten by loads.
// - flush: checks the text of every editor the user changed since it was
//   loaded and writes what differs into the buffer (a value only shown,
//   such as money with fewer decimals than stored, is never written
//   back); the first text that is not a value is refused with its
//   message, given to the error handler with its editor, which gets the
//   focus. Nothing is posted here: posting is the caller's.
//
// Text and value, by column type:
// - Double: typed with "," or "." (parseUserNumber); shown with the
//   locale's separator. NumberStyle::Money shows the locale's grouping and
//   MoneyDisplay::decimals() decimals while the editor has no focus and the
//   plain fixed-point form (MoneyDisplay::editText) while it is edited;
//   NumberStyle::Plain shows the shortest text of the value ("1,08").
// - Integer: digits with an optional sign, blanks between digits allowed,
//   within 32 bits.
// - Text: cut to the column's length; a character windows-1251 cannot hold
//   is refused with a message naming it.
// - Date: a QDateEdit writes its date; an empty value shows the date given
//   at binding.
// An empty text is an empty (NULL) value for every type.
//
// Shown, never written: a calculated line (Computed, ComputedEmpty), a
// column nothing fills (LeftEmpty), MAS_ID, and an editor that was
// read-only when it was bound. Such an editor follows the table's values
// and stays read-only; a calculated line shows what the row holds (its
// stored column, if any): the entry window's cells compute the lines.
//
// Every binding is its own heap object owned by FieldBindings; signal
// connections capture only that object, never an element of a container.
#include "data/catalogue.h"

#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class QComboBox;
class QDateEdit;
class QLineEdit;

namespace kesti {
class TTable;
}

namespace kesti::ui {

enum class NumberStyle {
    Plain,   // the shortest text that reads back as the value
    Money,   // grouped with the period's decimals, fixed-point while edited
};

// The text of a stored value as an editor shows it (see above).
QString fieldText(const Column &column, const QVariant &value, NumberStyle style, bool editing);
// The stored value of a typed text; nullopt with the reason when the text
// is not a value of the column. The reason names the column by its caption.
std::optional<QVariant> fieldValue(const Column &column, const QString &text, QString *reason = nullptr);

class FieldBindings;

class FieldBinding : public QObject {
    Q_OBJECT
public:
    const Column &column() const { return *column_; }
    int columnIndex() const { return index_; }
    QWidget *editor() const { return editor_; }

    // Shows the table's value; `force` also replaces a text that is not a
    // value. An editor whose value is being written is left alone.
    void load(bool force = false);
    // Writes the editor's value into the buffer when the user changed it
    // and it differs (putting
    // the table into editing first, through the owner's callback). Returns
    // the message when the text is not a value or the database refused it,
    // a blank text (" ") when the table could not be put into editing (the
    // callback has said why), and an empty text when all is well.
    QString flush();
    // The editor's text is not a value of the column.
    bool invalid() const { return invalid_; }

signals:
    void edited();   // the user changed the editor

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class FieldBindings;
    FieldBinding(FieldBindings &owner, int column, QWidget *editor, NumberStyle style);
    QString editorText() const;
    void userChanged();
    bool write(const QVariant &value, QString *error);
    bool hasRow() const;

    FieldBindings &owner_;
    const Column *column_;
    int index_;
    QPointer<QWidget> editor_;
    QLineEdit *line_ = nullptr;     // the text of a line edit or an editable combo box
    QComboBox *combo_ = nullptr;
    QDateEdit *date_ = nullptr;
    NumberStyle style_;
    QDate emptyDate_;
    bool readOnly_ = false;         // shown only: a calculated line, or read-only when bound
    bool writing_ = false;          // our own write is echoed back by the table
    bool loading_ = false;
    bool invalid_ = false;
    bool edited_ = false;           // the user changed the editor since it was loaded
};

class FieldBindings : public QObject {
    Q_OBJECT
public:
    // Editors are bound to the columns of `def`; the table object, of that
    // definition, may come later.
    explicit FieldBindings(const Table &def, TTable *table = nullptr, QObject *parent = nullptr);
    ~FieldBindings() override;

    const Table &def() const { return *def_; }
    // Another table object of the same definition (or none): every editor
    // is reloaded from it.
    void setTable(TTable *table);
    TTable *table() const { return table_; }
    // False shows every value and takes no typing (a user who reads only).
    void setWritable(bool writable);
    bool writable() const { return writable_; }
    // Puts the table into editing; false when it could not (having said
    // why). Without one, the table's own edit() is not
    // called and edits are refused while the table is browsing.
    void setBeginEdit(std::function<bool()> beginEdit) { beginEdit_ = std::move(beginEdit); }
    // Shows a failure: an invalid text (with its editor) or the database's
    // refusal of a value.
    void setErrorHandler(std::function<void(const QString &, QWidget *)> handler) { error_ = std::move(handler); }
    // Says a refusal of the table in the words of the window (a line named
    // as its form names it); without one, the failure's own text.
    void setDescriber(std::function<QString(const std::exception &)> describe) { describe_ = std::move(describe); }
    // Runs after every value written into the table: a throw refuses the
    // value as the table's own refusal would, the value staying as typed
    // (the totals that a figure makes overflow).
    void setAfterWrite(std::function<void()> check) { afterWrite_ = std::move(check); }

    // Binds an editor to a column of the table's definition (throws
    // std::out_of_range for an unknown column). A combo box without an
    // editable text binds its items' texts; an editable one its text.
    FieldBinding &bind(QLineEdit *editor, std::string_view column, NumberStyle style = NumberStyle::Plain);
    FieldBinding &bind(QComboBox *editor, std::string_view column);
    FieldBinding &bind(QDateEdit *editor, std::string_view column, QDate whenEmpty = QDate::currentDate());

    void loadAll(bool force = true);
    // Flushes every editor; false after the first refusal was shown.
    bool flushAll();
    // True when the table is editing or could be put into editing.
    bool beginEdit();

    const std::vector<std::unique_ptr<FieldBinding>> &bindings() const { return list_; }
    FieldBinding *find(QWidget *editor) const;

private:
    friend class FieldBinding;
    FieldBinding &add(std::unique_ptr<FieldBinding> b);
    void reportError(const QString &message, QWidget *editor) const;
    void columnChanged(int column);

    TTable *table_ = nullptr;
    bool writable_ = true;
    const Table *def_ = nullptr;
    std::function<bool()> beginEdit_;
    std::function<void(const QString &, QWidget *)> error_;
    std::function<QString(const std::exception &)> describe_;
    std::function<void()> afterWrite_;
    std::vector<std::unique_ptr<FieldBinding>> list_;
    std::vector<QMetaObject::Connection> tableLinks_;
};

} // namespace kesti::ui
