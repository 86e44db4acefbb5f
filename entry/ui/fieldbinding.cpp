/*
 * Keeps Qt editors and the columns of one table object in step, in both directions. Table signals
 * lead to load, which turns the stored value into text through fieldText. User signals lead to
 * userChanged, which puts the table into editing, parses the text with fieldValue and writes the
 * result to the edit buffer. Before a post the caller runs flushAll, which checks the editors the
 * user changed and stops at the first refusal. The flags writing_ and loading_ break the loop
 * between the two directions, while invalid_ and edited_ record what the user left in an editor.
 */
#include "entry/ui/fieldbinding.h"

#include "data/codec.h"
#include "data/tdb.h"
#include "entry/moneydisplay.h"
#include "entry/numbertext.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>

#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>

namespace kesti::ui {

namespace {

// Used both to show dates and to parse them back, so the two stay in agreement.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

QString captionOf(const Column &c)
{
    return c.caption.empty() ? QString::fromLatin1(c.name.data(), qsizetype(c.name.size()))
                             : QString::fromUtf8(c.caption.data(), qsizetype(c.caption.size()));
}

QString notAValue(const Column &c, const QString &text)
{
    // The two-argument form of arg fills both places in one pass, so a typed "%2" is not itself
    // replaced by the caption.
    return QStringLiteral("\"%1\" не является допустимым значением поля \"%2\"").arg(text, captionOf(c));
}

std::optional<int> parseInteger(const QString &text)
{
    // A separator is refused before parsing; otherwise "5,0" could pass as the whole number 5.
    if (text.contains(u',') || text.contains(u'.'))
        return std::nullopt;
    const std::optional<double> v = parseUserNumber(text);
    // The range is tested while the number is still a double, which holds every 32-bit integer
    // exactly. 2147483648 is therefore refused here instead of overflowing in the cast below.
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*v);
}

} // namespace

QString fieldText(const Column &c, const QVariant &v, NumberStyle style, bool editing)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (c.type) {
    case ColumnType::Double:
        if (style == NumberStyle::Money)
            return editing ? MoneyDisplay::editText(v.toDouble()) : MoneyDisplay::text(v.toDouble());
        return userNumberText(v.toDouble());
    case ColumnType::Integer:
        return QString::number(v.toLongLong());
    case ColumnType::Date:
        return v.toDate().toString(kDateFormat);
    case ColumnType::Text:
        return v.toString();
    case ColumnType::Timestamp:
        return v.toDateTime().toString(kDateFormat + QStringLiteral(" HH:mm"));
    }
    return {};
}

// The two kinds of nothing differ: an optional holding a null QVariant means an empty field, to be
// stored as NULL, while nullopt means the text was refused.
std::optional<QVariant> fieldValue(const Column &c, const QString &typed, QString *reason)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return QVariant();
    std::optional<QVariant> value;
    switch (c.type) {
    case ColumnType::Integer:
        if (const std::optional<int> n = parseInteger(text))
            value = QVariant(*n);
        break;
    case ColumnType::Double:
        if (const std::optional<double> d = parseUserNumber(text))
            value = QVariant(*d);
        break;
    case ColumnType::Text: {
        // The cut is made from the untrimmed text, so " ab " keeps its blanks although "   " has
        // already become NULL above. It comes before the character check, so a character beyond
        // the column's length cannot cause a refusal. A length of 0 means no limit.
        const QString kept = typed.left(c.length > 0 ? c.length : typed.size());
        const QString why = cp1251::refusal(kept);
        if (!why.isEmpty()) {
            if (reason)
                *reason = QStringLiteral("Поле \"%1\": %2").arg(captionOf(c), why);
            return std::nullopt;
        }
        // Returns directly, as the refusal above does, so the general message at the end does not
        // replace the more exact one.
        return QVariant(kept);
    }
    case ColumnType::Date: {
        const QDate d = QDate::fromString(text, kDateFormat);
        if (d.isValid())
            value = QVariant(d);
        break;
    }
    case ColumnType::Timestamp: break;   // never typed
    }
    if (!value && reason)
        *reason = notAValue(c, typed);
    return value;
}

// ---- one binding -------------------------------------------------------------

