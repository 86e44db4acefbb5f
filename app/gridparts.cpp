/*
 * Three grid parts that avoid needless drawing by remembering what they last showed. The scroll
 * bar and the header keep the look of their last paint in drawn_ and drop a change that would give
 * the same look. valid_ is raised only at the end of paintEvent and lowered when a change is
 * passed on, so until the next paint further changes go to the base class as well. The delegate
 * instead keeps finished pictures of cells and copies them, falling back to ordinary drawing where
 * a picture would not be exact.
 */
#include "app/gridparts.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

namespace kesti::app {

StepScrollBar::StepScrollBar(Qt::Orientation orientation, QWidget *parent) : QScrollBar(orientation, parent) {}

// The slider's place is taken from the style in whole pixels: 10000 values over 200 pixels of
// travel give about 50 values the same rectangle. The two ends are kept apart because a value next
// to the minimum can share the minimum's rectangle.
StepScrollBar::Look StepScrollBar::look() const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, this),
            value() == minimum(), value() == maximum()};
}

void StepScrollBar::sliderChange(SliderChange change)
{
    // Only a value change may be dropped; a new range, step or orientation goes to the base class.
    // QAbstractSlider emits valueChanged itself, so the view still scrolls when the redraw is
    // skipped.
    if (change == SliderValueChange && valid_ && look() == drawn_)
        return;
    valid_ = false;
    QScrollBar::sliderChange(change);
}

void StepScrollBar::paintEvent(QPaintEvent *e)
{
    QScrollBar::paintEvent(e);
    drawn_ = look();
    valid_ = true;
}

ColumnHeader::ColumnHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    // As a table view's own column header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

// Bit 1 means the selection touches the column, bit 2 that it holds the whole column. One selected
// row of twenty gives 1 for every column; a fully selected column gives 3. Empty without a
// selection model or with highlighting off.
std::vector<char> ColumnHeader::highlight() const
{
    std::vector<char> h;
    const QItemSelectionModel *sel = selectionModel();
    if (!sel || !highlightSections())
        return h;
    for (int c = 0; c < count(); ++c)
        h.push_back(char((sel->columnIntersectsSelection(c, rootIndex()) ? 1 : 0)
                         | (sel->isColumnSelected(c, rootIndex()) ? 2 : 0)));
    return h;
}

void ColumnHeader::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    // The selection model already holds the new selection here. Moving from row 5 to row 6 of a
    // longer table leaves every entry at 1, so the titles stay as they are.
    if (valid_ && highlight() == drawn_)
        return;
    valid_ = false;
    QHeaderView::selectionChanged(selected, deselected);
}

void ColumnHeader::paintEvent(QPaintEvent *e)
{
    QHeaderView::paintEvent(e);
    drawn_ = highlight();
    valid_ = true;
}

CellDelegate::CellDelegate(QObject *parent, QAbstractItemDelegate *drawer) : QStyledItemDelegate(parent), drawer_(drawer)
{
    // Reparenting makes the drawer live as long as this delegate and be deleted with it.
    if (drawer_)
        drawer_->setParent(this);
}

// dpr is left out: equal looks still hash alike, as QHash requires, and looks that differ only in
// dpr are told apart by ==. A field that == ignores must not be added here.
size_t qHash(const CellDelegate::Look &look, size_t seed)
{
    return qHashMulti(seed, look.text, look.size.width(), look.size.height(), look.state, look.alignment, look.flags,
                      look.font, look.palette, look.ground);
}

QSize CellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return drawer_ ? drawer_->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
}

bool CellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                             const QModelIndex &index)
{
    return drawer_ ? drawer_->helpEvent(event, view, option, index)
                   : QStyledItemDelegate::helpEvent(event, view, option, index);
}

void CellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // opt is filled in only to test the cell and build its key; the drawer receives the option as
    // it came.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const auto *view = qobject_cast<const QAbstractItemView *>(option.widget);
    const QWidget *viewport = view ? view->viewport() : nullptr;
    // The picture stands on the view's own background; anything else
    // (an icon, a check box, a brush of the model's, a pattern) is drawn
    // as it is, and so is the current cell, whose focus frame is blended
    // into what lies under it.
    const QBrush ground = viewport ? viewport->palette().brush(viewport->backgroundRole()) : QBrush();
    const bool plain = viewport && ground.style() == Qt::SolidPattern && ground.isOpaque()
                       && !(opt.features & ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::WrapText))
                       && opt.backgroundBrush.style() == Qt::NoBrush && !(opt.state & QStyle::State_HasFocus)
                       && painter->device()
                       && option.rect.width() > 0 && option.rect.height() > 0;
    QAbstractItemDelegate *drawer = drawer_;
    if (!plain) {
        if (drawer)
            drawer->paint(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const qreal dpr = painter->device()->devicePixelRatio();
    // flags packs three values: elide mode in the low bits, direction from bit 4, features from
    // bit 8. ElideRight, left to right, with HasDisplay alone gives 1 | 0 | 8 << 8 = 2049.
    // Whatever else comes to affect a plain cell's drawing must join this key, or a stale picture
    // is copied.
    const Look look{opt.text,
                    option.rect.size(),
                    int(opt.state.toInt()),
                    int(opt.displayAlignment.toInt()),
                    int(opt.textElideMode) | int(opt.direction) << 4 | int(opt.features.toInt()) << 8,
                    opt.font,
                    opt.palette.cacheKey(),
                    dpr,
                    ground.color().rgba()};
    auto found = cells_.constFind(look);
    if (found == cells_.constEnd()) {
        // Sized in device pixels, painted in logical ones: a 100 × 20 cell at ratio 1.5 gets a 150
        // × 30 picture.
        QPixmap picture(option.rect.size() * dpr);
        picture.setDevicePixelRatio(dpr);
        picture.fill(ground.color());
        QPainter p(&picture);
        QStyleOptionViewItem at = option;
        at.rect = QRect(QPoint(0, 0), option.rect.size());
        if (drawer)
            drawer->paint(&p, at, index);
        else
            QStyledItemDelegate::paint(&p, at, index);
        p.end();
        // Emptied before the insertion: clearing afterwards would drop the new picture and leave
        // found dangling.
        if (cells_.size() >= kKept)
            cells_.clear();
        found = cells_.insert(look, picture);
    }
    const QPixmap &cell = *found;
    painter->drawPixmap(option.rect.topLeft(), cell);
}

} // namespace kesti::app
