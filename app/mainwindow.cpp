#include "app/mainwindow.h"

#include "app/actions.h"
#include "app/basismodel.h"
#include "app/dialogs.h"
#include "app/messages.h"
#include "app/moneydisplay.h"
#include "app/setupdialog.h"
#include "data/catalogue.h"
#include "app/credentials.h"
#include "data/error.h"
#include "data/settings.h"
#include "data/tdb.h"
#include "entry/ui/fieldbinding.h"

#include <algorithm>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>

#include <cstdio>

namespace kesti::app {

namespace {

const QString kSettingsName = QStringLiteral("kesti.dat");
const QString kBadDatabase = QStringLiteral("Файл базы данных поврежден или отсутствует!");
const QString kNoSettings = QStringLiteral("Файл с настройками не найден. Будет создан новый файл.");

// The wait cursor for the life of a scope, or until restore().
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    void restore()
    {
        if (on_) {
            QApplication::restoreOverrideCursor();
            on_ = false;
        }
    }

private:
    bool on_ = true;
};

template <class W> W *named(W *w, const QString &name)
{
    w->setObjectName(name);
    return w;
}

// The register's fields, described once: column, label, hint.
struct FieldDef {
    const char *column;
    const char *label;
    const char *hint;
};

constexpr FieldDef kFields[] = {
    {"FIRM_NAME", "Наименование фирмы", ""},
    {"ED_IZM", "Валюта баланса", ""},
    {"RABOT", "Численность работников*", "Среднесписочная численность работников за отчетный период"},
    {"INDEX_INFL", "Индекс инфляции*", "За отчетный период"},
    {"DECIMAL", "Точность*", "Количество знаков после запятой при вводе данных"},
    {"R_K", "Округлять коэффициенты до ", ""},
    {"R_P", "Округлять проценты до ", ""},
};

const char *const kCurrencyUnits[] = {
    "руб.", "тыс. руб.", "млн. руб.", "млрд. руб.",
    "$ долл.", "$ тыс. долл.", "$ млн. долл.", "$ млрд. долл.",
    "€ евро", "€ тыс. евро", "€ млн. евро", "€ млрд. евро",
};

const Column &basisColumn(const char *name) { return kesti::table("BASIS").column(name); }

QString errorText(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

TMAIN::TMAIN(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                              | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("MAIN"));
    setWindowTitle(QStringLiteral("КЕСТИ"));
    buildActions();
    buildRegister();
    buildMenus();
    showConnectedParts(false);
    NewMode();
    Change_Date();
    // Client area 684 × 434 below the menu bar, wider where the desktop's
    // font needs more room for the labels.
    const int width = std::max(684, centralWidget()->minimumSizeHint().width());
    setFixedSize(width, 434 + menuBar()->sizeHint().height());
}

TMAIN::~TMAIN() = default;

void TMAIN::setDialogs(TOKBottomDlg *confirm, TAboutBox *about)
{
    confirm_ = confirm;
    about_ = about;
}

QAction *TMAIN::action(const QString &name) const
{
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

void TMAIN::setHandler(const QString &name, std::function<void()> handler)
{
    QAction *a = action(name);
    const ActionDef *def = findActionDef(name);
    if (!a || !def || def->neverHandled)
        return;
    connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    a->setProperty("hasHandler", true);
    a->setEnabled(true);
}

void TMAIN::buildActions()
{
    for (const ActionDef &def : actionDefs()) {
        auto *a = named(new QAction(QString::fromUtf8(def.caption), this), QString::fromLatin1(def.name));
        if (*def.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(def.shortcut), QKeySequence::PortableText));
        a->setProperty("category", QString::fromUtf8(def.category));
        a->setProperty("hasHandler", false);
        a->setEnabled(def.enabledAtStart);
        addAction(a);   // shortcuts work while the menus are hidden
        actions_[a->objectName()] = a;
    }
    const std::pair<const char *, void (TMAIN::*)()> own[] = {
        {"DBConnect", &TMAIN::DBConnectExecute}, {"DBDisconnect", &TMAIN::DBDisconnectExecute},
        {"DBIndex", &TMAIN::DBIndexExecute},     {"DBChange", &TMAIN::DBChangeExecute},
        {"Add", &TMAIN::AddExecute},             {"Save", &TMAIN::SaveExecute},
        {"Clear", &TMAIN::ClearExecute},         {"Cancel", &TMAIN::CancelExecute},
        {"Delete", &TMAIN::DeleteExecute},
    };
    for (const auto &[name, slot] : own) {
        QAction *a = action(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        a->setProperty("hasHandler", true);
    }
    QAction *exit = action(QStringLiteral("Exit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    exit->setProperty("hasHandler", true);
    QAction *about = action(QStringLiteral("About"));
    connect(about, &QAction::triggered, this, [this] {
        if (about_)
            about_->exec();
    });
    about->setProperty("hasHandler", true);
    // Entry windows, the conversion and the analyses get their work from
    // setHandler(); until then they are shown disabled.
    for (const ActionDef &def : actionDefs())
        if (!action(QString::fromLatin1(def.name))->property("hasHandler").toBool())
            action(QString::fromLatin1(def.name))->setEnabled(false);
}

void TMAIN::fillMenu(QMenu *menu, const std::vector<MenuDef> &defs)
{
    for (const MenuDef &d : defs) {
        if (d.action && QLatin1String(d.action) == QLatin1String("-")) {
            menu->addSeparator();
        } else if (d.action) {
            QAction *a = action(QString::fromLatin1(d.action));
            menu->addAction(a);
            if (d.isDefault)
                menu->setDefaultAction(a);
        } else if (!d.children.empty()) {
            QMenu *sub = named(menu->addMenu(QString::fromUtf8(d.caption)), QString::fromStdString(d.objectName));
            fillMenu(sub, d.children);
        } else {
            // A plain entry with nothing behind it.
            menu->addAction(named(new QAction(QString::fromUtf8(d.caption), menu),
                                  QString::fromStdString(d.objectName)));
        }
    }
}

void TMAIN::buildMenus()
{
    for (const MenuDef &d : mainMenuDefs()) {
        QMenu *m = named(menuBar()->addMenu(QString::fromUtf8(d.caption)), QString::fromStdString(d.objectName));
        fillMenu(m, d.children);
        if (d.objectName == "MenuEdit" || d.objectName == "MenuInput" || d.objectName == "MenuAnalysis")
            connectedMenus_.push_back(m);
    }
    PopupMenu1 = named(new QMenu(this), QStringLiteral("PopupMenu1"));
    fillMenu(PopupMenu1, popupMenuDefs());
}

void TMAIN::buildRegister()
{
    auto *central = named(new QWidget(this), QStringLiteral("Register"));
    setCentralWidget(central);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(4);
    std::map<std::string_view, QWidget *> editors;
    std::map<std::string_view, QLabel *> labels;
    fields_ = new ui::FieldBindings(kesti::table("BASIS"), nullptr, this);
    fields_->setBeginEdit([this] { return beginEdit(); });
    fields_->setErrorHandler([this](const QString &message, QWidget *) {
        showMessage(this, MessageKind::Error, message);
    });
    for (const FieldDef &f : kFields) {
        const Column &col = basisColumn(f.column);
        const QString column = QString::fromLatin1(f.column);
        QWidget *editor = nullptr;
        if (col.name == "ED_IZM" || col.name == "DECIMAL") {
            auto *combo = named(new QComboBox(central), QStringLiteral("DBComboBox_") + column);
            if (col.name == "ED_IZM") {
                combo->setEditable(true);
                combo->setInsertPolicy(QComboBox::NoInsert);
                for (const char *unit : kCurrencyUnits)
                    combo->addItem(QString::fromUtf8(unit));
                combo->lineEdit()->setMaxLength(col.length);
            } else {
                combo->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                 QStringLiteral("3")});
            }
            combo->setCurrentIndex(-1);
            fields_->bind(combo, col.name);
            editor = combo;
        } else {
            auto *line = named(new QLineEdit(central), QStringLiteral("DBEdit_") + column);
            fields_->bind(line, col.name);
            editor = line;
        }
        auto *label = named(new QLabel(QString::fromUtf8(f.label), central), QStringLiteral("Label_") + column);
        label->setBuddy(editor);
        if (*f.hint) {
            label->setToolTip(QString::fromUtf8(f.hint));
            editor->setToolTip(QString::fromUtf8(f.hint));
        }
        editors[col.name] = editor;
        labels[col.name] = label;
    }

    DateTimePicker1 = named(new QDateEdit(central), QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = named(new QDateEdit(central), QStringLiteral("DateTimePicker2"));
    auto *dateLabel = named(new QLabel(QStringLiteral("Дата начала/конца отчетного периода"), central),
                            QStringLiteral("Label_START"));
    dateLabel->setBuddy(DateTimePicker1);
    for (QDateEdit *p : {DateTimePicker1, DateTimePicker2}) {
        p->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        p->setFixedWidth(96);
        p->setCalendarPopup(false);
        connect(p, &QDateEdit::dateChanged, this, [this] {
            if (!loadingDates_)
                EditMode();
        });
    }

    // Row 0: firm; row 1: dates and currency; row 2: head count, inflation, precision.
    fields->addWidget(labels["FIRM_NAME"], 0, 0);
    fields->addWidget(editors["FIRM_NAME"], 0, 1, 1, 5);
    fields->addWidget(dateLabel, 1, 0);
    auto *dates = new QHBoxLayout;
    dates->addWidget(DateTimePicker1);
    dates->addWidget(DateTimePicker2);
    dates->setSpacing(4);
    fields->addLayout(dates, 1, 1, 1, 2);
    fields->addWidget(labels["ED_IZM"], 1, 3);
    fields->addWidget(editors["ED_IZM"], 1, 4, 1, 2);
    fields->addWidget(labels["RABOT"], 2, 0);
    fields->addWidget(editors["RABOT"], 2, 1);
    fields->addWidget(labels["INDEX_INFL"], 2, 2);
    fields->addWidget(editors["INDEX_INFL"], 2, 3);
    fields->addWidget(labels["DECIMAL"], 2, 4);
    fields->addWidget(editors["DECIMAL"], 2, 5);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    // Labels keep their whole text; the fields give way.
    for (QLabel *l : central->findChildren<QLabel *>())
        l->setMinimumWidth(l->sizeHint().width());

    auto *report = named(new QGroupBox(QStringLiteral("Параметры отчетов"), central), QStringLiteral("GroupBox1"));
    auto *reportLayout = new QGridLayout(report);
    reportLayout->setContentsMargins(8, 2, 8, 4);
    reportLayout->setVerticalSpacing(2);
    int row = 0;
    for (const char *c : {"R_K", "R_P"}) {
        reportLayout->addWidget(labels[c], row, 0);
        editors[c]->setFixedWidth(40);
        reportLayout->addWidget(editors[c], row, 1);
        reportLayout->addWidget(named(new QLabel(QStringLiteral("знаков после запятой"), report),
                                      QStringLiteral("Label_") + QLatin1String(c) + QStringLiteral("_2")),
                                row, 2);
        ++row;
    }
    reportLayout->setColumnStretch(3, 1);

    auto makeButton = [&](const char *name) {
        QAction *a = action(QString::fromLatin1(name));
        auto *b = named(new QPushButton(a->text(), central), QStringLiteral("Button") + QLatin1String(name));
        b->setFocusPolicy(Qt::TabFocus);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        auto sync = [a, b] {
            b->setEnabled(a->isEnabled());
            b->setText(a->text());
        };
        connect(a, &QAction::changed, b, sync);
        sync();
        registerButtons_.push_back(b);
        return b;
    };
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(makeButton("Add"));
    buttons->addWidget(makeButton("Delete"));
    buttons->addStretch();
    buttons->addWidget(makeButton("Save"));
    buttons->addWidget(makeButton("Clear"));
    buttons->addWidget(makeButton("Cancel"));

    auto *bevel = named(new QFrame(central), QStringLiteral("Bevel1"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);

    DBGrid1 = named(new QTableView(central), QStringLiteral("DBGrid1"));
    model_ = new BasisModel(this);
    DBGrid1->setModel(model_);
    DBGrid1->setFixedHeight(198);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->verticalHeader()->setFixedWidth(14);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    // Widths from the titles and a date, never from the rows: measuring
    // ten thousand periods would read every one of them.
    const QFontMetrics fm(DBGrid1->font());
    for (int c : {0, 1, 3, 4}) {
        const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int text = std::max(fm.horizontalAdvance(title), fm.horizontalAdvance(QStringLiteral("00.00.0000")));
        DBGrid1->setColumnWidth(c, text + 16);
    }
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        QAction *show = action(QStringLiteral("Balans_Show"));
        if (show->isEnabled())
            show->trigger();
    });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    gridRowChosen(current.row());
            });

