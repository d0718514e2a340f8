#pragma once

#include "app/ui/palette.h"

#include <QMargins>
#include <QWidget>

class QVBoxLayout;

namespace orvex::earnings_review_blocks {

// A small tinted label with an optional icon.
class ReviewChip : public QWidget {
public:
    ReviewChip(const QString &label, ColorGetter color, char32_t icon);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorGetter _color;
};

// A block's title with an optional caption under it.
QWidget *heading(const QString &title, const QString &caption = {});
// `content` on a paper box, with `gapBelow` under it.
QWidget *paperBox(QWidget *content, int gapBelow);
// A column without spacing that stretches its rows to the owner's width.
QVBoxLayout *stretchedColumn(QWidget *owner, QMargins margins = {});

} // namespace orvex::earnings_review_blocks
