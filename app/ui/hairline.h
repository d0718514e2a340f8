#pragma once

#include "app/ui/filled_box.h"

namespace orvex {

// A divider of height 1 in `line` across the full width.
class ORVEX_APP_EXPORT Hairline : public FilledBox {
    Q_OBJECT
public:
    explicit Hairline(QWidget *parent = nullptr);
};

} // namespace orvex
