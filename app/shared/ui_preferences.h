#pragma once

#include "app/app_export.h"
#include "app/core/endpoints/search_history_store.h"
#include "app/models/search_history_item.h"
#include "app/shared/preferences_file.h"
#include "app/ui/display_controller.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace orvex {

// The local preferences file, one JSON object ("ui_preferences.json" in the application data
// folder), with one cache per engine for the values read on hot paths. Every setter writes the
// whole file through the process's one writer; a failed write keeps the cached choice for this
// run and is reported through writeFailed.
class ORVEX_APP_EXPORT UiPreferences : public SearchHistoryStore, public DisplayModeStore {
    Q_OBJECT
public:
    explicit UiPreferences(QString filePath = defaultFilePath(), QObject *parent = nullptr);

    static QString defaultFilePath();
    static const QStringList &chartRangeNames();

    // "display_mode": read once, again only with `refresh`.
    std::optional<QString> getDisplayModeName(bool refresh = false) override;
    void setDisplayModeName(const QString &name) override;

    bool getNativeNotificationsEnabled();
    void setNativeNotificationsEnabled(bool enabled);
    // "dont_ask_again_external_url": once set it stays set.
    bool getDontAskAgainExternalUrl();
    void setDontAskAgainExternalUrl();
    std::optional<qint64> getLastNotifiedAlertId(const QString &key);
    void setLastNotifiedAlertId(const QString &key, qint64 id);
    QStringList getNotifiedPanelEventIds(const QString &accountKey) const;
    void rememberPanelNotification(const QString &accountKey, const QString &eventId);
    std::optional<QString> getCompassSession(
        const QString &accountKey, const QString &scopeKey) const;
    void setCompassSession(const QString &accountKey, const QString &scopeKey,
        const std::optional<QString> &sessionId);

    static constexpr qsizetype kSearchHistoryLimit = 20;
    QList<SearchHistoryItem> getSearchHistory() const override;
    void setSearchHistory(const QList<SearchHistoryItem> &items) override;
    // Throws std::invalid_argument "Query cannot be empty" for a blank query.
    void addSearchHistory(const QString &query, const std::optional<QString> &resultName = {},
        const std::optional<QString> &resultSymbol = {},
        const std::optional<QString> &resultType = {}) override;
    void removeSearchHistoryItem(const QString &idOrQuery) override;
    void clearSearchHistory() override;

    std::optional<QString> getGlobalChartRange();
    std::optional<QString> getTickerChartRange(const QString &ticker);
    // Remembers a known range for the ticker and as the default for tickers without one.
    void setTickerChartRange(const QString &ticker, const QString &range);

    bool getInspectorOpen();
    void setInspectorOpen(bool open);
    static double clampInspectorWidth(double width);
    double getInspectorWidth();
    void setInspectorWidth(double width);

    boost::json::array getDetailWindows() const;
    void setDetailWindows(boost::json::array windows);
    bool getFavoritesListView() const;
    void setFavoritesListView(bool listView);
    bool getMiniFavoritesSortByChange() const;
    void setMiniFavoritesSortByChange(bool byChange);
    QString getFinancialHistoryRange();
    void setFinancialHistoryRange(const QString &range);
    QString getFinancialHistoryChart();
    void setFinancialHistoryChart(const QString &style);
    bool getFinancialHistoryFlipped();
    void setFinancialHistoryFlipped(bool flipped);

    QString getVaunKey() const;
    void setVaunKey(const QString &name);
    bool getVaunHandsFree() const;
    void setVaunHandsFree(bool on);
    bool getVaunSilenceEnd() const;
    void setVaunSilenceEnd(bool on);

    std::optional<QString> getUpdateChannel() const;
    void setUpdateChannel(const QString &name);
    bool getUpdateAutoDownload() const;
    void setUpdateAutoDownload(bool on);
    QList<qint64> getUpdateFailedBuilds() const;
    void addUpdateFailedBuild(qint64 build);
    std::optional<qint64> getUpdateLastSeenBuild() const;
    void setUpdateLastSeenBuild(qint64 build);
    std::optional<boost::json::object> getUpdateStagedNotes() const;
    void setUpdateStagedNotes(qint64 build, const QString &notes, const QString &version);
    void setUpdateResume(boost::json::value value);
    // The stored record once: the key is then set to null.
    std::optional<boost::json::object> takeUpdateResume();

Q_SIGNALS:
    // A write did not reach the disk; `reason` says why.
    void writeFailed(const QString &reason);

private:
    // The stored value under `key`; nothing when missing, null or the file is unreadable.
    std::optional<boost::json::value> stored(std::string_view key) const;
    void store(std::vector<PreferencesFile::Member> members);
    void store(std::string_view key, boost::json::value value);
    std::optional<bool> storedBool(std::string_view key) const;
    std::optional<QString> storedString(std::string_view key) const;
    void loadChartRanges();

    QString _filePath;
    std::optional<std::optional<QString>> _displayMode;
    std::optional<bool> _notificationsEnabled;
    std::optional<bool> _dontAskAgainExternalUrl;
    std::optional<QMap<QString, qint64>> _lastAlertIds;
    bool _chartRangesLoaded = false;
    std::optional<QString> _globalChartRange;
    QMap<QString, QString> _tickerChartRanges;
    std::optional<bool> _inspectorOpen;
    std::optional<double> _inspectorWidth;
    std::optional<QString> _financialHistoryRange;
    std::optional<QString> _financialHistoryChart;
    std::optional<bool> _financialHistoryFlipped;
};

} // namespace orvex
