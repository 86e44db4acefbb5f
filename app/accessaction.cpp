/*
 * Fits the main window to the rights of the connected user and lets the owner hand those rights
 * out. installAccessActions needs the window and the database to exist already; it runs one update
 * at once and repeats it whenever the database connects or disconnects. That update reads the
 * session and sets the status text, the writing actions, the register and the users action. A
 * shared read-only flag links it to handlers on the actions themselves, which undo any later
 * enabling. The dialog works on the same database object and reads its list again after each
 * successful change.
 */
#include "app/accessaction.h"

#include "app/mainwindow.h"
#include "app/messages.h"
#include "app/program.h"
#include "app/windowparts.h"
#include "data/error.h"
#include "data/periodfile.h"
#include "data/tdb.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kesti::app {

// These names are keys into the action table of app/actions.cpp. The same list drives the blocking
// handlers and the update in installAccessActions, so a new action that writes needs its name here
// to be switched off for a reader.
const std::vector<QString> &writingActions()
{
    static const std::vector<QString> names = {
        QStringLiteral("Add"),   QStringLiteral("Save"),          QStringLiteral("Clear"),
        QStringLiteral("Delete"), QStringLiteral("Valut"),        QStringLiteral("ImportEfiling"),
        QStringLiteral("ImportModernLines"),
    };
    return names;
}

QString readOnlyReason(const access::Session &s)
{
    // The three texts go in through one arg call, which fills the places in a single pass, so a
    // user name that itself contains "%2" is not expanded again. The role constant is passed with
    // its length, so it need not end in a null character.
    return QStringLiteral("Недоступно: пользователь «%1» работает с базой данных только на чтение (%2). "
                          "Права на запись (роль аналитика %3) дает владелец базы данных.")
        .arg(s.user, s.role.isEmpty() ? QStringLiteral("права только на чтение таблиц") : QStringLiteral("роль ") + s.role,
             QString::fromLatin1(access::kAnalystRole.data(), qsizetype(access::kAnalystRole.size())));
}

QString sessionText(const access::Session &s)
{
    // A user may have rights without any role, so the role part is dropped here rather than shown
    // blank.
    if (s.role.isEmpty())
        return QStringLiteral("Пользователь: %1 (%2)").arg(s.user, access::partName(s.part));
    return QStringLiteral("Пользователь: %1, роль %2 (%3)").arg(s.user, s.role, access::partName(s.part));
}

// Gives an empty text without a connection or when the audit cannot be read. Once the read
// succeeds there is at least one line: a period with no creation time gets the "неизвестно кем"
// line.
QString auditText(TDB &db, int masId)
{
    // The tooltip can be asked for at any time, also with no database open, and both pointers are
    // dereferenced below.
    if (!db.connected() || !db.attachment() || !db.transaction())
        return {};
    std::vector<std::pair<int, QVariant>> audit;
    try {
        audit = readAudit(*db.attachment(), *db.transaction(), masId);
    } catch (const std::exception &) {
        return {};   // no audit table, or no right to read it
    }
    QString createdBy, savedBy, createdAt, savedAt;
    const Table &t = auditTable();
    // The number in each pair is an index into the columns of auditTable(), so the values are told
    // apart by column name and may arrive in any order. A null value becomes an empty text, which
    // the lines below treat as not recorded.
    for (const auto &[col, v] : audit) {
        const std::string_view name = t.columns[size_t(col)].name;
        const QString text = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"))
                                                                 : v.toString();
        if (name == "CREATED_BY")
            createdBy = text;
        else if (name == "CREATED_AT")
            createdAt = text;
        else if (name == "SAVED_BY")
            savedBy = text;
        else if (name == "SAVED_AT")
            savedAt = text;
    }
    QStringList lines;
    lines << (createdAt.isEmpty() ? QStringLiteral("Создан: неизвестно кем (до учета сохранений)")
                                  : QStringLiteral("Создан: %1, %2").arg(createdBy, createdAt));
    // The time decides whether a line is filled in, not the user name: a period created but with
    // no recorded save yields the first line alone.
    if (!savedAt.isEmpty())
        lines << QStringLiteral("Сохранен последним: %1, %2").arg(savedBy, savedAt);
    return lines.join(QLatin1Char('\n'));
}

