/*
 * Turns chosen files into import plans, shows them in one preview and writes the accepted ones to
 * the database. Each file, or each XML inside an archive, becomes an ImportItem that ends reading
 * with either a plan or the text of its refusal, so one unreadable file does not stop the rest.
 * importPlans then writes the plans in order and marks success by a non-zero masId. The action's
 * handler is installed only after the mapping tables have loaded, and all runs from one main
 * window share its preview dialog.
 */
#include "app/importaction.h"

#include "app/mainwindow.h"
#include "app/messages.h"
#include "app/program.h"
#include "data/codec.h"
#include "data/connectioncontroller.h"
#include "data/tdb.h"
#include "import/archive.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kesti::app {

namespace {

const QString kTitle = QStringLiteral("Импорт отчетности (формат ФНС)");


// Looks a value up in the plan's period by BASIS column name; the plan itself holds column
// indexes. A date comes out as 31.12.2023, other values as their plain text, and a column the plan
// does not hold as an empty string.
QString periodField(const import::ImportPlan &plan, std::string_view column)
{
    const Table &basis = table("BASIS");
    for (const auto &[col, v] : plan.data.period)
        if (basis.columns[size_t(col)].name == column)
            return v.typeId() == QMetaType::QDate ? v.toDate().toString(QStringLiteral("dd.MM.yyyy")) : v.toString();
    return {};
}

// What the preview and the summary call an item: one line a file.
QString shownName(const ImportItem &c) { return listed(c.label.isEmpty() ? QFileInfo(c.name).fileName() : c.label); }

// The year of a record that holds none, asked for; 0 when not given.
int askYear(TMAIN &main, const QString &file, const QString &why)
{
    QInputDialog dialog(&main);
    dialog.setObjectName(QStringLiteral("GirboYearDialog"));
    dialog.setWindowTitle(kTitle);
    dialog.setInputMode(QInputDialog::IntInput);
    // The range keeps 0 out of the accepted answers, so 0 can stand for a cancelled dialog. The
    // year offered is last year: 2024 when asked during 2025.
    dialog.setIntRange(2011, 2100);
    dialog.setIntValue(QDate::currentDate().year() - 1);
    dialog.setLabelText(QStringLiteral("%1\nОтчетный год записи «%2»:").arg(why, listed(QFileInfo(file).fileName())));
    dialog.setOkButtonText(QStringLiteral("Продолжить"));
    dialog.setCancelButtonText(QStringLiteral("Отмена"));
    return dialog.exec() == QDialog::Accepted ? dialog.intValue() : 0;
}

// Plans the file without a year first. When the refusal is the missing-year rule, the user is
// asked and the file is planned again with the answer; as given.year is then set, a second refusal
// of the same kind is returned instead of asked about again. Other failures end the loop at once
// with their text.
ImportItem girboItem(TMAIN &main, const QString &file)
{
    ImportItem c{file, std::nullopt, {}, 0, {}};
    import::GirboGiven given;
    for (;;) {
        try {
            c.plan = import::planGirboFile(file, given);
        } catch (const import::Refusal &r) {
            c.refusal = QString::fromUtf8(r.what());
            if (r.rule() == import::kGirboYearRule && !given.year) {
                // The caller has set a wait cursor. It is lifted while the dialog is open and set
                // again afterwards, so the caller's single restore still matches.
                QApplication::restoreOverrideCursor();
                given.year = askYear(main, file, c.refusal);
                QApplication::setOverrideCursor(Qt::WaitCursor);
                if (given.year) {
                    // A successful second pass sets only the plan, so the first pass's refusal has
                    // to be cleared here.
                    c.refusal.clear();
                    continue;
                }
            }
        } catch (const std::exception &e) {
            c.refusal = QString::fromUtf8(e.what());
        }
        return c;
    }
}

// Every *.xml of an archive an item of its own, "archive.zip/inner.xml".
void archiveItems(const QString &file, std::vector<ImportItem> &chosen)
{
    const QString label = QFileInfo(file).fileName();
    // Two levels of failure: the inner try refuses a single entry and goes on to the next, the
    // outer one adds an item for the archive itself when it cannot be opened or listed.
    try {
        const import::ZipArchive zip(file, QStringLiteral(".xml"));
        bool any = false;
        for (const import::ArchiveEntry &e : zip.entries()) {
            // Skipped entries are left out without an item and do not count as found, so an
            // archive holding nothing else gets the "no *.xml" refusal.
            if (!e.skipped.isEmpty())
                continue;
            any = true;
            ImportItem c{zip.shown(e), std::nullopt, {}, 0, label + QLatin1Char('/') + e.name};
            try {
                c.plan = import::planEfiling(zip.read(e), zip.shown(e));
            } catch (const std::exception &x) {
                c.refusal = QString::fromUtf8(x.what());
            }
            chosen.push_back(std::move(c));
        }
        if (!any)
            chosen.push_back({file, std::nullopt, QStringLiteral("В архиве «%1» нет файлов *.xml.").arg(listed(label)), 0, {}});
    } catch (const std::exception &x) {
        chosen.push_back({file, std::nullopt, QString::fromUtf8(x.what()), 0, {}});
    }
}

} // namespace