    auto *root = new QVBoxLayout(central);
    root->setContentsMargins(8, 6, 8, 0);
    root->setSpacing(4);
    root->addLayout(fields);
    root->addWidget(report);
    root->addLayout(buttons);
    root->addWidget(bevel);
    root->addStretch();
    root->addWidget(DBGrid1);

    status_ = named(new QLabel(statusBar()), QStringLiteral("StatusText"));
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(status_, 1);

    loadFields();
}

void TMAIN::setDatabase(TDB *db)
{
    if (db_) {
        db_->disconnect(this);
        db_->BASIS().disconnect(this);
    }
    db_ = db;
    model_->setTable(nullptr);
    fields_->setTable(nullptr);
    if (!db_)
        return;
    connect(db_, &TDB::afterConnect, this, &TMAIN::AddStatus);
    connect(db_, &TDB::calculationFailed, this, [this](const QString &message) {
        showMessage(this, MessageKind::Error, message);
    });
    TTable &basis = db_->BASIS();
    connect(&basis, &TTable::beforeEdit, this, &TMAIN::EditMode);
    connect(&basis, &TTable::afterScroll, this, &TMAIN::basisScrolled);
    connect(&basis, &TTable::stateChanged, this, [this] {
        // A finished edit may have changed any row: read the grid anew.
        const TTable::State st = db_->BASIS().state();
        if (st == TTable::State::Browse || st == TTable::State::Inactive)
            model_->reload();
        else
            model_->syncCount();
        loadFields();
        syncGrid();
    });
    connect(&basis, &TTable::fieldChanged, model_, &BasisModel::currentRowChanged);
    model_->setTable(&basis);
    fields_->setTable(&basis);
}

