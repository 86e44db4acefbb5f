#pragma once
// A figure on screen is never cut: it is drawn in a font small enough to
// fit its cell, down to a readable limit, and where even that is too wide
// the cell shows "###" (as a spreadsheet does) with the whole figure in
// its tooltip. The entry cells and the register grid share this.
#include <QFont>
#include <QLineEdit>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>

namespace kesti::ui {

// The smallest size a figure is drawn in; below it digits are hard to read.
inline constexpr double kMinFigurePoints = 6.0;
// What a cell shows in place of a figure that does not fit at that size.
inline const QString kFigureOverflow = QStringLiteral("###");

// `base`, or a smaller size of it (in half points, not below the limit),
// in which `text` fits into `room` in width and height; nullopt when none.
std::optional<QFont> fittingFont(const QFont &base, const QString &text, const QSize &room);

// A line edit that shows its figure whole: the text it holds is the
// figure; while it has no focus it may be drawn smaller or as "###"
// (then with the figure as its tooltip). While it is edited the figure is
// all in the cell, in the size that fits, scrolled where none does.
class FigureEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FigureEdit(QWidget *parent = nullptr);
    // The font a figure is drawn in when it fits (the cell's own font).
    void setBaseFont(const QFont &font);
    // What the user sees in the cell: the figure, or "###".
    QString shownText() const;
    bool overflowing() const { return overflow_; }
    // Room for the text inside the frame and margins.
    QSize textRoom() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void refit();

    QFont base_;
    bool overflow_ = false;
    bool fitting_ = false;
};

// The register grid's figures: a column drawn by this delegate shows its
// value smaller or as "###" with the value as its tooltip.
class FigureDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    // What the cell of `index` shows in a cell of `option`'s size.
    QString shownText(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    QSize room(const QStyleOptionViewItem &option) const;
};

} // namespace kesti::ui
