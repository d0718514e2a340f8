/*
 * Loads one company's call list and tells the card when to redraw and which call to open. Load
 * changes are passed on as `changed`, while a deep link's request comes in through
 * setFocusRequest(). A landed list and a new request both lead to openRequestedTranscript(), so
 * they may arrive in either order. The year filter is applied locally to the loaded list and needs
 * no new fetch.
 */
#include "app/stock/transcripts/transcripts_card_controller.h"

#include "app/core/endpoints/transcript_endpoints.h"
#include "app/core/orvex_api.h"

namespace orvex {

TranscriptsCardController::TranscriptsCardController(OrvexApi &api, QString symbol, QObject *parent)
    : QObject(parent),
      _api(&api),
      _symbol(std::move(symbol)),
      _load(*this, [this] { emit changed(); },
          {.landed = [this](const TranscriptsData &) { openRequestedTranscript(); }})
{
}

void TranscriptsCardController::fetchTranscripts()
{
    _load.load([this] { return fetch(); });
}

QCoro::Task<TranscriptsData> TranscriptsCardController::fetch()
{
    // `_api` is a QPointer and turns null if the client is destroyed, so it is checked before it
    // is dereferenced.
    if (!_api)
        throw std::runtime_error("The backend client is gone.");
    QCoro::Task<boost::json::object> asking = endpoints::getTranscripts(*_api, _symbol);
    const boost::json::object answer = co_await std::move(asking);
    co_return TranscriptsData::fromJson(answer);
}

void TranscriptsCardController::setFocusRequest(const std::optional<StockFocusRequest> &request)
{
    // A repeated serial is dropped, and an empty request leaves the stored one in place.
    if (!request || (_request && _request->serial == request->serial))
        return;
    _request = request;
    openRequestedTranscript();
}

void TranscriptsCardController::openRequestedTranscript()
{
    // A request lacking a year or quarter is passed over without being recorded. `_lastFocusId`
    // starts empty and so matches no serial before the first request is handled.
    if (!_request || !data() || !_request->year || !_request->quarter
        || _lastFocusId == _request->serial)
        return;
    // Recorded even when the call is missing, so a reload does not act on it again.
    _lastFocusId = _request->serial;
    for (const TranscriptItem &item : data()->transcripts()) {
        if (item.year() == *_request->year && item.quarter() == *_request->quarter) {
            emit openRequested(item, _request->analysis);
            return;
        }
    }
}

void TranscriptsCardController::selectYear(std::optional<qint64> year)
{
    if (year == _selectedYear)
        return;
    _selectedYear = year;
    emit changed();
}

QList<TranscriptItem> TranscriptsCardController::shownItems() const
{
    if (!data())
        return {};
    if (!_selectedYear)
        return data()->transcripts();
    QList<TranscriptItem> shown;
    for (const TranscriptItem &item : data()->transcripts()) {
        if (item.year() == *_selectedYear)
            shown.append(item);
    }
    return shown;
}

int TranscriptsCardController::countOfYear(qint64 year) const
{
    if (!data())
        return 0;
    return int(std::count_if(data()->transcripts().cbegin(), data()->transcripts().cend(),
        [year](const TranscriptItem &item) { return item.year() == year; }));
}

} // namespace orvex

#include "moc_transcripts_card_controller.cpp"
