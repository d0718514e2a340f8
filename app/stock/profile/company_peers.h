#pragma once

#include "app/app_export.h"
#include "app/core/page_loader.h"
#include "app/models/company_peers.h"
#include "base/clock.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;
class QuoteFeed;
struct StockCardContext;

// The peers of one company with their prices kept current: the live stream while it is live,
// else a poll of the peers' quotes.
class ORVEX_APP_EXPORT CompanyPeersController : public QObject {
    Q_OBJECT
public:
    CompanyPeersController(
        OrvexApi &api, QString symbol, Millis pollInterval, QObject *parent = nullptr);
    ~CompanyPeersController() override;

    void start();
    void fetchPeers();
    void pollQuotes();
    bool loading() const { return _load.loading(); }
    const std::optional<QString> &error() const { return _load.error(); }
    const std::optional<CompanyPeersData> &data() const { return _load.data(); }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> runPoll(QString symbol);
    void claimPeers();
    void onLiveQuotes();
    std::optional<CompanyPeersData> withLiveQuotes(
        const std::optional<CompanyPeersData> &data) const;

    QPointer<OrvexApi> _api;
    QString _symbol;
    Millis _pollInterval;
    PageLoader<CompanyPeersData> _load;
    std::unique_ptr<QuoteFeed> _feed;
    bool _pollInFlight = false;
};

// "Company Peers": the competitor table, each row opening that peer's page.
class ORVEX_APP_EXPORT CompanyPeersCard : public QWidget {
    Q_OBJECT
public:
    // A row opens its peer through the context's openStock.
    CompanyPeersCard(const StockCardContext &context, const QString &symbol, Millis pollInterval,
        QWidget *parent = nullptr);
    CompanyPeersController &controller() const { return *_peers; }

private:
    void refresh();

    CompanyPeersController *_peers;
    std::function<void(const QString &)> _onOpenStock;
    QWidget *_card = nullptr;
};

// "1 peer", "3 peers".
ORVEX_APP_EXPORT QString peerCountText(qsizetype count);

} // namespace orvex
