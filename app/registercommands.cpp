// The register's commands: add, save, clear, cancel, delete, and the
// browsing and editing states of its buttons.
#include "app/basismodel.h"
#include "app/datefield.h"
#include "app/dialogs.h"
#include "app/mainwindow.h"
#include "app/messages.h"
#include "entry/moneydisplay.h"
#include "data/connectioncontroller.h"
#include "data/error.h"
#include "data/firmidentity.h"
#include "import/efiling.h"
#include "data/tdb.h"
#include "entry/ui/fieldbinding.h"

#include <QAction>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>

namespace kesti::app {


// Browsing offers Add and Delete; editing offers Save, Clear and Cancel.
void TMAIN::setRegisterEditing(bool editing)
{
    for (const char *name : {"Add", "Delete"})
        action(QString::fromLatin1(name))->setEnabled(!editing);
    for (const char *name : {"Save", "Clear", "Cancel"})
        action(QString::fromLatin1(name))->setEnabled(editing);
}

void TMAIN::NewMode() { setRegisterEditing(false); }

void TMAIN::EditMode() { setRegisterEditing(true); }

// Shows the record's period in the two pickers. A valid START with no valid END runs up to today;
// without START the proposal is the whole previous year, so on any day of 2024 it is 01.01.2023 to
// 31.12.2023.
void TMAIN::Change_Date()
{
    // The flag is up only around the setDate calls below, marking them as changes made by the
    // program and not typed by the user.
    loadingDates_ = true;
    const bool open = db_ && db_->BASIS().isOpen();
    const QVariant start = open ? db_->BASIS().value("START") : QVariant();
    const QDate today = QDate::currentDate();
    if (!start.isNull() && start.toDate().isValid()) {
        const QVariant end = db_->BASIS().value("END");
        DateTimePicker1->setDate(start.toDate());
        DateTimePicker2->setDate(!end.isNull() && end.toDate().isValid() ? end.toDate() : today);
    } else {
        // A period is as a rule the calendar year before, the one whose
        // statements are at hand.
        DateTimePicker1->setDate(QDate(today.year() - 1, 1, 1));
        DateTimePicker2->setDate(QDate(today.year() - 1, 12, 31));
    }
    loadingDates_ = false;
}

// A closed register passes an empty value, and a DECIMAL that cannot be read falls back to 0
// decimals instead of stopping the caller.
void TMAIN::DBDecimal()
{
    try {
        MoneyDisplay::setDecimals(db_ && db_->BASIS().isOpen() ? db_->BASIS().value("DECIMAL") : QVariant());
    } catch (const std::exception &) {
        MoneyDisplay::setDecimals(0);
    }
}

// Makes sure the record can take values; true also when it was being edited already. An empty
// register has no row to edit, so one is appended, and EditMode is then called by hand, as
// AddExecute does after its own append.
bool TMAIN::beginEdit()
{
    if (!db_)
        return false;
    TTable &basis = db_->BASIS();
    if (basis.isEditing())
        return true;
    try {
        if (basis.isEmpty()) {
            basis.append();
            EditMode();
        } else {
            basis.edit();   // its before-edit event runs EditMode
        }
    } catch (const std::exception &e) {
        reportFailure(e);
        return false;
    }
    return true;
}

void TMAIN::loadFields()
{
    fields_->loadAll();
    loadIdentity();
}

// Fills the code boxes for the current MAS_ID. identityFor_ remembers whose codes are shown, so a
// repeated call for the same period returns early and leaves typed codes alone; force reads them
// again regardless. A closed register or a null MAS_ID counts as 0, which blanks the boxes.
void TMAIN::loadIdentity(bool force)
{
    const bool open = db_ && db_->BASIS().isOpen() && identity_;
    const QVariant id = open ? db_->BASIS().value("MAS_ID") : QVariant();
    const int masId = id.isNull() ? 0 : id.toInt();
    if (!force && masId == identityFor_)
        return;
    identityFor_ = masId;
    FirmCodes codes;
    if (masId > 0) {
        try {
            codes = identity_->read(masId);
        } catch (const std::exception &e) {
            reportFailure(e);
        }
    }
    // The order must match codeEdits_ and typedCodes(): INN, KPP, OKVED, OKPO, OKFS. The loop runs
    // over codeEdits_, so a sixth box would read past this array.
    const QString texts[] = {codes.inn, codes.kpp, codes.okved, codes.okpo, codes.okfs};
    for (size_t i = 0; i < codeEdits_.size(); ++i)
        codeEdits_[i]->setText(texts[i]);
}

FirmCodes TMAIN::typedCodes() const
{
    // Trimmed, so that stray blanks around a code do not make it differ from the stored one in
    // saveIdentity.
    return {codeEdits_[0]->text().trimmed(), codeEdits_[1]->text().trimmed(), codeEdits_[2]->text().trimmed(),
            codeEdits_[3]->text().trimmed(), codeEdits_[4]->text().trimmed()};
}

// Writes the codes of the current period; db_ must be set. It runs after the register's post, so a
// false here means the codes failed while the period itself is already stored.
bool TMAIN::saveIdentity(const FirmCodes &codes)
{
    const QVariant id = db_->BASIS().value("MAS_ID");
    if (id.isNull() || !identity_)
        return true;
    FirmCodes before;
    try {
        before = identity_->read(id.toInt());
        // Codes left as they were are not written: a reader may save
        // nothing, and the row keeps its origin.
        if (codes == before)
            return true;
        identity_->write(id.toInt(), codes);
    } catch (const std::exception &e) {
        reportFailure(e);
        return false;
    }
    // -1 differs from the 0 of a missing MAS_ID and from any positive one, so the next call cannot
    // return early and shows what was really stored.
    identityFor_ = -1;
    loadIdentity();
    // Stored as typed, as the imports store it, and said when it was typed.
    if (codes.inn != before.inn && !codes.inn.isEmpty() && !import::innValid(codes.inn))
        showMessage(this, MessageKind::Warning, import::innWarning(codes.inn));
    return true;
}

// A closed register has nothing to flush and counts as success. db_ is not checked here, so
// callers do that first.
bool TMAIN::flushFields() { return !db_->BASIS().isOpen() || fields_->flushAll(); }

// If the append fails, the buttons and fields stay as they were. Otherwise the fields are loaded
// from the new row, and Change_Date proposes the previous calendar year while START is null.
void TMAIN::AddExecute()
{
    if (!db_ || !db_->BASIS().isOpen())
        return;
    try {
        db_->BASIS().append();
    } catch (const std::exception &e) {
        reportFailure(e);
        return;
    }
    EditMode();
    loadFields();
    Change_Date();
}

// Stores the period in a fixed order: edit state, bound fields, date checks, START and END, post,
// then the codes. A refusal before the post leaves the record in editing. The buttons are not
// touched: callers run NewMode after a true.
bool TMAIN::postRegister()
{
    if (!db_ || !db_->BASIS().isOpen())
        return false;
    TTable &basis = db_->BASIS();
    // After a picker change alone the record is still only browsed.
    if (!beginEdit() || !flushFields())
        return false;
    // A date as typed, or none: never the one the field would make of it.
    for (QDateEdit *picker : {DateTimePicker1, DateTimePicker2}) {
        // The cast holds only while both pickers are created as DateField objects.
        const QString why = static_cast<DateField *>(picker)->refusal();
        if (!why.isEmpty()) {
            picker->setFocus();
            showMessage(this, MessageKind::Error, why + QStringLiteral(". Период не сохранен"));
            return false;
        }
    }
    // Equal dates pass, so a period of one day is allowed.
    if (DateTimePicker1->date() > DateTimePicker2->date()) {
        DateTimePicker1->setFocus();
        showMessage(this, MessageKind::Error,
                    QStringLiteral("Дата начала периода %1 позже даты его конца %2. Период не сохранен")
                        .arg(DateTimePicker1->date().toString(QStringLiteral("dd.MM.yyyy")),
                             DateTimePicker2->date().toString(QStringLiteral("dd.MM.yyyy"))));
        return false;
    }
    // Taken before the post: a new period's codes are read anew once it has its MAS_ID.
    const FirmCodes codes = typedCodes();
    try {
        basis.setValue("START", DateTimePicker1->date());
        basis.setValue("END", DateTimePicker2->date());
        // The model gets the typed INN ahead of the post because saveIdentity stores it only
        // afterwards. A failed post takes it back with an empty string; gridRowChosen follows the
        // same pattern.
        model_->setCurrentInn(codes.inn);
        basis.post();
    } catch (const std::exception &e) {
        model_->setCurrentInn(QString());
        reportFailure(e);
        return false;
    }
    return saveIdentity(codes);
}

void TMAIN::SaveExecute()
{
    if (!postRegister())
        return;
    const QVariant saved = db_->BASIS().value("MAS_ID");   // a new period's too: assigned by its insert
    NewMode();
    // The MAS_ID has to be read before this call, which can leave another row current.
    DBIndexExecute();
    // The period saved stays current: the first row is often another
    // firm's, and the next entry window would open on it.
    if (!saved.isNull() && db_->BASIS().isOpen() && db_->BASIS().state() == TTable::State::Browse)
        db_->BASIS().locate(saved.toInt());
}

// Asks about unsaved work before an action that would lose it. True means the caller may go on:
// nothing was pending, or it was saved or dropped. False means the user cancelled or a save
// failed, and the caller must stop.
bool TMAIN::settleUnsaved()
{
    if (!db_ || !db_->connected())
        return true;
    // The enabled state of Save doubles as the editing flag, so setRegisterEditing must remain the
    // one place that switches it.
    const bool period = action(QStringLiteral("Save"))->isEnabled();   // the register is being edited
    if (!period && !db_->hasUnsavedEdits())
        return true;
    const QMessageBox::StandardButton answer =
        showMessage(this, MessageKind::Question, QStringLiteral("Сохранить изменения?"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes) {
        // Typed statement lines first: posting a new period moves the
        // register, which would take them along.
        for (TTable *t : db_->statementTables()) {
            if (!t->isModified())
                continue;
            try {
                t->post();
            } catch (const std::exception &e) {
                reportFailure(e);
                return false;
            }
        }
        if (period) {
            if (!postRegister())
                return false;
            NewMode();
        }
        return true;
    }
    // Typed statement lines are dropped first, then CancelExecute restores the register and its
    // buttons.
    if (answer == QMessageBox::No) {
        for (TTable *t : db_->statementTables())
            if (t->isModified())
                t->cancel();
        if (period)
            CancelExecute();
        return true;
    }
    return false;
}

// Blanks the record in its edit buffer only: nothing is posted, so Cancel can still bring the old
// values back. Key columns are skipped, and the record keeps its identity.
void TMAIN::ClearExecute()
{
    if (!db_ || !db_->BASIS().isOpen() || !beginEdit())
        return;
    TTable &basis = db_->BASIS();
    try {
        const Table &def = basis.def();
        for (int i = 0; i < int(def.columns.size()); ++i)
            if (def.columns[size_t(i)].kind != ColumnKind::Key)
                basis.setValue(i, QVariant());
    } catch (const std::exception &e) {
        reportFailure(e);
    }
    for (QLineEdit *e : codeEdits_)
        e->clear();
    // With MAS_ID unchanged, the unforced loadIdentity inside returns early, so the boxes just
    // cleared are not filled again from the database.
    loadFields();
    Change_Date();
}

// The display is rebuilt even when the cancel itself fails. The model is reloaded before
// basisScrolled, because syncGrid looks up the row number in it.
void TMAIN::CancelExecute()
{
    if (db_ && db_->BASIS().isOpen()) {
        try {
            db_->BASIS().cancel();
        } catch (const std::exception &e) {
            reportFailure(e);
        }
    }
    model_->reload();
    loadFields();
    // Forced, since the record usually keeps its MAS_ID after a cancel and the typed codes would
    // otherwise stay in the boxes.
    loadIdentity(true);
    basisScrolled();
    NewMode();
}

void TMAIN::DeleteExecute()
{
    if (!confirm_ || confirm_->exec() != QDialog::Accepted)
        return;
    if (!db_)
        return;
    // Read before the removal, after which the deleted record's MAS_ID can no longer be asked for.
    // The model hears of the removal only if remove() did not throw.
    const QVariant id = db_->BASIS().isOpen() ? db_->BASIS().value("MAS_ID") : QVariant();
    try {
        db_->BASIS().remove();
        if (!id.isNull())
            model_->periodRemoved(id.toInt());
    } catch (const std::exception &e) {
        reportFailure(e);
    }
    model_->reload();
    loadFields();
    basisScrolled();
}

// Moves the register to the grid row the user chose, storing a pending edit first. syncingGrid_
// screens out selections made by syncGrid, which would otherwise come back here as the user's.
void TMAIN::gridRowChosen(int row)
{
    if (syncingGrid_ || !db_ || !db_->BASIS().isOpen())
        return;
    TTable &basis = db_->BASIS();
    // While a record is being inserted, the last grid row stands for that record, so choosing it
    // is no move.
    if (model_->inserting() && row == model_->rowCount() - 1)
        return;
    const int masId = model_->masIdAt(row);
    if (masId < 0)
        return;
    const QVariant current = basis.value("MAS_ID");
    if (!model_->inserting() && !current.isNull() && current.toInt() == masId)
        return;
    if (basis.isEditing()) {
        // Leaving a row stores its edits, as a data grid does.
        const FirmCodes codes = typedCodes();
        try {
            // The empty Error only leads into the catch below, which shares the clean-up; its
            // empty text keeps reportFailure from being called.
            if (!flushFields())
                throw Error("");
            model_->setCurrentInn(codes.inn);
            basis.post();
        } catch (const std::exception &e) {
            model_->setCurrentInn(QString());
            if (*e.what())
                reportFailure(e);
            // The register has not moved, so the grid selection is put back on the record still
            // being edited.
            basisScrolled();
            return;
        }
        if (!saveIdentity(codes))
            return;
    }
    basis.locate(masId);
}

void TMAIN::basisScrolled()
{
    loadFields();
    Change_Date();
    syncGrid();
}

// Selects the grid row of the current record. During an insert that is the last row, so index 4 of
// 5; a closed register or a row that is not found clears the selection.
void TMAIN::syncGrid()
{
    const bool open = db_ && db_->BASIS().isOpen();
    const QVariant id = open ? db_->BASIS().value("MAS_ID") : QVariant();
    const int r = !open                ? -1
                  : model_->inserting() ? model_->rowCount() - 1
                  : id.isNull()         ? -1
                                        : model_->rowOf(id.toInt());
    syncingGrid_ = true;
    if (r >= 0 && r < model_->rowCount())
        DBGrid1->selectionModel()->setCurrentIndex(model_->index(r, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        DBGrid1->selectionModel()->clearSelection();
    syncingGrid_ = false;
}

} // namespace kesti::app
