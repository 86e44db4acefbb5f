/*
 * Makes a click in a date picker select the section under it, through an event filter on the
 * picker's inner line edit, and links widgets into one tab order.
 */
#include "app/keyboard.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace kesti::app {

namespace {

class SectionOnClick : public QObject {
public:
    SectionOnClick(QDateTimeEdit *picker, QLineEdit *text) : QObject(picker), picker_(picker), text_(text) {}

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == text_ && e->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(e)->button() == Qt::LeftButton) {
            // The press has placed the cursor in its section; a dragged
            // selection stays as the user made it.
            if (!text_->hasSelectedText())
                picker_->setSelectedSection(picker_->currentSection());
        }
        // False lets the line edit handle the release itself as well.
        return false;
    }

private:
    QDateTimeEdit *picker_;
    QLineEdit *text_;
};

} // namespace

void selectSectionOnClick(QDateTimeEdit *picker)
{
    auto *text = picker->findChild<QLineEdit *>();
    if (!text)
        return;
    // The filter is a child of the picker and is deleted with it.
    text->installEventFilter(new SectionOnClick(picker, text));
}

void chainTabOrder(const std::vector<QWidget *> &widgets)
{
    // Starting at 1 pairs each widget with its predecessor; an empty or one-item list sets
    // nothing.
    for (size_t i = 1; i < widgets.size(); ++i)
        QWidget::setTabOrder(widgets[i - 1], widgets[i]);
}

} // namespace kesti::app
