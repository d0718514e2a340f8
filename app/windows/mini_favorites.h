#pragma once

#include "app/app_export.h"
#include "app/models/stock.h"

#include <QWidget>

#include <functional>

class QScrollArea;

namespace orvex {

class MiniFavoritesController;
class OrvexApi;

// The panel's list for one client: header with count, market state and sort switch, the error
// strip, column titles, one dense row per favourite and the status footer.
class ORVEX_APP_EXPORT MiniFavoritesView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 300;

    MiniFavoritesView(OrvexApi &client, bool sortByChange,
        std::function<void(bool sortByChange)> storeSort,
        std::function<void(const Stock &)> onOpenStock, QWidget *parent = nullptr);

    MiniFavoritesController &controller() const { return *_controller; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    QWidget *header();
    QWidget *columns(bool wide);
    QWidget *row(const Stock &stock, bool wide);
    QWidget *footer();

    MiniFavoritesController *_controller;
    std::function<void(const Stock &)> _onOpenStock;
    QWidget *_content = nullptr;
    bool _builtWide = false;
};

} // namespace orvex
