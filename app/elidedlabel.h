#pragma once
// A one-line label for texts of any length in a window of fixed width:
// what does not fit is left out in the middle, marked with "…", and the
// whole text is the label's tooltip. text() is always the whole text.
#include <QLabel>

namespace kesti::app {

class TElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit TElidedLabel(QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;
    // The text as it is drawn at the label's present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    bool event(QEvent *e) override;
};

} // namespace kesti::app
