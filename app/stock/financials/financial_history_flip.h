#pragma once

#include <QPixmap>
#include <QWidget>

namespace orvex {

// The card turning over about its vertical axis: the face it leaves for the first half, the
// face it shows for the second, then it removes itself.
class FlipOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 500;

    FlipOverlay(QPixmap from, QPixmap to, bool towardsBack, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap _from;
    QPixmap _to;
    bool _towardsBack;
    qreal _turn = 0; // 0 to 1 of half a turn
};

} // namespace orvex
