/*
 * Chooses the font a figure is drawn in and puts a marker in its place when no readable size fits.
 * The search in fittingFont serves both the line edit and the grid delegate. The edit keeps its
 * normal font apart from its current one and searches again when the text, focus, size or base
 * font changes; the result is left in its font and an overflow flag, which painting reads. The
 * delegate stores nothing and searches afresh for a paint or a tooltip.
 */
#include "entry/ui/figurefit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

#include <cmath>

namespace kesti::ui {

namespace {

// QLineEdit keeps this much blank on either side of its text and one
// pixel for the cursor.
constexpr int kEditMargin = 2;

bool fits(const QFont &f, const QString &text, const QSize &room)
{
    const QFontMetrics fm(f);
    return fm.horizontalAdvance(text) <= room.width() && fm.height() <= room.height();
}

} // namespace

std::optional<QFont> fittingFont(const QFont &base, const QString &text, const QSize &room)
{
    // A base font that fits is returned unchanged, even one already below the minimum size.
    if (fits(base, text, room))
        return base;
    double size = base.pointSizeF();
    if (size <= 0)   // a font given in pixels
        size = QFontInfo(base).pointSizeF();
    // Starts at a half-point step at least 0.5 below the base: 10 gives floor(19) / 2 = 9.5, and
    // 10.25 also gives 9.5. A base of 6 starts at 5.5, so the loop never runs and the result is
    // nullopt.
    for (size = std::floor(size * 2 - 1) / 2; size >= kMinFigurePoints; size -= 0.5) {
        QFont f = base;
        f.setPointSizeF(size);
        if (fits(f, text, room))
            return f;
    }
    return std::nullopt;
}

// ---- the line edit -------------------------------------------------------------

FigureEdit::FigureEdit(QWidget *parent) : QLineEdit(parent), base_(font())
{
    connect(this, &QLineEdit::textChanged, this, &FigureEdit::refit);
}

void FigureEdit::setBaseFont(const QFont &font)
{
    // The font has to come in here: refit replaces one set directly with setFont.
    base_ = font;
    refit();
}

QString FigureEdit::shownText() const { return overflow_ && !hasFocus() ? kFigureOverflow : text(); }

QSize FigureEdit::textRoom() const
{
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    const QMargins m = textMargins();
    // Must match the style's text area, or a fitting figure would scroll. Contents 100 wide
    // without text margins leave 100 - 4 - 1 = 95.
    return {r.width() - m.left() - m.right() - 2 * kEditMargin - 1, r.height() - m.top() - m.bottom()};
}

void FigureEdit::refit()
{
    // setFont below can lead to a resize, whose handler calls refit again; the flag ends that
    // inner call.
    if (fitting_)
        return;
    fitting_ = true;
    const std::optional<QFont> f = fittingFont(base_, text(), textRoom());
    const bool overflow = !f;
    QFont use = f ? *f : base_;
    if (!f) {
        // Edited, the figure is all in the cell at the smallest size (and
        // scrolls); shown, it is "###".
        use.setPointSizeF(kMinFigurePoints);
        if (!hasFocus())
            use = base_;
    }
    if (font() != use)
        setFont(use);
    // The second test renews the tooltip when one overflowing figure replaces another and the flag
    // itself stays the same.
    if (overflow != overflow_ || (overflow && toolTip() != text())) {
        overflow_ = overflow;
        setToolTip(overflow ? text() : QString());
        update();
    }
    fitting_ = false;
}

void FigureEdit::paintEvent(QPaintEvent *e)
{
    if (!overflow_ || hasFocus()) {
        QLineEdit::paintEvent(e);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    r = r.marginsRemoved(textMargins()).adjusted(kEditMargin, 0, -kEditMargin, 0);
    p.setFont(base_);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(r, int(alignment()), kFigureOverflow);
}

void FigureEdit::focusInEvent(QFocusEvent *e)
{
    QLineEdit::focusInEvent(e);
    refit();
}

void FigureEdit::focusOutEvent(QFocusEvent *e)
{
    QLineEdit::focusOutEvent(e);
    refit();
}

void FigureEdit::resizeEvent(QResizeEvent *e)
{
    QLineEdit::resizeEvent(e);
    refit();
}

// ---- the grid ------------------------------------------------------------------

QSize FigureDelegate::room(const QStyleOptionViewItem &option) const
{
    const QWidget *w = option.widget;
    const QStyle *style = w ? w->style() : QApplication::style();
    // The same side margin Qt's common style puts around item text: a metric of 2 makes 3 a side,
    // so an 80 pixel cell has 74.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
    return {option.rect.width() - 2 * margin, option.rect.height()};
}

QString FigureDelegate::shownText(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    return fittingFont(option.font, text, room(option)) ? text : kFigureOverflow;
}

void FigureDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const std::optional<QFont> f = fittingFont(opt.font, opt.text, room(opt));
    if (f)
        opt.font = *f;
    else
        opt.text = kFigureOverflow;
    // Otherwise the style could still shorten the chosen text with an ellipsis.
    opt.textElideMode = Qt::ElideNone;
    const QWidget *w = option.widget;
    (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
}

bool FigureDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        QStyleOptionViewItem opt = option;
        // Brings in the model's own font for the index, so shownText measures with the font paint
        // starts from.
        initStyleOption(&opt, index);
        if (shownText(opt, index) == kFigureOverflow) {
            QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace kesti::ui
