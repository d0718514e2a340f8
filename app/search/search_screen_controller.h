#pragma once

#include "app/app_export.h"
#include "app/models/search_history_item.h"
#include "app/models/stock.h"
#include "base/clock.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace orvex {

class OrvexApi;
class SearchHistoryStore;

// The search page's state: the debounced search of the field's text, its results or failure,
// and the recent searches kept on this machine and, with a session, on the server. Only the
// newest text's search may change what is shown or be recorded.
class ORVEX_APP_EXPORT SearchScreenController : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kDebounce {280};

    SearchScreenController(OrvexApi &api, SearchHistoryStore &history, Clock &clock,
        std::function<void(const Stock &)> onSelect, QObject *parent = nullptr);
    ~SearchScreenController() override;

    const QString &text() const { return _text; }
    const QList<Stock> &results() const { return _results; }
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    const QList<SearchHistoryItem> &history() const { return _history; }
    int requestSerial() const { return _requestSerial; }

    // Every edit of the field.
    void changed(const QString &text);
    // Enter in the field: the first result, when there is one.
    void openFirstResult();
    void openResult(const Stock &stock);
    void selectHistory(const SearchHistoryItem &item);
    void removeItem(const SearchHistoryItem &item);
    void clearHistory();
    // The server's history, when there is a session.
    void loadHistory();

Q_SIGNALS:
    void stateChanged();
    // The field's text was set from a history row.
    void textSet(const QString &text);

private:
    QCoro::Task<> search(QString text, int serial);
    QCoro::Task<> record(QString query, Stock stock);
    void refreshHistory();

    OrvexApi &_api;
    SearchHistoryStore &_store;
    Clock &_clock;
    std::function<void(const Stock &)> _onSelect;
    QString _text;
    std::unique_ptr<ClockTimer> _debounce;
    int _requestSerial = 0;
    QList<Stock> _results;
    bool _loading = false;
    std::optional<QString> _error;
    QList<SearchHistoryItem> _history;
};

} // namespace orvex
