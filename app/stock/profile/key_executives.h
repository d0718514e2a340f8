#pragma once

#include "app/app_export.h"
#include "app/core/page_loader.h"
#include "app/models/key_executives.h"
#include "base/clock.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;
struct StockCardContext;

// Lower-case letters and digits, every other run one hyphen, none at the ends.
ORVEX_APP_EXPORT QString slugifyName(const QString &name);
// "pending", "running" and "stale_refreshing".
ORVEX_APP_EXPORT bool bioInFlight(const QString &status);

// The officers of a company and their biographies: which are open, known, being written or
// fetched, with a bounded poll of the open ones while the backend writes.
class ORVEX_APP_EXPORT KeyExecutivesController : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kPollInterval {8000};
    static constexpr int kMaxPolls = 40;

    KeyExecutivesController(OrvexApi &api, QString symbol, QObject *parent = nullptr);
    ~KeyExecutivesController() override;

    void fetchExecutives();
    void toggleExpand(const KeyExecutive &executive);
    void kickoffBio(const KeyExecutive &executive);
    void fetchBio(const KeyExecutive &executive);

    static QString keyOf(const KeyExecutive &executive);
    static QString requestSlugOf(const KeyExecutive &executive);

    bool loading() const { return _load.loading(); }
    const std::optional<QString> &error() const { return _load.error(); }
    const std::optional<KeyExecutivesData> &data() const { return _load.data(); }
    bool expanded(const QString &key) const { return _expanded.contains(key); }
    bool bioLoading(const QString &key) const { return _loadingBios.contains(key); }
    bool kickoffInFlight(const QString &key) const { return _kickoffs.contains(key); }
    std::optional<QString> bioError(const QString &key) const;
    // The text and status a row shows.
    std::optional<QString> bioText(const KeyExecutive &executive) const;
    QString bioStatus(const KeyExecutive &executive) const;
    int pollAttempts() const { return _pollAttempts; }
    bool pollScheduled() const { return _pollTimer != nullptr; }

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> autoKickoff(QString symbol);
    QCoro::Task<> runKickoff(KeyExecutive executive);
    QCoro::Task<> runFetchBio(QString slug, QString key, bool quiet);
    QCoro::Task<> pollOpenBios();
    void schedulePoll();
    QList<KeyExecutive> missingBios() const;

    QPointer<OrvexApi> _api;
    QString _symbol;
    PageLoader<KeyExecutivesData> _load;
    QSet<QString> _expanded;
    QHash<QString, QString> _texts;
    QHash<QString, QString> _statuses;
    QHash<QString, QString> _errors;
    QSet<QString> _loadingBios;
    QSet<QString> _kickoffs;
    QSet<QString> _autoKickoffSymbols;
    std::unique_ptr<ClockTimer> _pollTimer;
    int _pollAttempts = 0;
};

// "Key Executives": the roster with each officer's biography opening in place.
class ORVEX_APP_EXPORT KeyExecutivesCard : public QWidget {
    Q_OBJECT
public:
    KeyExecutivesCard(
        const StockCardContext &context, const QString &symbol, QWidget *parent = nullptr);
    KeyExecutivesController &controller() const { return *_executives; }

private:
    void refresh();
    QWidget *bioPanel(const KeyExecutive &executive);

    OrvexApi &_api;
    KeyExecutivesController *_executives;
    QWidget *_card = nullptr;
};

} // namespace orvex
