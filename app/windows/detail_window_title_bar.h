#pragma once

#include "app/app_export.h"
#include "app/shared/detail_window_spec.h"
#include "app/ui/palette.h"
#include "app/windows/detail_window_summary.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvex {

// Below this width the lock toggle drops its label.
inline constexpr int kDetailTitleBarCompactWidth = 560;

// The verdict chip's colours for a tone, read when it paints.
struct DetailVerdictColors {
    ColorGetter text;
    ColorGetter fill;
};
ORVEX_APP_EXPORT DetailVerdictColors detailVerdictColors(DetailVerdictTone tone);

// The pill that locks a window to its company or lets it follow the main window again.
class ORVEX_APP_EXPORT DetailLockToggle : public QAbstractButton {
    Q_OBJECT
public:
    DetailLockToggle(const DetailWindowSpec &spec, QWidget *parent = nullptr);
    void setCompact(bool compact);
    bool compact() const { return _compact; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _locked;
    QString _label;
    bool _compact = false;
};

// The 28-high bar across the top: card title, company, verdict and lock toggle for a stock card,
// the title alone for a market-wide one. Dragging it moves the window.
class ORVEX_APP_EXPORT DetailTitleBar : public QWidget {
    Q_OBJECT
public:
    DetailTitleBar(const DetailWindowSpec &spec, const std::optional<DetailCardSummary> &summary,
        std::function<void()> onToggleLock, std::function<void()> onStartDrag,
        QWidget *parent = nullptr);
    DetailLockToggle *lockToggle() const { return _lock; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    DetailLockToggle *_lock = nullptr;
    std::function<void()> _onStartDrag;
    bool _pressed = false;
    bool _dragging = false;
};

// The 20-high footer: the follow state and, when known, the as-of date.
class ORVEX_APP_EXPORT DetailFooter : public QWidget {
    Q_OBJECT
public:
    DetailFooter(const DetailWindowSpec &spec, const std::optional<DetailCardSummary> &summary,
        QWidget *parent = nullptr);

    static QString followText(const DetailWindowSpec &spec);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace orvex