FieldBinding::FieldBinding(FieldBindings &owner, int column, QWidget *editor, NumberStyle style)
    : QObject(&owner), owner_(owner), column_(&owner.def().columns[size_t(column)]), index_(column),
      editor_(editor), style_(style)
{
    // A calculated line is shown, never typed; so is a column nothing fills.
    const ColumnKind kind = column_->kind;
    readOnly_ = isCalculated(kind) || kind == ColumnKind::LeftEmpty || kind == ColumnKind::Key;
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        readOnly_ = readOnly_ || line->isReadOnly();
    else if (auto *date = qobject_cast<QDateEdit *>(editor))
        readOnly_ = readOnly_ || date->isReadOnly();
}

bool FieldBinding::hasRow() const
{
    const TTable *t = owner_.table();
    // A table in editing counts as having a row even if it reports itself empty, since the values
    // then come from its edit buffer.
    return t && t->isOpen() && (t->isEditing() || !t->isEmpty());
}

QString FieldBinding::editorText() const
{
    if (line_)
        return line_->text();
    if (combo_)
        return combo_->currentText();
    // Goes through text in the format fieldValue parses, whatever format the editor displays: 5
    // March 2024 becomes "05.03.2024".
    if (date_)
        return date_->date().toString(kDateFormat);
    return {};
}

void FieldBinding::load(bool force)
{
    if (writing_ || !editor_)
        return;
    // An unfinished text such as "-" survives an unforced load; a forced one discards it.
    if (invalid_ && !force)
        return;
    invalid_ = false;
    edited_ = false;
    TTable *t = owner_.table();
    const bool open = t && t->isOpen();
    QVariant v;
    if (hasRow()) {
        try {
            v = t->value(index_);
        } catch (const std::exception &) {
            v = QVariant();
        }
    }
    // QDateEdit reports dateChanged for changes made by code too, so without this flag userChanged
    // would take a load for typing.
    loading_ = true;
    if (date_) {
        date_->setDate(!v.isNull() && v.toDate().isValid() ? v.toDate() : emptyDate_);
        date_->setReadOnly(!open || readOnly_ || !owner_.writable());
    } else {
        const bool editing = editor_->hasFocus();
        const QString text = fieldText(*column_, v, style_, editing);
        if (combo_ && !line_) {
            // A value that matches no item gives index -1, which leaves the box with nothing
            // selected.
            combo_->setCurrentIndex(combo_->findText(text));
            combo_->setEnabled(open && !readOnly_ && owner_.writable());
        } else {
            // The line is set only when its text differs, because setText moves the cursor to the
            // end and clears the undo history.
            if (combo_)
                combo_->setEditText(text);
            else if (line_->text() != text)
                line_->setText(text);
            // Depends on the table being open, not on its having a row, so typing into an open but
            // empty table can start an edit through the callback.
            line_->setReadOnly(!open || readOnly_ || !owner_.writable());
        }
    }
    loading_ = false;
}

bool FieldBinding::write(const QVariant &value, QString *error)
{
    TTable *t = owner_.table();
    writing_ = true;
    try {
        // Nullness is compared separately, because a null string and an empty one compare equal.
        // An unchanged value causes neither a write nor the after-write check.
        if (t->value(index_) != value || t->isNull(index_) != value.isNull()) {
            t->setValue(index_, value);
            // Runs inside the try, so a throw from the check takes the same path as a refusal by
            // setValue. The value has already been handed to the table by then.
            if (owner_.afterWrite_)
                owner_.afterWrite_();
        }
    } catch (const std::exception &e) {
        writing_ = false;
        if (error)
            *error = owner_.describe_ ? owner_.describe_(e) : QString::fromUtf8(e.what());
        return false;
    }
    writing_ = false;
    return true;
}

