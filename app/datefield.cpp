#include "app/datefield.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

namespace kesti::app {

namespace {

// Day, month and year all typed: "31.02.2005".
bool complete(const QString &text)
{
    static const QRegularExpression whole(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4}$"));
    return whole.match(text).hasMatch();
}

} // namespace

DateField::DateField(QWidget *parent) : QDateEdit(parent) { setDisplayFormat(QStringLiteral("dd.MM.yyyy")); }

QString DateField::refusal() const
{
    const QString text = lineEdit()->text();
    if (!complete(text) || QDate::fromString(text, displayFormat()).isValid())
        return {};
    return QStringLiteral("Даты %1 нет в календаре: введите существующую дату").arg(text);
}

QValidator::State DateField::validate(QString &input, int &pos) const
{
    // The toolkit would put the last day of the month in place of a day
    // the month does not have; the text stays as typed instead.
    if (complete(input) && !QDate::fromString(input, displayFormat()).isValid())
        return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

bool DateField::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
        if (tab && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // One Tab leaves the field; a date that does not exist keeps it
            // there, as typed, and says why.
            const QString why = refusal();
            if (why.isEmpty())
                QWidget::focusNextPrevChild(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
            else
                emit refused(why);
            return true;
        }
    }
    return QDateEdit::event(e);
}

bool DateField::focusNextPrevChild(bool next)
{
    // Tab leaves the field rather than walking its sections.
    return QWidget::focusNextPrevChild(next);
}

void DateField::focusOutEvent(QFocusEvent *e)
{
    if (refusal().isEmpty()) {
        QDateEdit::focusOutEvent(e);
        return;
    }
    // Leaving would put the previous date back: the text stays, and so
    // does the focus, until the user mends it. A message taking the focus
    // changes nothing.
    QWidget::focusOutEvent(e);
    if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason)
        return;
    const QString message = refusal();
    QTimer::singleShot(0, this, [this, message] {
        setFocus(Qt::OtherFocusReason);
        emit refused(message);
    });
}

} // namespace kesti::app
