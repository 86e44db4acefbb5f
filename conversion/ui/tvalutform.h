#pragma once
// TValutForm: the dialog that asks for the new currency unit and the
// exchange rates of a conversion. Created once; between two conversions it
// only hides, so the user's texts and choices stay.
#include "conversion/valut.h"

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kesti {

class TDB;

class TValutForm : public QDialog {
    Q_OBJECT
public:
    explicit TValutForm(QWidget *parent = nullptr);

    // DBText1 and DBText2 show START and END of db's current period.
    void setDatabase(TDB *db) { db_ = db; }
    // How a refusal of the rates is shown (a plain message box by default).
    void setMessenger(std::function<void(QWidget *, const QString &)> show) { show_ = std::move(show); }

    // "1" after Применить, "0" after any other way of closing; empty
    // before the first.
    QString ValutResult;

    RateTexts rateTexts() const;
    // The request the user applied: the unit box's text and the rates read
    // anew from the boxes. Throws Error when they do not pass the check.
    ValutRequest request() const;

    void CheckBox1Click();
    void Button1Click();
    void Button2Click();
    // Esc and every other close count as Отменить.
    void reject() override;

    QLabel *Label1;
    QComboBox *ComboBox1;
    QCheckBox *CheckBox1;
    QFrame *Bevel1;
    QLabel *Label4;
    QLabel *Label2;
    QLabel *DBText1;
    QLineEdit *E_Start;
    QLabel *Label3;
    QLabel *DBText2;
    QLineEdit *E_End;
    QFrame *Bevel2;
    QLabel *Label5;
    QLabel *Label6;
    QLineEdit *Edit1;
    QLabel *Label7;
    QLineEdit *Edit2;
    QLabel *Label8;
    QLineEdit *Edit3;
    QPushButton *Button1;
    QPushButton *Button2;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showDates();
    TDB *db_ = nullptr;
    std::function<void(QWidget *, const QString &)> show_;
};

} // namespace kesti
