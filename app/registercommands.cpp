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
#include "data/tdb.h"
#include "entry/ui/fieldbinding.h"

#include <QAction>
#include <QDateEdit>
#include <QItemSelectionModel>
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

void TMAIN::Change_Date()
{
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

void TMAIN::DBDecimal()
{
    try {
        MoneyDisplay::setDecimals(db_ && db_->BASIS().isOpen() ? db_->BASIS().value("DECIMAL") : QVariant());
    } catch (const std::exception &) {
        MoneyDisplay::setDecimals(0);
    }
}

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

void TMAIN::loadFields() { fields_->loadAll(); }

bool TMAIN::flushFields() { return !db_->BASIS().isOpen() || fields_->flushAll(); }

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
        const QString why = static_cast<DateField *>(picker)->refusal();
        if (!why.isEmpty()) {
            picker->setFocus();
            showMessage(this, MessageKind::Error, why + QStringLiteral(". Период не сохранен"));
            return false;
        }
    }
    if (DateTimePicker1->date() > DateTimePicker2->date()) {
        DateTimePicker1->setFocus();
        showMessage(this, MessageKind::Error,
                    QStringLiteral("Дата начала периода %1 позже даты его конца %2. Период не сохранен")
                        .arg(DateTimePicker1->date().toString(QStringLiteral("dd.MM.yyyy")),
                             DateTimePicker2->date().toString(QStringLiteral("dd.MM.yyyy"))));
        return false;
    }
    try {
        basis.setValue("START", DateTimePicker1->date());
        basis.setValue("END", DateTimePicker2->date());
        basis.post();
    } catch (const std::exception &e) {
        reportFailure(e);
        return false;
    }
    return true;
}

void TMAIN::SaveExecute()
{
    if (!postRegister())
        return;
    const QVariant saved = db_->BASIS().value("MAS_ID");   // a new period's too: assigned by its insert
    NewMode();
    DBIndexExecute();
    // The period saved stays current: the first row is often another
    // firm's, and the next entry window would open on it.
    if (!saved.isNull() && db_->BASIS().isOpen() && db_->BASIS().state() == TTable::State::Browse)
        db_->BASIS().locate(saved.toInt());
}

bool TMAIN::settleUnsaved()
{
    if (!db_ || !db_->connected())
        return true;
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
    loadFields();
    Change_Date();
}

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
    basisScrolled();
    NewMode();
}

void TMAIN::DeleteExecute()
{
    if (!confirm_ || confirm_->exec() != QDialog::Accepted)
        return;
    if (!db_)
        return;
    try {
        db_->BASIS().remove();
    } catch (const std::exception &e) {
        reportFailure(e);
    }
    model_->reload();
    loadFields();
    basisScrolled();
}

void TMAIN::gridRowChosen(int row)
{
    if (syncingGrid_ || !db_ || !db_->BASIS().isOpen())
        return;
    TTable &basis = db_->BASIS();
    if (model_->inserting() && row == model_->rowCount() - 1)
        return;
    if (row == basis.recNo() && !model_->inserting())
        return;
    if (basis.isEditing()) {
        // Leaving a row stores its edits, as a data grid does.
        try {
            if (!flushFields())
                throw Error("");
            basis.post();
        } catch (const std::exception &e) {
            if (*e.what())
                reportFailure(e);
            basisScrolled();
            return;
        }
    }
    basis.moveTo(row);
}

void TMAIN::basisScrolled()
{
    // Rows may have come or gone without a change of state (a deletion).
    if (db_ && db_->BASIS().state() == TTable::State::Browse
        && model_->rowCount() != db_->BASIS().recordCount())
        model_->reload();
    loadFields();
    Change_Date();
    syncGrid();
}

void TMAIN::syncGrid()
{
    const bool open = db_ && db_->BASIS().isOpen();
    const int r = !open ? -1 : model_->inserting() ? model_->rowCount() - 1 : db_->BASIS().recNo();
    syncingGrid_ = true;
    if (r >= 0 && r < model_->rowCount())
        DBGrid1->selectionModel()->setCurrentIndex(model_->index(r, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        DBGrid1->selectionModel()->clearSelection();
    syncingGrid_ = false;
}

} // namespace kesti::app