// ---- the dialog ------------------------------------------------------------

TUsersDialog::TUsersDialog(TDB &db, QWidget *parent) : QDialog(parent), db_(db)
{
    setObjectName(QStringLiteral("TUsersDialog"));
    setWindowTitle(QStringLiteral("Пользователи базы данных КЕСТИ"));
    auto *note = new QLabel(
        QStringLiteral("Здесь владелец базы данных дает пользователям сервера роль аналитика (чтение и запись) "
                       "или читателя (только чтение) и снимает ее. Самих пользователей сервера создает его "
                       "администратор (например, командой CREATE USER в isql-fb от имени SYSDBA)."),
        this);
    note->setWordWrap(true);
    list_ = named(new QTableWidget(0, 2, this), QStringLiteral("UsersList"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Пользователь"), QStringLiteral("Права")});
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->verticalHeader()->hide();
    user_ = named(new QLineEdit(this), QStringLiteral("UserName"));
    user_->setMinimumWidth(180);
    part_ = named(new QComboBox(this), QStringLiteral("UserPart"));
    part_->addItem(QStringLiteral("аналитик (чтение и запись)"), int(access::Part::Analyst));
    part_->addItem(QStringLiteral("читатель (только чтение)"), int(access::Part::Reader));
    auto *grant = named(new QPushButton(QStringLiteral("Дать права"), this), QStringLiteral("GrantButton"));
    auto *revoke = named(new QPushButton(QStringLiteral("Снять права"), this), QStringLiteral("RevokeButton"));
    // The combo box keeps the part as a number beside its caption, so the captions can be reworded
    // without touching this cast.
    connect(grant, &QPushButton::clicked, this, [this] { grantTyped(access::Part(part_->currentData().toInt())); });
    connect(revoke, &QPushButton::clicked, this, [this] { revokeTyped(); });
    // Picking a row copies its login into the edit field, which is the only place grantTyped and
    // revokeTyped take the name from. An empty selection leaves what was typed alone.
    connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
        const auto rows = list_->selectionModel()->selectedRows();
        if (!rows.isEmpty())
            user_->setText(list_->item(rows.front().row(), 0)->text());
    });
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Пользователь"), this));
    row->addWidget(user_, 1);
    row->addWidget(part_);
    row->addWidget(grant);
    row->addWidget(revoke);
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *root = new QVBoxLayout(this);
    root->addWidget(note);
    root->addWidget(list_, 1);
    root->addLayout(row);
    root->addWidget(close);
    resize(720, 380);
    reload();
}

void TUsersDialog::reload()
{
    // The old rows go first, so a missing attachment or a failed read leaves an empty list instead
    // of members that may no longer hold a part.
    list_->setRowCount(0);
    if (!db_.attachment())
        return;
    try {
        const std::vector<access::Member> members = access::members(*db_.attachment());
        // The rows must exist before setItem is called, since it takes only cells inside the
        // table. The table owns the items from then on.
        list_->setRowCount(int(members.size()));
        for (size_t i = 0; i < members.size(); ++i) {
            list_->setItem(int(i), 0, new QTableWidgetItem(members[i].user));
            list_->setItem(int(i), 1, new QTableWidgetItem(access::partName(members[i].part)));
        }
        // A login is shown whole, however long.
        list_->resizeColumnToContents(0);
    } catch (const std::exception &e) {
        showMessage(this, MessageKind::Error, QString::fromStdString(describeFailure(e)));
    }
}

