#pragma once
// TFSetup: where the database lies and who connects to it.
#include <QDialog>
#include <QString>

class QAction;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kesti::app {

class TFSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFSetup(QWidget *parent = nullptr);

    // "1" when the dialog was applied, "0" when it was cancelled.
    QString SetupResult = QStringLiteral("0");

    QRadioButton *RadioLocal;
    QRadioButton *RadioRemote;
    QLabel *Label4;
    QLineEdit *Edit4;       // server
    QLabel *Label1;
    QLineEdit *Edit1;       // database file
    QPushButton *Button1;   // ">>>"
    QLabel *Label2;
    QLineEdit *Edit2;       // user
    QLabel *Label3;
    QLineEdit *Edit3;       // password
    QAction *Save;
    QAction *Exit;
    QAction *DRemote;
    QFileDialog *OpenDB;

    void DRemoteExecute();  // remote mode: server shown, browse hidden
    void DLocalExecute();   // local mode: server hidden, browse shown

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Button1Click();
};

} // namespace kesti::app
