#pragma once

#include "app/app_export.h"
#include "app/ui/layout_memo.h"

#include <QLabel>

namespace orvex {

// A word-wrapping label that lays its text out once per width, and not at all at the widths its
// lines fit in. A page's layouts ask a label's height at the same few widths many times while they
// settle, and a label lays its whole text out anew at each ask (a selectable one through a text
// document). The heights are kept for the text and font they were measured in.
class ORVEX_APP_EXPORT WrappedLabel : public QLabel {
    Q_OBJECT

public:
    explicit WrappedLabel(const QString &text, QWidget *parent = nullptr);

    int heightForWidth(int width) const override;

protected:
    bool event(QEvent *event) override;

private:
    static constexpr qsizetype kRememberedWidths = 16;

    mutable QString _measuredText;
    mutable LayoutMemo<int, int> _heights {kRememberedWidths};
};

} // namespace orvex