// Both buttons only end the dialog with accepted or rejected; the writing is left to the caller of
// exec(). Import is the default button, so Enter accepts when it is enabled.
TImportPreview::TImportPreview(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ImportPreview"));
    setWindowTitle(kTitle);
    setModal(true);
    resize(820, 560);
    Report = new QPlainTextEdit(this);
    Report->setObjectName(QStringLiteral("Report"));
    Report->setReadOnly(true);
    Report->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    ImportButton = new QPushButton(QStringLiteral("Импортировать"), this);
    ImportButton->setObjectName(QStringLiteral("ImportButton"));
    ImportButton->setDefault(true);
    CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    connect(ImportButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ImportButton);
    buttons->addWidget(CancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Report);
    layout->addLayout(buttons);
}

// Call before each exec(), since the dialog is reused and would show the previous report. With
// nothing to import the report can still be read, but only Cancel works.
void TImportPreview::setReport(const QString &text, bool anythingToImport)
{
    Report->setPlainText(text);
    ImportButton->setEnabled(anythingToImport);
}

// Reads every file before anything is shown or written. The archive test comes first, so a file it
// accepts is unpacked whatever its name; then .json in any letter case, then everything else
// through planFile. Two XML files and an archive of three usable entries give five items.
void importFiles(TMAIN &main, TImportPreview &preview, const QStringList &files)
{
    std::vector<ImportItem> chosen;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const QString &f : files) {
        if (import::isZipArchive(f)) {
            archiveItems(f, chosen);
            continue;
        }
        if (f.endsWith(QLatin1String(".json"), Qt::CaseInsensitive)) {
            chosen.push_back(girboItem(main, f));
            continue;
        }
        ImportItem c{f, std::nullopt, {}, 0, {}};
        try {
            c.plan = import::planFile(f);
        } catch (const std::exception &e) {
            c.refusal = QString::fromUtf8(e.what());
        }
        chosen.push_back(std::move(c));
    }
    // Restored before importPlans, which opens dialogs and needs the normal cursor.
    QApplication::restoreOverrideCursor();
    importPlans(main, preview, std::move(chosen));
}

// Takes the items by value because it records each outcome in them: masId after a write, refusal
// otherwise. Nothing is written until the preview is accepted.
void importPlans(TMAIN &main, TImportPreview &preview, std::vector<ImportItem> chosen)
{
    TDB *db = main.database();
    if (!db || !db->connected()) {
        showMessage(&main, MessageKind::Error, QStringLiteral("Нет соединения с базой данных"));
        return;
    }
    // A single refused item goes straight to an error message; a preview with nothing to import
    // would add nothing.
    if (chosen.size() == 1 && !chosen[0].plan) {
        showMessage(&main, MessageKind::Error, chosen[0].refusal);
        return;
    }

    QString report;
    int importable = 0;
    for (const ImportItem &c : chosen) {
        // Headings only when there are several items. With one plan and one refusal the report has
        // two headed parts, importable is 1 and the Import button is enabled.
        if (chosen.size() > 1)
            report += QStringLiteral("=== %1\n").arg(shownName(c));
        if (c.plan) {
            report += import::planPreview(*c.plan);
            ++importable;
        } else {
            report += QStringLiteral("Отказ: %1\n").arg(c.refusal);
        }
        report += QLatin1Char('\n');
    }
    preview.setReport(report, importable > 0);
    if (preview.exec() != QDialog::Accepted)
        return;

    // The key of the period written last, 0 while none has been; the grid is moved to it at the
    // end.
    int last = 0;
    for (ImportItem &c : chosen) {
        if (!c.plan)
            continue;
        try {
            // Asked for each plan right before its own write, after the earlier items of this run
            // have been handled. Anything but Yes, closing the box included, leaves the item out
            // and goes on with the next.
            if (import::periodExists(*db->attachment(), *c.plan)
                && showMessage(&main, MessageKind::Question,
                               QStringLiteral("Период %1 – %2 для «%3» уже есть. Создать еще один?")
                                   .arg(periodField(*c.plan, "START"), periodField(*c.plan, "END"),
                                        periodField(*c.plan, "FIRM_NAME")),
                               QMessageBox::Yes | QMessageBox::No)
                       != QMessageBox::Yes) {
                // The opening words matter: the single-item case below recognises them and stays
                // silent, as the user has just declined. Change both texts together.
                c.refusal = QStringLiteral("не импортирован: такой период уже есть");
                continue;
            }
            // Set only when writePlan returns; if it throws, masId stays 0 and last keeps the
            // previous success.
            c.masId = last = import::writePlan(*db->attachment(), *c.plan);
        } catch (const std::exception &e) {
            // The connection is tested after noteFailure has been given the error. If it is lost
            // the loop stops, and the items not reached keep an empty refusal and masId 0, which
            // the summary shows as "не импортирован".
            c.refusal = main.connection() ? main.connection()->noteFailure(e) : QString::fromUtf8(e.what());
            if (!db->connected())
                break;
        }
    }
    if (last && db->connected()) {
        try {
            // The refresh comes before locate, so that the row just written can be found in BASIS.
            main.NewMode();
            db->refresh();
            db->BASIS().locate(last);
        } catch (const std::exception &e) {
            showMessage(&main, MessageKind::Error,
                        main.connection() ? main.connection()->noteFailure(e) : QString::fromUtf8(e.what()));
            return;
        }
    }
    if (chosen.size() == 1) {
        // A single item reports only a real failure. A success shows itself by the grid standing
        // on the new period.
        if (!chosen[0].masId && !chosen[0].refusal.isEmpty() && !chosen[0].refusal.startsWith(QStringLiteral("не импортирован")))
            showMessage(&main, MessageKind::Error, chosen[0].refusal);
        return;
    }
    int done = 0;
    QString summary;
    for (const ImportItem &c : chosen) {
        const QString name = shownName(c);
        if (c.masId) {
            ++done;
            summary += QStringLiteral("%1: период %2\n").arg(name).arg(c.masId);
        } else {
            summary += QStringLiteral("%1: %2\n").arg(name, c.refusal.isEmpty() ? QStringLiteral("не импортирован")
                                                                                  : c.refusal);
        }
    }
    // Information only when every item was written: one of three gives "1 из 3" as a warning. The
    // summary is put in last, so a percent sign in a file name is not taken for a placeholder.
    showMessage(&main, done == int(chosen.size()) ? MessageKind::Information : MessageKind::Warning,
                QStringLiteral("Импортировано файлов: %1 из %2.\n\n%3").arg(done).arg(chosen.size()).arg(summary.trimmed()));
}

