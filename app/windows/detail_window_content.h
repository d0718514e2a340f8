#pragma once

#include "app/app_export.h"
#include "app/shared/detail_window_spec.h"
#include "app/stock/page/stock_card_context.h"
#include "app/windows/detail_window_summary.h"

#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace orvex {

// What the window's content sends back to its root.
struct DetailWindowActions {
    std::function<void()> toggleLock;
    std::function<void(const QString &symbol)> selectStock;
    std::function<void()> startDrag;
};

// The content of one detail window: title bar, the card in a scrolling body (or the message
// when there are no services, for want of a client), and the footer.
class ORVEX_APP_EXPORT DetailWindowContent : public QWidget {
    Q_OBJECT
public:
    DetailWindowContent(DetailWindowSpec spec, std::optional<StockCardContext> services,
        std::optional<QString> message, DetailWindowActions actions, QWidget *parent = nullptr);

    const DetailWindowSpec &spec() const { return _spec; }
    const std::optional<DetailCardSummary> &summary() const { return _summary; }
    // A new company or card builds a new card and drops the summary.
    void setSpec(const DetailWindowSpec &spec);
    void setSummary(const DetailCardSummary &summary);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuildBars();
    void rebuildBody();

    DetailWindowSpec _spec;
    std::optional<StockCardContext> _services;
    std::optional<QString> _message;
    DetailWindowActions _actions;
    std::optional<DetailCardSummary> _summary;
    QVBoxLayout *_layout;
};

} // namespace orvex
