// The window of the table across firms, opened from the menu of the real
// program: its rows, sorting, finding by name or INN, a double click that
// makes the period current, and a file saved from it.
#include "support.h"

#include "app/summarywindow.h"
#include "data/fb.h"
#include "summary/files.h"

#include <QAction>
#include <QComboBox>
#include <QProgressBar>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>

using namespace kesti;
using namespace kesti::app;

namespace {

class SummaryWindow : public kesti::test::ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::SetUp());
        const auto add = [](TDB &db, const char *firm, const char *inn, int year, double revenue) {
            const int masId = test::appendPeriod(db, {{"FIRM_NAME", QString::fromUtf8(firm)},
                                                      {"START", QDate(year, 1, 1)}, {"END", QDate(year, 12, 31)},
                                                      {"ED_IZM", QStringLiteral("тыс. руб.")}, {"R_K", 2}, {"R_P", 2}});
            test::enter(db, "FORMA2", {{"S011", revenue}});
            return masId;
        };
        TDB &db = *p_->DB;
        add(db, "АО Заря", "", 2003, 100);
        zarya_ = add(db, "АО Заря", "", 2004, 300);
        north_ = add(db, "ООО Север", "", 2004, 200);
        db.refresh();
        // The INN of «Север», as an import keeps it.
        fb::Transaction tra;
        tra.start(*db.attachment(), fb::TransactionKind::Snapshot);
        fb::Statement s;
        s.prepare(*db.attachment(), tra, "insert into BASIS_FIRM (MAS_ID, INN) values (?, '7701234567')");
        s.in().setInt(0, north_);
        s.execute(tra);
        tra.commit();
        db.BASIS().first();
    }
    TSummaryWindow *open()
    {
        main_->action(QStringLiteral("SummaryTable"))->trigger();
        auto *w = main_->findChild<TSummaryWindow *>();
        if (w)
            settle(w);
        return w;
    }
    // Until the computation's table (or failure) is shown.
    static void settle(TSummaryWindow *w)
    {
        EXPECT_TRUE(QTest::qWaitFor([w] { return w->ProgressBar->isHidden(); }, 30000));
    }
    int zarya_ = 0, north_ = 0;
};

QStringList column(QTableView *grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->model()->index(r, c).data().toString();
    return out;
}

} // namespace

TEST_F(SummaryWindow, ShowsOneRowPerFirmSortsFindsAndMakesAPeriodCurrent)
{
    EXPECT_EQ(main_->action(QStringLiteral("SummaryTable"))->text(), QStringLiteral("Сводная таблица организаций"));
    TSummaryWindow *w = open();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(column(w->SummaryGrid, 1), (QStringList{"АО Заря", "ООО Север"}));
    // Revenue and its change against 2003, in the regional format.
    EXPECT_EQ(column(w->SummaryGrid, 6), (QStringList{"300", "200"}));
    EXPECT_EQ(column(w->SummaryGrid, 15), (QStringList{"200", "-"}));
    EXPECT_EQ(column(w->SummaryGrid, 16), (QStringList{"200,00", "-"}));

    // Sorted by revenue, descending and ascending, by number not by text.
    w->SummaryGrid->sortByColumn(6, Qt::AscendingOrder);
    EXPECT_EQ(column(w->SummaryGrid, 1), (QStringList{"ООО Север", "АО Заря"}));
    w->SummaryGrid->sortByColumn(6, Qt::DescendingOrder);
    EXPECT_EQ(column(w->SummaryGrid, 1), (QStringList{"АО Заря", "ООО Север"}));

    // Found by INN, then by name with other case and blanks.
    w->FindEdit->setText(QStringLiteral("7701 234"));
    EXPECT_EQ(column(w->SummaryGrid, 1), (QStringList{"ООО Север"}));
    w->FindEdit->setText(QStringLiteral("ао  ЗАР"));
    EXPECT_EQ(column(w->SummaryGrid, 1), (QStringList{"АО Заря"}));

    // A double click makes its period current in the register.
    w->FindEdit->clear();
    const int row = column(w->SummaryGrid, 1).indexOf(QStringLiteral("ООО Север"));
    ASSERT_GE(row, 0);
    ASSERT_NE(p_->DB->BASIS().asInt("MAS_ID"), north_);
    const QModelIndex index = w->SummaryGrid->model()->index(row, 1);
    w->SummaryGrid->scrollTo(index);
    const QPoint at = w->SummaryGrid->visualRect(index).center();
    QTest::mouseClick(w->SummaryGrid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(w->SummaryGrid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(p_->DB->BASIS().asInt("MAS_ID"), north_);

    // Saved as the command line writes it.
    ASSERT_TRUE(w->saveAs(QStringLiteral("json"), path("t.json")));
    QFile f(path("t.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), summary::jsonText(w->table()));
    EXPECT_EQ(w->table().rows.size(), 2u);

    // Another unit recomputes: the amounts in millions.
    w->UnitBox->setCurrentIndex(w->UnitBox->findData(QStringLiteral("млн. руб.")));
    settle(w);
    w->SummaryGrid->sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(column(w->SummaryGrid, 6), (QStringList{"0,300", "0,200"}));
}
