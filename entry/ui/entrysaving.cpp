// The entry window's Save, Cancel, Exit and Calc: the posts in their
// order, a refused one said with its reason, and a lost connection offered
// again with the figures kept.
#include "entry/ui/entrycells.h"
#include "entry/ui/entrywindow.h"

#include "data/error.h"
#include "data/tdb.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>

namespace kesti::ui {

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

} // namespace kesti::ui
