#pragma once

#include "app/app_export.h"
#include "app/core/page_loader.h"
#include "app/models/transcripts.h"
#include "app/shared/deep_link_targets.h"

#include <QObject>
#include <QPointer>

#include <optional>

namespace orvex {

class OrvexApi;

// A company's list of calls, the year it is filtered to, and the deep link's request to open
// one call once the list is in.
class ORVEX_APP_EXPORT TranscriptsCardController : public QObject {
    Q_OBJECT
public:
    TranscriptsCardController(OrvexApi &api, QString symbol, QObject *parent = nullptr);

    void fetchTranscripts();
    // A request acts once per id, as soon as both it and the list are in.
    void setFocusRequest(const std::optional<StockFocusRequest> &request);
    // Nothing selects every year.
    void selectYear(std::optional<qint64> year);

    const QString &symbol() const { return _symbol; }
    bool loading() const { return _load.loading(); }
    const std::optional<QString> &error() const { return _load.error(); }
    const std::optional<TranscriptsData> &data() const { return _load.data(); }
    const std::optional<qint64> &selectedYear() const { return _selectedYear; }
    const std::optional<int> &lastFocusId() const { return _lastFocusId; }
    // The rows of the selected year, in the list's order.
    QList<TranscriptItem> shownItems() const;
    // How many calls the list holds for a year.
    int countOfYear(qint64 year) const;

signals:
    void changed();
    // A focus request found its call.
    void openRequested(const TranscriptItem &item, bool analysis);

private:
    QCoro::Task<TranscriptsData> fetch();
    void openRequestedTranscript();

    QPointer<OrvexApi> _api;
    QString _symbol;
    PageLoader<TranscriptsData> _load;
    std::optional<qint64> _selectedYear;
    std::optional<StockFocusRequest> _request;
    std::optional<int> _lastFocusId;
};

} // namespace orvex