void FieldBinding::userChanged()
{
    if (loading_ || readOnly_ || !owner_.writable())
        return;
    // The only place that sets this flag; flush skips an editor without it.
    edited_ = true;
    emit edited();
    TTable *t = owner_.table();
    if (!t || !t->isOpen()) {
        // The typed text has nowhere to go, so the forced load puts back what the table holds.
        load(true);
        return;
    }
    const QString text = editorText();
    // Putting the table into editing reloads the editors; this one keeps
    // what the user typed.
    writing_ = true;
    const bool editing = owner_.beginEdit();
    writing_ = false;
    if (!editing) {
        load(true);
        return;
    }
    const std::optional<QVariant> value = fieldValue(*column_, text);
    invalid_ = !value;
    if (!value)
        return;   // not a value yet; flush says so
    QString error;
    if (!write(*value, &error))
        owner_.reportError(error, editor_);
}

QString FieldBinding::flush()
{
    TTable *t = owner_.table();
    // Only what the user changed: a shown value (money with fewer decimals
    // than stored, a grouped figure) is never written back.
    if (!t || !t->isOpen() || !editor_ || readOnly_ || !edited_ || !owner_.writable())
        return {};
    QString reason;
    const std::optional<QVariant> value = fieldValue(*column_, editorText(), &reason);
    invalid_ = !value;
    if (!value)
        return reason;
    if (!t->isEditing()) {
        // Nothing to write unless the text says something else.
        const QVariant stored = hasRow() ? t->value(index_) : QVariant();
        if (stored == *value && stored.isNull() == value->isNull())
            return {};
        if (!owner_.beginEdit())
            return QStringLiteral(" ");   // the callback has said why
    }
    QString error;
    if (!write(*value, &error))
        return error;
    return {};
}

