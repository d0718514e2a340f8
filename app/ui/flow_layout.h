#pragma once

#include "app/app_export.h"

#include <QLayout>
#include <QList>

namespace orvex {

// Where items of `sizes` go in `area`: left to right, a new run when the width is used up, each
// centred in its run's height. `height` is what the runs take.
struct FlowPlacement {
    QList<QRect> boxes;
    int height = 0;
};
ORVEX_APP_EXPORT FlowPlacement placeInFlow(const QList<QSize> &sizes, const QRect &area,
    int spacing, int runSpacing, Qt::Alignment alignment = Qt::AlignLeft);

// Lays its items out left to right and wraps to a new run when the width is used up. Every
// wrapping row of the application uses it.
class ORVEX_APP_EXPORT FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 6, int runSpacing = 6,
        Qt::Alignment alignment = Qt::AlignLeft);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(_items.size()); }
    QLayoutItem *itemAt(int index) const override { return _items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> _items;
    int _spacing;
    int _runSpacing;
    Qt::Alignment _alignment;
};

} // namespace orvex
