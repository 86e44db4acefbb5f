/*
 * Shows the database connection settings, namely server, file, user and password, and lets the
 * user apply or drop them. The buttons and shortcuts both go through the Save and Exit actions,
 * which end in accept or reject and leave "1" or "0" in SetupResult for the caller. Local and
 * remote modes share the same fields; switching only shows or hides the server name and the file
 * picker button. The code here neither opens a connection nor stores the settings, so whoever
 * shows the dialog has to read the fields.
 */
#include "app/setupdialog.h"

#include "app/dialogs.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QListView>
#include <QTreeView>

namespace kesti::app {

namespace {

// Returns the pointer with its own type, so a widget can be created, named and assigned in one
// expression.
template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QAction *makeAction(QWidget *owner, const char *name, const QString &caption, const QKeySequence &key)
{
    auto *a = named(new QAction(caption, owner), name);
    a->setShortcut(key);
    // A shortcut works only once its action belongs to a widget; without this line the keys would
    // do nothing, as the buttons merely trigger the actions.
    owner->addAction(a);
    return a;
}

} // namespace

// The window flags ask for a title bar without a close button, which leaves the Exit action as the
// visible way out. The widgets, actions and layouts are owned by the dialog through Qt's parent
// links.
TFSetup::TFSetup(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FSetup"));
    setWindowTitle(QStringLiteral("Настройка соединения с базой данных КЕСТИ"));
    setModal(true);

    Save = makeAction(this, "Save", QStringLiteral("Применить"), QKeySequence(Qt::CTRL | Qt::Key_S));
    Exit = makeAction(this, "Exit", QStringLiteral("Отменить"), QKeySequence(Qt::Key_Escape));
    DRemote = named(new QAction(this), "DRemote");
    connect(Save, &QAction::triggered, this, [this] {
        // The result is set before accept, since accept ends the modal loop and the caller may
        // read it right after.
        SetupResult = QStringLiteral("1");
        accept();
    });
    // Escape and the cancel button both arrive at the overridden reject, so either way SetupResult
    // becomes "0".
    connect(Exit, &QAction::triggered, this, &TFSetup::reject);
    connect(DRemote, &QAction::triggered, this, &TFSetup::DRemoteExecute);

    auto *modeBox = named(new QGroupBox(QStringLiteral("База данных"), this), "GroupBox1");
    RadioLocal = named(new QRadioButton(QStringLiteral("Локальная"), modeBox), "RadioLocal");
    RadioRemote = named(new QRadioButton(QStringLiteral("Удаленная"), modeBox), "RadioRemote");
    RadioLocal->setChecked(true);
    auto *modeLayout = new QHBoxLayout(modeBox);
    modeLayout->addWidget(RadioLocal);
    modeLayout->addWidget(RadioRemote);
    modeLayout->addStretch();
    // Clicks only: filling the dialog from the settings sets the mode itself.
    connect(RadioLocal, &QRadioButton::clicked, this, &TFSetup::DLocalExecute);
    connect(RadioRemote, &QRadioButton::clicked, DRemote, &QAction::trigger);

    Label4 = named(new QLabel(QStringLiteral("Имя сервера"), this), "Label4");
    Edit4 = named(new QLineEdit(this), "Edit4");
    Label1 = named(new QLabel(QStringLiteral("Файл БД*"), this), "Label1");
    Edit1 = named(new QLineEdit(this), "Edit1");
    Button1 = named(new QPushButton(QStringLiteral(">>>"), this), "Button1");
    Label2 = named(new QLabel(QStringLiteral("Пользователь"), this), "Label2");
    Edit2 = named(new QLineEdit(QStringLiteral("SYSDBA"), this), "Edit2");
    Label3 = named(new QLabel(QStringLiteral("Пароль"), this), "Label3");
    Edit3 = named(new QLineEdit(this), "Edit3");
    Edit3->setEchoMode(QLineEdit::Password);
    Label4->setBuddy(Edit4);
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    Label3->setBuddy(Edit3);
    Button1->setFixedWidth(40);
    connect(Button1, &QPushButton::clicked, this, &TFSetup::Button1Click);

    const QString userHint = QStringLiteral(
        "По умолчанию пользователь \"SYSDBA\", Вы можете изменить имя пользователя, только если "
        "администратируете СУБД InterBase");
    const QString passwordHint = QStringLiteral(
        "Пароль пользователя Вы можете изменить, только если администратируете СУБД InterBase");
    Label2->setToolTip(userHint);
    Edit2->setToolTip(userHint);
    Label3->setToolTip(passwordHint);
    Edit3->setToolTip(passwordHint);

    OpenDB = named(new QFileDialog(this), "OpenDB");
    // Qt's own dialog is required here: a native one has no child widgets, and the column and
    // sidebar adjustments below would find nothing.
    OpenDB->setOption(QFileDialog::DontUseNativeDialog);
    OpenDB->setFileMode(QFileDialog::ExistingFile);
    OpenDB->setAcceptMode(QFileDialog::AcceptOpen);
    // The program's own databases are .fdb; files of InterBase days stay offered.
    OpenDB->setNameFilters({QStringLiteral("Файл СУБД Firebird (*.fdb)"),
                            QStringLiteral("Файл СУБД InterBase (*.gdb)")});
    OpenDB->selectNameFilter(OpenDB->nameFilters().constFirst());
    // A name typed without an extension gets this one: "base" is looked up as "base.fdb".
    OpenDB->setDefaultSuffix(QStringLiteral("fdb"));
    OpenDB->setDirectory(QDir::rootPath());
    // Room for the whole texts of the picker's columns and places.
    if (auto *files = OpenDB->findChild<QTreeView *>(QStringLiteral("treeView"))) {
        QHeaderView *header = files->header();
        // The last column would otherwise take up the spare width; that goes to column 0, the file
        // name, while the others fit their contents.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < header->count(); ++c)
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    // The width is the widest entry plus the frame on both sides and 4 pixels to spare: an entry
    // of 150 with a frame of 1 gives 156.
    if (auto *places = OpenDB->findChild<QListView *>(QStringLiteral("sidebar")))
        places->setMinimumWidth(places->sizeHintForColumn(0) + 2 * places->frameWidth() + 4);

    auto *fields = new QGridLayout;
    fields->addWidget(Label4, 0, 0);
    // The server, user and password fields span two columns, so they end level with the file
    // picker button, which takes the third column in the file row.
    fields->addWidget(Edit4, 0, 1, 1, 2);
    fields->addWidget(Label1, 1, 0);
    fields->addWidget(Edit1, 1, 1);
    fields->addWidget(Button1, 1, 2);
    fields->addWidget(Label2, 2, 0);
    fields->addWidget(Edit2, 2, 1, 1, 2);
    fields->addWidget(Label3, 3, 0);
    fields->addWidget(Edit3, 3, 1, 1, 2);
    fields->setColumnStretch(1, 1);

    auto *applyButton = named(new QPushButton(Save->text(), this), "ButtonSave");
    auto *cancelButton = named(new QPushButton(Exit->text(), this), "ButtonExit");
    // In a dialog push buttons are auto-default, and Enter in a text field could press one; these
    // two are taken out of that choice.
    applyButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    connect(applyButton, &QPushButton::clicked, Save, &QAction::trigger);
    connect(cancelButton, &QPushButton::clicked, Exit, &QAction::trigger);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(applyButton);
    buttons->addWidget(cancelButton);

    auto *note1 = named(new QLabel(QStringLiteral(
        "*Примечание: Если Вы используете удаленную БД, то необходимо указывать точное"), this), "Label5");
    auto *note2 = named(new QLabel(QStringLiteral(
        "расположение файла на сервере, а не в локальной сети или на сетевом диске."), this), "Label6");

    auto *root = new QVBoxLayout(this);
    root->addWidget(modeBox);
    root->addLayout(fields);
    root->addLayout(buttons);
    root->addWidget(note1);
    root->addWidget(note2);
    // The window keeps to the size its layout asks for, so it shrinks or grows when a mode switch
    // hides or shows the server row, and the user cannot resize it.
    root->setSizeConstraint(QLayout::SetFixedSize);

    // Runs last because it touches widgets created above, and brings their visibility into line
    // with the local mode checked at the start.
    DLocalExecute();
}

// Checks the radio button itself, so that triggering the action from code gives the same state as
// a click. setChecked emits no clicked signal, so this does not call itself again. The picker
// button goes because it browses this machine's files, not the server's.
void TFSetup::DRemoteExecute()
{
    RadioRemote->setChecked(true);
    Label4->setVisible(true);
    Edit4->setVisible(true);
    Button1->setVisible(false);
}

void TFSetup::DLocalExecute()
{
    RadioLocal->setChecked(true);
    // Hiding the server name does not clear it: the text stays in Edit4 and is there again on
    // return to remote mode.
    Label4->setVisible(false);
    Edit4->setVisible(false);
    Button1->setVisible(true);
}

// The dialog is centred at each show, not just once when it is built.
void TFSetup::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    centreOnScreen(this);
}

void TFSetup::reject()
{
    // Set before the base class closes the dialog, so that "1" left from an earlier showing cannot
    // be read as the answer to this one.
    SetupResult = QStringLiteral("0");
    QDialog::reject();
}

void TFSetup::Button1Click()
{
    // Cancelling the picker leaves the path already in Edit1 as it was.
    if (OpenDB->exec() != QDialog::Accepted)
        return;
    const QStringList chosen = OpenDB->selectedFiles();
    // The path is stored in absolute form, so it does not depend on the program's working
    // directory.
    if (!chosen.isEmpty())
        Edit1->setText(QDir::toNativeSeparators(QFileInfo(chosen.first()).absoluteFilePath()));
}

} // namespace kesti::app
