#pragma once
// Who works on the database, seen from the main window: the user and the
// role in the status bar, a reader's writing actions disabled with the
// reason, and the owner's "Пользователи…" dialog that gives and takes the
// roles of the analyst and the reader.
#include "data/access.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace kesti {
class TDB;
}

namespace kesti::app {

struct Program;

// The actions that write to the database, disabled for a reader.
const std::vector<QString> &writingActions();
// Why they are: names the user and the role.
QString readOnlyReason(const access::Session &session);
// "Пользователь: IVANOV, роль KESTI_READER (читатель)".
QString sessionText(const access::Session &session);

// The register's tooltip of a row: who made the period and when, who
// saved it last and when; empty where nothing is recorded.
QString auditText(TDB &db, int masId);

class TUsersDialog : public QDialog {
    Q_OBJECT
public:
    explicit TUsersDialog(TDB &db, QWidget *parent = nullptr);

    void reload();   // the users holding a part, read again
    // Gives or takes the part of the user typed; a failure is shown.
    bool grantTyped(access::Part part);
    bool revokeTyped();

    QTableWidget *list() const { return list_; }
    QLineEdit *userEdit() const { return user_; }

private:
    TDB &db_;
    QTableWidget *list_;
    QLineEdit *user_;
    QComboBox *part_;
};

void installAccessActions(Program &program);

} // namespace kesti::app
