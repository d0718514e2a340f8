#pragma once

#include "app/app_export.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QAbstractButton>
#include <QMargins>

namespace orvex {

// How a framed chip looks in one of its two states.
struct FramedChipLook {
    ColorGetter fill = &paper;
    ColorGetter border = &line;
    qreal borderOpacity = 1;
    qreal borderWidth = 1;
    ColorGetter text = &ink;
    int weight = 500;
};

// A rounded, framed caption: the transcripts' year chips, speaker pills, call badge and hit
// counter. Colours are read when it paints.
class ORVEX_APP_EXPORT FramedChip : public QAbstractButton {
    Q_OBJECT
public:
    FramedChip(const QString &text, qreal textSize, QMargins padding, qreal radius,
        FramedChipLook normal, FramedChipLook active = {}, QWidget *parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return _active; }
    // Shows `text` in the given look of the state.
    void setCaption(const QString &text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const FramedChipLook &look() const { return _active ? _activeLook : _normal; }

    qreal _textSize;
    QMargins _padding;
    qreal _radius;
    FramedChipLook _normal;
    FramedChipLook _activeLook;
    bool _active = false;
};

} // namespace orvex