// Returns false without a message when there is no attachment, and with one when the grant throws.
// The reload stands outside the try: if it fails it shows its own message, and the result is still
// true because the grant went through.
bool TUsersDialog::grantTyped(access::Part part)
{
    if (!db_.attachment())
        return false;
    try {
        access::grant(*db_.attachment(), db_.session(), user_->text(), part);
    } catch (const std::exception &e) {
        showMessage(this, MessageKind::Error, QString::fromStdString(describeFailure(e)));
        return false;
    }
    reload();
    return true;
}

// Takes only the typed name; the part chosen in the combo box plays no role here.
bool TUsersDialog::revokeTyped()
{
    if (!db_.attachment())
        return false;
    try {
        access::revoke(*db_.attachment(), db_.session(), user_->text());
    } catch (const std::exception &e) {
        showMessage(this, MessageKind::Error, QString::fromStdString(describeFailure(e)));
        return false;
    }
    reload();
    return true;
}

// ---- the main window -------------------------------------------------------

void installAccessActions(Program &program)
{
    TMAIN *main = program.MAIN.get();
    TDB *db = program.DB.get();
    auto *who = named(new QLabel(main->statusBar()), QStringLiteral("StatusUser"));
    main->statusBar()->addPermanentWidget(who);
    QAction *users = main->action(QStringLiteral("DBUsers"));
    main->setHandler(QStringLiteral("DBUsers"), [main, db] {
        TUsersDialog dialog(*db, main);
        dialog.exec();
    });
    // A reader's writing actions stay off whatever else enables them.
    auto readOnly = std::make_shared<bool>(false);
    for (const QString &name : writingActions()) {
        QAction *a = main->action(name);
        if (!a)
            continue;
        // Disabling the action emits changed again, but by then isEnabled is false, so the nested
        // call does nothing and the loop ends. Each handler holds its own share of the flag, which
        // therefore outlives this function.
        QObject::connect(a, &QAction::changed, a, [a, readOnly] {
            if (*readOnly && a->isEnabled())
                a->setEnabled(false);
        });
    }
    // The flag has to be set before the loop: setToolTip and setEnabled emit changed, and the
    // handlers above read the flag at that moment. With the old value still in place, an action
    // enabled after a reader leaves would be switched off again at once.
    const auto follow = [main, db, who, users, readOnly] {
        const bool connected = db->connected();
        const access::Session &s = db->session();
        who->setText(connected ? sessionText(s) : QString());
        // Only the step from reader to non-reader enables anything. When an analyst connects
        // first, the flag was false and stays false, and the actions keep the state others gave
        // them.
        const bool was = *readOnly;
        *readOnly = connected && !access::mayWrite(s.part);
        const QString why = *readOnly ? readOnlyReason(s) : QString();
        for (const QString &name : writingActions())
            if (QAction *a = main->action(name)) {
                a->setToolTip(why);
                if (*readOnly)
                    a->setEnabled(false);
                // Back as they are without a session of a reader: Save and
                // Clear follow the register's editing by themselves.
                else if (was && a->property("hasHandler").toBool() && name != QLatin1String("Save")
                         && name != QLatin1String("Clear"))
                    a->setEnabled(true);
            }
        main->setRegisterWritable(!*readOnly);
        // The part counts only while connected, so after a disconnect the users action goes off
        // whatever the session still holds.
        const bool owner = connected && s.part == access::Part::Owner;
        users->setEnabled(owner);
        users->setToolTip(owner ? QString()
                                : QStringLiteral("Права пользователей дает только владелец базы данных или "
                                                 "администратор сервера"));
    };
    main->setRegisterToolTip([db](int masId) { return auditText(*db, masId); });
    QObject::connect(db, &TDB::afterConnect, main, follow);
    QObject::connect(db, &TDB::disconnected, main, follow);
    // The signals report later changes only; this call sets the state that holds until the first
    // of them.
    follow();
}

} // namespace kesti::app
