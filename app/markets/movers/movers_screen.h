#pragma once

#include "app/app_export.h"
#include "app/markets/movers/movers_controller.h"
#include "app/shared/page_context.h"
#include "app/shared/page_host.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>

class QStackedLayout;
class QVBoxLayout;

namespace orvex {

class MiniSparkline;

struct MoversScreenOptions {
    MoversPolling polling;
    std::function<void(const Stock &stock)> openStock;
};

// The movers page: the gainers, losers and most active stocks, each a sortable table with a
// one-day sparkline per row and a switch between the top 4 and the whole list.
class ORVEX_APP_EXPORT MoversScreen : public QWidget, public PageHost {
    Q_OBJECT
public:
    MoversScreen(
        const PageContext &context, MoversScreenOptions options, QWidget *parent = nullptr);
    ~MoversScreen() override;

    MoversController &controller() const { return *_controller; }

    QWidget *widget() override { return this; }
    void setActive(bool active) override;

private:
    void refresh();
    QWidget *buildContent();
    QWidget *buildSection(const QString &key);
    QWidget *buildHeaderRow(const QString &key);
    QWidget *buildDataRow(int position, bool last, const MoverStock &stock);
    void showSparkline(const QString &symbol);

    MoversScreenOptions _options;
    MoversController *_controller;
    QStackedLayout *_body;
    QWidget *_loading;
    QPointer<QWidget> _shown;
    // The sparkline cells on screen, by symbol (a symbol may show in two sections).
    QMultiHash<QString, QPointer<QWidget>> _sparkCells;
};

ORVEX_APP_EXPORT PageHost *makeMoversPage(const PageContext &context);

} // namespace orvex