// ---- connection -------------------------------------------------------------

QString TMAIN::settingsFile() const { return QDir::current().absoluteFilePath(kSettingsName); }

void TMAIN::keyringTrouble(const QString &error)
{
    if (keyringWarned_)
        return;
    keyringWarned_ = true;
    QString text = QStringLiteral("Хранилище паролей недоступно: пароль не будет сохранен.");
    if (!error.isEmpty())
        text += QStringLiteral("\n") + error;
    showMessage(this, MessageKind::Warning, text);
}

QString TMAIN::passwordFor(const QString &file, const QString &fromFile)
{
    // A file of an older version carries the password itself.
    if (!fromFile.isEmpty())
        return fromFile;
    const KeyringResult r = readPassword(file);
    if (r.status == KeyringStatus::Ok)
        return r.password;
    // Without a keyring only what was typed in this run is known; there is
    // nothing to tell until a password is to be kept.
    if (r.status == KeyringStatus::Unavailable) {
        const auto it = sessionPasswords_.find(credentialKey(file));
        if (it != sessionPasswords_.end())
            return it->second;
    }
    return {};
}

bool TMAIN::tryConnect()
{
    if (!db_)
        return false;
    WaitCursor wait;
    const QString file = settingsFile();
    const std::optional<ConnectionSettings> s = readSettingsFile(file);
    if (!s)
        return false;
    ConnectParams params;
    params.database = connectionDatabaseName(*s);
    params.user = s->user;
    params.password = passwordFor(file, s->password);
    try {
        db_->open(params);
    } catch (const std::exception &) {
        // Nothing was changed, so nothing needs committing.
        if (db_->connected()) {
            try {
                db_->close();
            } catch (const std::exception &) {
            }
        }
        return false;
    }
    action(QStringLiteral("DBDisconnect"))->setEnabled(true);
    action(QStringLiteral("DBIndex"))->setEnabled(true);
    emit connectedToDatabase();
    return true;
}

