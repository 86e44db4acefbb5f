/*
 * Builds the dialog for the new currency unit and the rates, and lets Применить close it once the
 * rates pass checkRates. The button handlers store the outcome in ValutResult and then hide the
 * window. The caller takes the values from request() afterwards, which reads the widgets again, so
 * they must not change in between. The dates beside the two main rates come from the database on
 * each show.
 */
#include "conversion/ui/tvalutform.h"

#include "data/catalogue.h"
#include "data/error.h"
#include "data/tdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace kesti {

namespace {

// Returns the same pointer with its concrete type, so a widget can be created, named and assigned
// in one expression.
template <class W> W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel *boldLabel(const QString &text, QWidget *parent, const char *name)
{
    auto *l = named(new QLabel(text, parent), name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLineEdit *rateEdit(QWidget *parent, const char *name)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setFixedWidth(90);
    return e;
}

QFrame *bevel(QWidget *parent, const char *name)
{
    auto *f = named(new QFrame(parent), name);
    f->setFrameShape(QFrame::StyledPanel);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

} // namespace

// CustomizeWindowHint with just the title hint leaves out the system menu and close button. Every
// widget is created before the final size is computed, because that size depends on the finished
// layouts.
TValutForm::TValutForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("ValutForm"));
    setWindowTitle(QStringLiteral("Валютизация"));
    setModal(true);

    Label1 = named(new QLabel(QStringLiteral("Новая валюта баланса:"), this), "Label1");
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    for (std::string_view unit : currencyUnits())
        ComboBox1->addItem(QString::fromUtf8(unit.data(), qsizetype(unit.size())));
    // The line edit exists only once the box is editable, so this must follow setEditable(true).
    // The limit is the length of the ED_IZM column that will hold the unit.
    ComboBox1->lineEdit()->setMaxLength(table("BASIS").column("ED_IZM").length);
    // Adding items to an empty box selects the first one; this clears it, so no currency is
    // preset.
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setEditText(QString());
    // Click focus keeps the box out of the Tab chain, which then runs through the rate boxes
    // alone.
    ComboBox1->setFocusPolicy(Qt::ClickFocus);
    Label1->setBuddy(ComboBox1);
    CheckBox1 = named(new QCheckBox(QStringLiteral("Проводить внутригодовую валютизацию"), this), "CheckBox1");
    CheckBox1->setFocusPolicy(Qt::ClickFocus);

    Bevel1 = bevel(this, "Bevel1");
    Label4 = named(new QLabel(QStringLiteral(" Основной отчетный период "), Bevel1), "Label4");
    Label2 = named(new QLabel(QStringLiteral("Курс валюты на"), Bevel1), "Label2");
    DBText1 = boldLabel(QString(), Bevel1, "DBText1");
    E_Start = rateEdit(Bevel1, "E_Start");
    Label3 = named(new QLabel(QStringLiteral("Курс валюты на"), Bevel1), "Label3");
    DBText2 = boldLabel(QString(), Bevel1, "DBText2");
    E_End = rateEdit(Bevel1, "E_End");
    // The date labels are still empty here. Without room reserved for ten characters, the size
    // fixed at the end of the constructor could be too narrow for them.
    for (QLabel *d : {DBText1, DBText2})
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000")) + 4);
    auto *main = new QGridLayout(Bevel1);
    main->setContentsMargins(8, 4, 8, 8);
    main->addWidget(Label4, 0, 0, 1, 3);
    main->addWidget(Label2, 1, 0);
    main->addWidget(DBText1, 1, 1);
    main->addWidget(E_Start, 1, 2);
    main->addWidget(Label3, 2, 0);
    main->addWidget(DBText2, 2, 1);
    main->addWidget(E_End, 2, 2);

    Bevel2 = bevel(this, "Bevel2");
    Label5 = named(new QLabel(QStringLiteral(" Внутригодовые показатели "), Bevel2), "Label5");
    Label6 = boldLabel(QStringLiteral("На 01.04"), Bevel2, "Label6");
    Label7 = boldLabel(QStringLiteral("На 01.07"), Bevel2, "Label7");
    Label8 = boldLabel(QStringLiteral("На 01.10"), Bevel2, "Label8");
    Edit1 = rateEdit(Bevel2, "Edit1");
    Edit2 = rateEdit(Bevel2, "Edit2");
    Edit3 = rateEdit(Bevel2, "Edit3");
    auto *intra = new QGridLayout(Bevel2);
    intra->setContentsMargins(8, 4, 8, 8);
    intra->addWidget(Label5, 0, 0, 1, 3);
    int col = 0;
    for (auto [label, edit] : {std::pair{Label6, Edit1}, std::pair{Label7, Edit2}, std::pair{Label8, Edit3}}) {
        label->setBuddy(edit);
        intra->addWidget(label, 1, col);
        intra->addWidget(edit, 2, col);
        ++col;
    }
    Label2->setBuddy(E_Start);
    Label3->setBuddy(E_End);