bool FieldBinding::eventFilter(QObject *watched, QEvent *event)
{
    // Money shows its grouping only while it is not being edited.
    if (watched == editor_ && style_ == NumberStyle::Money
        && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // The direction comes from the event, since the filter runs before the editor has handled
        // it. An invalid text is left for the user to correct.
        const bool in = event->type() == QEvent::FocusIn;
        if (!invalid_) {
            TTable *t = owner_.table();
            const QVariant v = hasRow() ? t->value(index_) : QVariant();
            loading_ = true;
            line_->setText(fieldText(*column_, v, style_, in));
            loading_ = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- the set -----------------------------------------------------------------

FieldBindings::FieldBindings(const Table &def, TTable *table, QObject *parent) : QObject(parent), def_(&def)
{
    // Only a pointer to the definition is kept, and each binding points into its columns, so the
    // definition must outlive this object.
    setTable(table);
}

FieldBindings::~FieldBindings()
{
    // QObject would drop these links only after list_ is destroyed; cutting them first keeps a
    // table signal from reaching bindings that are gone.
    for (const QMetaObject::Connection &c : tableLinks_)
        disconnect(c);
}

void FieldBindings::setWritable(bool writable)
{
    if (writable_ == writable)
        return;
    writable_ = writable;
    // The reload is what applies the new read-only state to each editor.
    loadAll(true);
}

void FieldBindings::setTable(TTable *table)
{
    for (const QMetaObject::Connection &c : tableLinks_)
        disconnect(c);
    tableLinks_.clear();
    // Bindings address columns by index, so a table of another name is refused.
    if (table && table->def().name != def_->name)
        throw std::invalid_argument("FieldBindings: a table object of another table");
    table_ = table;
    if (table_) {
        // A column change loads without force and keeps an unfinished text; a new row or state
        // forces the load, as that text belonged to the earlier one.
        tableLinks_.push_back(connect(table_, &TTable::fieldChanged, this, &FieldBindings::columnChanged));
        tableLinks_.push_back(connect(table_, &TTable::afterScroll, this, [this] { loadAll(true); }));
        tableLinks_.push_back(connect(table_, &TTable::stateChanged, this, [this] { loadAll(true); }));
        // By this signal the TTable part is already destroyed, so the pointer is only forgotten
        // and nothing is read through it.
        tableLinks_.push_back(connect(table_, &QObject::destroyed, this, [this] {
            tableLinks_.clear();
            table_ = nullptr;
        }));
    }
    loadAll(true);
}

bool FieldBindings::beginEdit()
{
    if (!table_ || !table_->isOpen())
        return false;
    if (table_->isEditing())
        return true;
    if (!beginEdit_)
        return false;
    // The callback's word is not enough: the table itself must report that it is editing.
    return beginEdit_() && table_->isEditing();
}

FieldBinding &FieldBindings::add(std::unique_ptr<FieldBinding> b)
{
    // A binding is also a QObject child of this object. The list is destroyed before the QObject
    // base and a dying child leaves its parent, so it is deleted once.
    list_.push_back(std::move(b));
    FieldBinding &added = *list_.back();
    added.load(true);
    return added;
}

FieldBinding &FieldBindings::bind(QLineEdit *editor, std::string_view column, NumberStyle style)
{
    const int index = def_->indexOf(column);
    if (index < 0)
        throw std::out_of_range("FieldBindings: no column " + std::string(column));
    auto b = std::unique_ptr<FieldBinding>(new FieldBinding(*this, index, editor, style));
    FieldBinding *p = b.get();
    // Must be set before add, whose first load works through this pointer.
    p->line_ = editor;
    if (def_->columns[size_t(index)].type == ColumnType::Text && def_->columns[size_t(index)].length > 0)
        editor->setMaxLength(def_->columns[size_t(index)].length);
    // textEdited fires for the user's changes and not for setText, so loads do not come back as
    // edits.
    connect(editor, &QLineEdit::textEdited, p, &FieldBinding::userChanged);
    editor->installEventFilter(p);
    return add(std::move(b));
}

FieldBinding &FieldBindings::bind(QComboBox *editor, std::string_view column)
{
    const int index = def_->indexOf(column);
    if (index < 0)
        throw std::out_of_range("FieldBindings: no column " + std::string(column));
    auto b = std::unique_ptr<FieldBinding>(new FieldBinding(*this, index, editor, NumberStyle::Plain));
    FieldBinding *p = b.get();
    p->combo_ = editor;
    if (editor->isEditable()) {
        // The inner line edit makes load and editorText treat the box as text; without it the
        // value is matched against the items.
        p->line_ = editor->lineEdit();
        const Column &c = def_->columns[size_t(index)];
        if (c.type == ColumnType::Text && c.length > 0)
            p->line_->setMaxLength(c.length);
        connect(p->line_, &QLineEdit::textEdited, p, &FieldBinding::userChanged);
    }
    // A chosen item sets the combo box's text before it is reported.
    connect(editor, &QComboBox::activated, p, &FieldBinding::userChanged);
    return add(std::move(b));
}

FieldBinding &FieldBindings::bind(QDateEdit *editor, std::string_view column, QDate whenEmpty)
{
    const int index = def_->indexOf(column);
    if (index < 0)
        throw std::out_of_range("FieldBindings: no column " + std::string(column));
    auto b = std::unique_ptr<FieldBinding>(new FieldBinding(*this, index, editor, NumberStyle::Plain));
    FieldBinding *p = b.get();
    p->date_ = editor;
    // Shown for a null value but not stored by that alone: edited_ stays false until the user
    // changes the date, and flush then skips it.
    p->emptyDate_ = whenEmpty;
    connect(editor, &QDateEdit::dateChanged, p, &FieldBinding::userChanged);
    return add(std::move(b));
}

void FieldBindings::loadAll(bool force)
{
    for (const auto &b : list_)
        b->load(force);
}

bool FieldBindings::flushAll()
{
    for (const auto &b : list_) {
        const QString message = b->flush();
        if (message.isEmpty())
            continue;
        // A blank message means the begin-edit callback has already spoken, so it is not reported
        // again, yet the flush still fails and the editor gets the focus. Editors flushed earlier
        // keep their values in the buffer.
        if (!message.trimmed().isEmpty())
            reportError(message, b->editor());
        if (b->editor())
            b->editor()->setFocus();
        return false;
    }
    return true;
}

FieldBinding *FieldBindings::find(QWidget *editor) const
{
    for (const auto &b : list_)
        if (b->editor() == editor)
            return b.get();
    return nullptr;
}

void FieldBindings::reportError(const QString &message, QWidget *editor) const
{
    if (error_)
        error_(message, editor);
}

void FieldBindings::columnChanged(int column)
{
    // Several editors may show the same column, so the search goes on after a match; the one
    // writing ignores the call.
    for (const auto &b : list_)
        if (b->columnIndex() == column)
            b->load();
}

} // namespace kesti::ui
