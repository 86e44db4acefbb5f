#include "app/elidedlabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace kesti::app {

TElidedLabel::TElidedLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
}

QSize TElidedLabel::minimumSizeHint() const
{
    // Never the whole text's width: the window does not grow for a long path.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 4, QLabel::minimumSizeHint().height()};
}

QString TElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

void TElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    style()->drawItemText(&p, contentsRect(), int(alignment()), palette(), isEnabled(), shownText(),
                          foregroundRole());
}

bool TElidedLabel::event(QEvent *e)
{
    // The tooltip only when something is left out.
    if (e->type() == QEvent::ToolTip) {
        if (shownText() == text()) {
            QToolTip::hideText();
            e->ignore();
            return true;
        }
        setToolTip(text());
    }
    return QLabel::event(e);
}

} // namespace kesti::app