void TMAIN::DBConnectExecute()
{
    if (!db_)
        return;
    while (!abandon_ && !tryConnect()) {
        showMessage(this, MessageKind::Error, kBadDatabase);
        if (abandon_)
            break;
        changeSettings();
    }
    const bool connected = db_ && db_->connected();
    action(QStringLiteral("DBConnect"))->setEnabled(!connected);
    action(QStringLiteral("DBIndex"))->setEnabled(connected);
    action(QStringLiteral("DBDisconnect"))->setEnabled(connected);
    showConnectedParts(connected);
    model_->reload();
    loadFields();
    basisScrolled();
}

void TMAIN::DBDisconnectExecute()
{
    if (db_) {
        try {
            db_->close();
        } catch (const std::exception &e) {
            showMessage(this, MessageKind::Error, errorText(e));
        }
    }
    action(QStringLiteral("DBDisconnect"))->setEnabled(false);
    action(QStringLiteral("DBIndex"))->setEnabled(false);
    action(QStringLiteral("DBConnect"))->setEnabled(true);
    showConnectedParts(false);
    model_->reload();
    loadFields();
}

void TMAIN::DBIndexExecute()
{
    if (!db_)
        return;
    {
        WaitCursor wait;
        try {
            db_->refresh();
        } catch (const std::exception &e) {
            wait.restore();
            showMessage(this, MessageKind::Error, errorText(e));
        }
    }
    model_->reload();
    loadFields();
    basisScrolled();
}

