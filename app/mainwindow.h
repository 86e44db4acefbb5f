#pragma once
// TMAIN: the main window with the period register, the menus and the
// database actions.
#include <QDateEdit>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QTableView;

namespace kesti {
struct AttachAhead;
class ConnectionController;
struct ConnectionOutcome;
class FirmIdentityStore;
struct FirmCodes;
class TDB;
class TTable;
} // namespace kesti

namespace kesti::ui {
class FieldBindings;
}

namespace kesti::app {

class BasisModel;
class TAboutBox;
class TFSetup;
class TOKBottomDlg;
struct MenuDef;

class TMAIN : public QMainWindow {
    Q_OBJECT
public:
    explicit TMAIN(QWidget *parent = nullptr);
    ~TMAIN() override;

    // The objects of start-up that the main window works with.
    void setSetupDialog(TFSetup *setup) { setup_ = setup; }
    void setDialogs(TOKBottomDlg *confirm, TAboutBox *about);
    void setDatabase(TDB *db);      // connects the data module's events
    TDB *database() const { return db_; }

    QAction *action(const QString &name) const;
    // Gives an action its work; the action is enabled from then on unless
    // it is one of the analyses that never have one.
    void setHandler(const QString &name, std::function<void()> handler);

    // Stops the connect retry loop and any wait for an attach (the program
    // is ending).
    void abandonConnecting();
    bool connectingAbandoned() const { return abandon_; }

    // Database actions.
    void DBConnectExecute();
    void DBDisconnectExecute();
    void DBIndexExecute();
    void DBChangeExecute();
    // Connects again from the settings file, without the setup dialog (a
    // window that lost its connection); a failure is said. True when
    // connected.
    bool reconnect();
    void AddStatus();
    // False: the register's fields show the period and take no typing.
    void setRegisterWritable(bool writable);
    // The tooltip of a row of the register grid.
    void setRegisterToolTip(std::function<QString(int masId)> toolTip);

    // Register actions.
    void AddExecute();
    void SaveExecute();
    void ClearExecute();
    void CancelExecute();
    void DeleteExecute();
    void NewMode();
    void EditMode();
    void Change_Date();
    void DBDecimal();

    // Commits posted changes and disconnects; run when the program ends.
    // A quiet end (on a signal) writes a failure to standard error instead
    // of showing it.
    void commitAtEnd(bool quiet = false);
    // Commits posted changes and goes on working (the session is ending
    // and may not wait for the program to quit).
    void commitForSession();

    // Where the register or a table holds a change not saved, asks
    // "Сохранить изменения?": "Да" posts it, "Нет" drops it, and both go
    // on (true); "Отмена" leaves everything as it was (false).
    bool settleUnsaved();

    QString settingsFile() const;   // "kesti.dat" in the working folder
    static QString workingSettingsFile();   // the same, before a window exists
    // An attach begun before the window (ConnectionController::attachAhead),
    // taken by the first connect.
    void setAttachAhead(std::shared_ptr<AttachAhead> ahead);
    ConnectionController *connection() const { return conn_; }
    // How long an attach may take before the user is asked whether to quit.
    void setSlowAttachTime(int ms);
    // Shows a failure in Russian; a lost connection turns the window to
    // the disconnected state. The text shown.
    QString reportFailure(const std::exception &e);

    QDateEdit *DateTimePicker1;
    QDateEdit *DateTimePicker2;
    QTableView *DBGrid1;
    QMenu *PopupMenu1;

signals:
    void connectedToDatabase();

protected:
    void closeEvent(QCloseEvent *e) override;   // asks about changes not saved

private:
    bool postRegister();        // the register's post of Save; false when refused (said so)
    void buildActions();
    void buildMenus();
    void buildRegister();
    void fillMenu(QMenu *menu, const std::vector<MenuDef> &defs);
    void showConnectedParts(bool shown);
    void showConnectionState(bool connected);
    void setUpConnection();
    bool fillSetupDialog();     // false when the settings file cannot be read
    // The setup dialog until a choice connects (then written to the
    // settings file) or the user cancels; true when connected by it.
    // Without a data module the choice is only written.
    bool chooseDatabase();
    // Says what a connect's outcome asks to say; true when it connected or
    // was given up (nothing more to try).
    bool connectSettled(const ConnectionOutcome &o);
    QString passwordFor(const QString &file, const QString &fromFile, bool remote);
    bool keepPassword(const QString &file, const QString &password, bool remote);
    void keyringTrouble(const QString &error);

    void loadFields();
    // The firm's codes of the current period into their fields, when
    // another period is current or `force`.
    void loadIdentity(bool force = false);
    // The codes typed, written for the period just posted; false when that
    // failed (said so). Warns of an INN whose check digits disagree.
    bool saveIdentity(const FirmCodes &codes);
    FirmCodes typedCodes() const;
    bool flushFields();
    bool beginEdit();
    void gridRowChosen(int row);
    void basisScrolled();
    void syncGrid();
    void setRegisterEditing(bool editing);

    TDB *db_ = nullptr;
    ConnectionController *conn_ = nullptr;
    QObject *rowWatch_ = nullptr;   // tells of rows whose totals cannot be computed
    std::shared_ptr<AttachAhead> ahead_;   // until a controller takes it
    int slowAttachMs_ = 10000;
    TFSetup *setup_ = nullptr;
    TOKBottomDlg *confirm_ = nullptr;
    TAboutBox *about_ = nullptr;
    std::map<QString, QAction *> actions_;
    std::vector<QMenu *> connectedMenus_;
    std::vector<QPushButton *> registerButtons_;
    ui::FieldBindings *fields_ = nullptr;
    BasisModel *model_ = nullptr;
    std::vector<QLineEdit *> codeEdits_;   // INN, KPP, OKVED, OKPO, OKFS
    QLineEdit *findEdit_ = nullptr;
    FirmIdentityStore *identity_ = nullptr;
    int identityFor_ = -1;   // the period whose codes the fields show (0: a new one)
    QLabel *status_ = nullptr;
    bool loadingDates_ = false;
    bool syncingGrid_ = false;
    std::map<QString, QString> sessionPasswords_;   // only where no keyring answers
    bool abandon_ = false;
    bool keyringWarned_ = false;
};

} // namespace kesti::app
