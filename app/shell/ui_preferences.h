#pragma once

#include "app/app_export.h"
#include "app/core/endpoints/search_history_store.h"
#include "app/models/search_history_item.h"
#include "app/ui/display_controller.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace orvex {

// The local preferences file, one JSON object ("ui_preferences.json" in the application data
// folder): the display mode and the local search history.
class ORVEX_APP_EXPORT UiPreferences : public SearchHistoryStore, public DisplayModeStore {
    Q_OBJECT
public:
    explicit UiPreferences(QString filePath = defaultFilePath(), QObject *parent = nullptr);

    static QString defaultFilePath();

    // The stored "display_mode" text; read from the file once, again only with `refresh`.
    std::optional<QString> getDisplayModeName(bool refresh = false) override;
    // Keeps the name and writes it into the file at once; a failed write is swallowed.
    void setDisplayModeName(const QString &name) override;

    static constexpr qsizetype kSearchHistoryLimit = 20;
    // The stored "search_history", newest first; empty when none is stored.
    QList<SearchHistoryItem> getSearchHistory() const override;
    // Replaces the history with the first 20 of `items`.
    void setSearchHistory(const QList<SearchHistoryItem> &items) override;
    // Puts the trimmed query, stamped now, at the front and drops earlier entries of the same
    // query in any letter case. Throws std::invalid_argument "Query cannot be empty" for a
    // blank query.
    void addSearchHistory(const QString &query, const std::optional<QString> &resultName = {},
        const std::optional<QString> &resultSymbol = {},
        const std::optional<QString> &resultType = {}) override;
    // Drops every entry whose id is `idOrQuery` or whose query is it, trimmed, in any letter case.
    void removeSearchHistoryItem(const QString &idOrQuery) override;
    void clearSearchHistory() override;

private:
    QString _filePath;
    bool _displayModeRead = false;
    std::optional<QString> _displayMode;
};

} // namespace orvex