    Button1 = named(new QPushButton(QStringLiteral("Применить"), this), "Button1");
    Button2 = named(new QPushButton(QStringLiteral("Отменить"), this), "Button2");
    for (QPushButton *b : {Button1, Button2}) {
        b->setFocusPolicy(Qt::ClickFocus);
        // An auto-default button takes over Enter when it has focus; switched off, Button1 stays
        // the default.
        b->setAutoDefault(false);
    }
    Button1->setDefault(true);   // Enter in a rate box applies

    auto *top = new QHBoxLayout;
    top->addWidget(Label1);
    top->addWidget(ComboBox1, 1);
    top->addSpacing(12);
    top->addWidget(CheckBox1);
    auto *groups = new QHBoxLayout;
    groups->addWidget(Bevel1);
    groups->addWidget(Bevel2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *all = new QVBoxLayout(this);
    all->setContentsMargins(8, 8, 8, 8);
    all->addLayout(top);
    all->addLayout(groups);
    all->addStretch(1);
    all->addLayout(buttons);

    setTabOrder(E_Start, E_End);
    setTabOrder(E_End, Edit1);
    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit3);

    connect(CheckBox1, &QCheckBox::toggled, this, &TValutForm::CheckBox1Click);
    connect(Button1, &QPushButton::clicked, this, &TValutForm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TValutForm::Button2Click);
    // toggled is emitted on a change only, so the initial unticked state has to be applied by
    // hand.
    CheckBox1Click();

    // 572 × 181, more where the desktop's font needs room.
    const QSize need = minimumSizeHint();
    // Each dimension takes the larger value: a hint of 600 × 170 gives 600 × 181.
    setFixedSize(std::max(572, need.width()), std::max(181, need.height()));
}

void TValutForm::CheckBox1Click()
{
    // Disabled boxes keep their texts, which count again once the box is ticked.
    const bool on = CheckBox1->isChecked();
    for (QWidget *w : std::initializer_list<QWidget *>{Edit1, Edit2, Edit3, Label5, Label6, Label7, Label8})
        w->setEnabled(on);
}

RateTexts TValutForm::rateTexts() const
{
    // Filled by position, so the order must match the fields of RateTexts.
    return {E_Start->text(), E_End->text(), Edit1->text(), Edit2->text(), Edit3->text()};
}

ValutRequest TValutForm::request() const
{
    ValutRequest r;
    r.unit = ComboBox1->currentText();
    r.intraYear = CheckBox1->isChecked();
    const RateProblem p = checkRates(rateTexts(), r.intraYear, r.rates);
    if (p != RateProblem::None)
        throw Error(rateProblemText(p).toStdString());
    return r;
}

void TValutForm::Button1Click()
{
    // These rates serve the check alone and are dropped.
    ValutRates rates;
    const RateProblem p = checkRates(rateTexts(), CheckBox1->isChecked(), rates);
    if (p != RateProblem::None) {
        if (show_)
            show_(this, rateProblemText(p));
        else
            QMessageBox::information(this, windowTitle(), rateProblemText(p));
        // The dialog stays open with its texts, and ValutResult is untouched.
        return;
    }
    // Set before done(), so that code run by the closing already sees the new result.
    ValutResult = QStringLiteral("1");
    done(QDialog::Accepted);
}

void TValutForm::Button2Click()
{
    ValutResult = QStringLiteral("0");
    // done() does not call reject(), so the override below can come here without recursion.
    done(QDialog::Rejected);
}

void TValutForm::reject() { Button2Click(); }

void TValutForm::showDates()
{
    // The order matters: the pointer is tested first, and emptiness is asked of an open table
    // only. Otherwise both labels are blank.
    const bool has = db_ && db_->BASIS().isOpen() && !db_->BASIS().isEmpty();
    DBText1->setText(has ? db_->BASIS().asText("START") : QString());
    DBText2->setText(has ? db_->BASIS().asText("END") : QString());
}

void TValutForm::showEvent(QShowEvent *event)
{
    showDates();
    // Centres on the area free of taskbars. With 1920 × 1040 at the origin and a 572 × 181 dialog,
    // (959, 519) minus (285, 90) gives (674, 429).
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    E_Start->setFocus(Qt::OtherFocusReason);
}

} // namespace kesti