bool TMAIN::fillSetupDialog()
{
    const QString file = settingsFile();
    const std::optional<ConnectionSettings> s = readSettingsFile(file);
    if (!s) {
        showMessage(this, MessageKind::Information, kNoSettings);
        const InstallDefaults d = installDefaults();
        setup_->Edit2->setText(d.user);
        setup_->Edit3->setText(d.password);
        return false;
    }
    setup_->Edit1->setText(s->path);
    setup_->Edit2->setText(s->user);
    setup_->Edit3->setText(passwordFor(file, s->password));
    setup_->Edit4->setText(s->server);
    if (s->mode == QLatin1String("S")) {
        setup_->DRemote->trigger();
    } else {
        setup_->Edit4->clear();
        setup_->DLocalExecute();
    }
    return true;
}

bool TMAIN::changeSettings()
{
    if (!setup_)
        return false;
    fillSetupDialog();
    const QString folder = QDir::currentPath();
    setup_->SetupResult = QStringLiteral("0");
    if (!abandon_)
        setup_->exec();
    bool written = true;
    if (setup_->SetupResult == QLatin1String("1") && !abandon_) {
        const QString file = QDir(folder).absoluteFilePath(kSettingsName);
        ConnectionSettings s;
        s.mode = setup_->RadioRemote->isChecked() ? QStringLiteral("S") : QStringLiteral("L");
        s.server = setup_->Edit4->text().left(kServerField.capacity);
        s.path = setup_->Edit1->text().left(kPathField.capacity);
        s.user = setup_->Edit2->text().left(kUserField.capacity);
        // The password goes to the keyring, never into the file.
        const QString password = setup_->Edit3->text().left(kPasswordField.capacity);
        try {
            writeSettingsFile(file, s);
        } catch (const std::exception &e) {
            showMessage(this, MessageKind::Error, errorText(e));
            written = false;
        }
        if (written) {
            sessionPasswords_.erase(credentialKey(file));
            const KeyringResult r = storePassword(file, password);
            if (r.status == KeyringStatus::Unavailable) {
                keyringTrouble(r.error);
                // Kept for this run only, so the next connect can use it.
                sessionPasswords_[credentialKey(file)] = password;
            }
        }
    }
    // The file picker may have moved the working folder; reports and the
    // settings file are relative to it.
    QDir::setCurrent(folder);
    return written;
}

void TMAIN::DBChangeExecute()
{
    if (action(QStringLiteral("DBDisconnect"))->isEnabled())
        DBDisconnectExecute();
    if (!changeSettings())
        return;
    DBConnectExecute();
}

void TMAIN::AddStatus()
{
    status_->setText(QStringLiteral("АКТИВНАЯ БАЗА ДАННЫХ КЕСТИ: \"%1\"").arg(db_ ? db_->databaseName() : QString()));
}

void TMAIN::showConnectedParts(bool shown)
{
    for (QMenu *m : connectedMenus_)
        m->menuAction()->setVisible(shown);
    for (QPushButton *b : registerButtons_)
        b->setVisible(shown);
}

void TMAIN::commitAtEnd(bool quiet)
{
    if (!db_ || !db_->connected())
        return;
    try {
        db_->close();   // commits what was posted
    } catch (const std::exception &e) {
        // Ending on a signal nobody is there to close a message box.
        if (quiet)
            std::fprintf(stderr, "kesti: %s\n", e.what());
        else
            showMessage(this, MessageKind::Error, errorText(e));
    }
}

void TMAIN::commitForSession()
{
    if (!db_ || !db_->connected())
        return;
    try {
        db_->commit();
    } catch (const std::exception &e) {
        showMessage(this, MessageKind::Error, errorText(e));
    }
}

// ---- register ---------------------------------------------------------------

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
        DateTimePicker1->setDate(today.addDays(-today.daysInYear()));
        DateTimePicker2->setDate(today);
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
        showMessage(this, MessageKind::Error, errorText(e));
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
        showMessage(this, MessageKind::Error, errorText(e));
        return;
    }
    EditMode();
    loadFields();
    Change_Date();
}

void TMAIN::SaveExecute()
{
    if (!db_ || !db_->BASIS().isOpen())
        return;
    TTable &basis = db_->BASIS();
    // After a picker change alone the record is still only browsed.
    if (!beginEdit() || !flushFields())
        return;
    try {
        basis.setValue("START", DateTimePicker1->date());
        basis.setValue("END", DateTimePicker2->date());
        basis.post();
    } catch (const std::exception &e) {
        showMessage(this, MessageKind::Error, errorText(e));
        return;
    }
    NewMode();
    DBIndexExecute();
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
        showMessage(this, MessageKind::Error, errorText(e));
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
            showMessage(this, MessageKind::Error, errorText(e));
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
        showMessage(this, MessageKind::Error, errorText(e));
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
                showMessage(this, MessageKind::Error, errorText(e));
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