void ImportEfilingExecute(TMAIN &main, TImportPreview &preview)
{
    // The working folder, where the settings file is: not wherever another
    // dialog was last left.
    QFileDialog dialog(&main, kTitle, QFileInfo(main.settingsFile()).absolutePath());
    dialog.setObjectName(QStringLiteral("ImportFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The filter only narrows what is listed; importFiles decides for itself how each file is
    // read.
    dialog.setNameFilter(QStringLiteral("Бухгалтерская отчетность: файлы ФНС, архивы ZIP, записи ГИР БО "
                                        "(*.xml *.XML *.zip *.ZIP *.json *.JSON)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    importFiles(main, preview, dialog.selectedFiles());
}

// Gives an action its work, or reports why it is unavailable and leaves it without a handler.
// check is an optional further test that fails by throwing; run does the work and receives the
// shared preview.
void installImportHandler(Program &program, const QString &action, const QString &unavailable,
                          const std::function<void()> &check, std::function<void(TMAIN &, TImportPreview &)> run)
{
    TMAIN *main = program.MAIN.get();
    // Called for their failures only, the results being dropped: a mapping that cannot be loaded
    // is reported at installation, not in the middle of an import.
    try {
        import::efilingMaps();
        import::oldMapping();
        if (check)
            check();
    } catch (const std::exception &e) {
        showMessage(main, MessageKind::Error, QStringLiteral("%1: %2").arg(unavailable, QString::fromUtf8(e.what())));
        return;
    }
    // Found by object name, so a second action installed on the same window reuses the dialog made
    // for the first. The window owns it, which keeps the pointer in the handler valid while the
    // window lives.
    auto *preview = main->findChild<TImportPreview *>(QStringLiteral("ImportPreview"));
    if (!preview)
        preview = new TImportPreview(main);
    main->setHandler(action, [main, preview, run = std::move(run)] { run(*main, *preview); });
    // Enabled exactly while connected, as the refresh is.
    QAction *a = main->action(action);
    QAction *refresh = main->action(QStringLiteral("DBIndex"));
    // The present state is copied once because changed() reports only later changes. With the
    // action as context, the connection ends when either action is destroyed.
    a->setEnabled(refresh->isEnabled());
    QObject::connect(refresh, &QAction::changed, a, [a, refresh] { a->setEnabled(refresh->isEnabled()); });
}

// Passes no further check: the mappings tested by installImportHandler are enough for this action.
void installImportAction(Program &program)
{
    installImportHandler(program, QStringLiteral("ImportEfiling"), QStringLiteral("Импорт отчетности недоступен"), {},
                         [](TMAIN &main, TImportPreview &preview) { ImportEfilingExecute(main, preview); });
}

} // namespace kesti::app
