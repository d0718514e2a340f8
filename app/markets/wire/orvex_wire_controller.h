#pragma once

#include "app/app_export.h"
#include "app/models/wire_articles.h"
#include "base/clock.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;

// The state of the briefings page: the tab and page of the feed, the article in the reader, the
// archive requests, and a requested generation followed by silent reloads until it ends.
class ORVEX_APP_EXPORT OrvexWireController : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kPollInterval {3000};
    static constexpr int kMaxPolls = 40;

    OrvexWireController(OrvexApi &api, Clock &clock, bool timersAllowed, QObject *parent = nullptr);
    ~OrvexWireController() override;

    const QString &tab() const { return _tab; }
    qint64 page() const { return _page; }
    const std::optional<OrvexWireFeedPage> &feed() const { return _feed; }
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }

    bool generating() const { return _generating; }
    const std::optional<qint64> &trackedId() const { return _trackedId; }
    // The generation banner's text.
    const std::optional<QString> &generationError() const { return _generationError; }
    int polls() const { return _polls; }
    // The next poll waits for its time.
    bool pollScheduled() const { return _pollTimer && _pollTimer->isActive(); }
    bool pollRunning() const { return _pollRunning; }

    const std::optional<OrvexWireArticleDetail> &reader() const { return _reader; }
    bool readerLoading() const { return _readerLoading; }
    const std::optional<QString> &readerError() const { return _readerError; }

    const std::optional<qint64> &archivingId() const { return _archivingId; }
    bool archivingAll() const { return _archivingAll; }
    // The article is being generated: it cannot be archived until that ends.
    bool generationLocked(qint64 id) const { return _generating && _trackedId == id; }

    // The first page of the current tab; a background load is skipped while a load shows.
    QCoro::Task<> loadFeed(
        std::optional<qint64> page = std::nullopt, bool background = false, bool silent = false);
    void switchTab(const QString &tab);
    // Opens the reader on `article` at once and fetches the full text for it.
    QCoro::Task<> openArticle(OrvexWireArticle article);
    // Opens the article a link asked for, once per request number.
    void openRequested(qint64 id, int requestNumber);
    void closeReader();
    QCoro::Task<> generateBriefing(QString type);
    QCoro::Task<> archiveSingleArticle(OrvexWireArticle article);
    // After the user confirmed: archives every article of the tab's view.
    QCoro::Task<> archiveAll();
    void dismissGenerationError();

Q_SIGNALS:
    void changed();
    // A short outcome for the snack bar.
    void message(const QString &text);

private:
    QCoro::Task<> poll(int epoch);
    void schedulePoll(int epoch);
    void inspectGeneration(const OrvexWireFeedPage &page);
    void finishGeneration(std::optional<QString> failure);

    OrvexApi &_api;
    Clock &_clock;
    bool _timersAllowed;

    QString _tab = QStringLiteral("unread");
    qint64 _page = 1;
    std::optional<OrvexWireFeedPage> _feed;
    bool _loading = true;
    std::optional<QString> _error;
    int _loadCounter = 0;

    bool _generating = false;
    std::optional<qint64> _trackedId;
    std::optional<QString> _generationError;
    std::unique_ptr<ClockTimer> _pollTimer;
    bool _pollRunning = false;
    int _polls = 0;
    int _generationEpoch = 0;

    std::optional<OrvexWireArticleDetail> _reader;
    bool _readerLoading = false;
    std::optional<QString> _readerError;
    // Raised at every open and close: a full article is shown only for the open that asked.
    int _readerToken = 0;
    std::optional<int> _requestNumber;

    std::optional<qint64> _archivingId;
    bool _archivingAll = false;
};

} // namespace orvex
