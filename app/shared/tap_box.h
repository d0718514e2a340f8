#pragma once

#include "app/app_export.h"
#include "app/shared/card_tone.h"

#include <functional>

namespace orvex {

// A padded rounded box the whole of which is one tap target, with the pointing hand.
class ORVEX_APP_EXPORT TapBox : public ToneBox {
    Q_OBJECT
public:
    TapBox(const Style &style, std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> _onTap;
};

} // namespace orvex
