#pragma once

#include "app/app_export.h"
#include "app/models/search_history_item.h"

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace orvex {

// The search history kept on this machine, newest first, so that it answers without a session
// or a server. The shell's preferences file keeps it; the search endpoints are handed it.
class ORVEX_APP_EXPORT SearchHistoryStore : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<SearchHistoryItem> getSearchHistory() const = 0;
    virtual void setSearchHistory(const QList<SearchHistoryItem> &items) = 0;
    // Puts the query, stamped now, at the front of the history.
    virtual void addSearchHistory(const QString &query, const std::optional<QString> &resultName,
        const std::optional<QString> &resultSymbol, const std::optional<QString> &resultType)
        = 0;
    virtual void removeSearchHistoryItem(const QString &idOrQuery) = 0;
    virtual void clearSearchHistory() = 0;
};

} // namespace orvex
