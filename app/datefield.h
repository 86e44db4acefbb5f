#pragma once
// The register's date fields: a date as typed or a refusal, never another
// date. One Tab leaves the field (the arrow keys move between day, month
// and year); a day the month does not have is kept as typed and refused
// with a message when the field is left or the period saved.
#include <QDateEdit>
#include <QString>

namespace kesti::app {

class DateField : public QDateEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget *parent = nullptr);
    // Empty when the text is the date shown by date(); otherwise why not.
    QString refusal() const;

signals:
    void refused(const QString &message);   // the field was left with a date that does not exist

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    bool event(QEvent *e) override;
    bool focusNextPrevChild(bool next) override;
    void focusOutEvent(QFocusEvent *e) override;
};

} // namespace kesti::app
