#pragma once
// Parts of the register grid that spare it work on every step of the
// current period, drawing what the stock parts draw.
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QPixmap>
#include <QRect>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <vector>

namespace kesti::app {

// A scroll bar that is drawn again when a new value moves its slider or
// reaches an end; a value that leaves the slider where it was (most steps
// of a long register) draws nothing.
class StepScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit StepScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *e) override;

private:
    struct Look {
        QRect slider;
        bool atMinimum = false, atMaximum = false;
        bool operator==(const Look &) const = default;
    };
    Look look() const;
    Look drawn_;
    bool valid_ = false;   // drawn_ holds what was painted last
};

// The grid's column titles, highlighted as the stock header highlights
// them for the selected row, but drawn again only when a change of the
// selection changes a title's highlight: a row selected spans every
// column, so the stock header draws all its titles at every step.
class ColumnHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ColumnHeader(QWidget *parent = nullptr);

protected:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void paintEvent(QPaintEvent *e) override;

private:
    // Per section: the selection meets its column, and holds it whole.
    std::vector<char> highlight() const;
    std::vector<char> drawn_;
    bool valid_ = false;
};

// Cells drawn by the stock delegate once into a picture kept by what
// shapes it (text, size, state, font, palette), then copied: walking the
// register draws the same firm, currency and row left behind again and
// again, and laying out a cell's text is most of the cost of drawing it.
class CellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The cells drawn by `drawer` (kept by this delegate) where there is one.
    explicit CellDelegate(QObject *parent, QAbstractItemDelegate *drawer = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;
    QAbstractItemDelegate *drawer() const { return drawer_; }

    // What a cell's picture depends on.
    struct Look {
        QString text;
        QSize size;
        int state = 0, alignment = 0, flags = 0;
        QFont font;
        qint64 palette = 0;
        qreal dpr = 1;
        QRgb ground = 0;
        bool operator==(const Look &) const = default;
    };

private:
    // Pictures drawn, dropped all at once when there are many (a long walk
    // over the register): a few screens of cells, a few megabytes at most.
    static constexpr int kKept = 256;
    QAbstractItemDelegate *drawer_ = nullptr;
    mutable QHash<Look, QPixmap> cells_;
};

size_t qHash(const CellDelegate::Look &look, size_t seed = 0);

} // namespace kesti::app
