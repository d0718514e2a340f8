#pragma once

#include "app/app_export.h"
#include "app/panels/page/panels_page_view.h"

#include <QWidget>

#include <functional>

namespace orvex {

struct PanelsToastInputs {
    PanelToast toast;
    bool showUndo = false;
    bool showRetry = false;
    bool enabled = true;
    std::function<void()> undo;
    std::function<void()> retry;
    std::function<void()> close;
};

// The outcome of the last change, over the bottom of the canvas.
class ORVEX_APP_EXPORT PanelsToastView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 520;
    static constexpr int kMargin = 20;

    explicit PanelsToastView(PanelsToastInputs inputs, QWidget *parent = nullptr);

    // Centred along the bottom of `area`, in the parent's coordinates.
    void placeIn(const QRect &area);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvex
