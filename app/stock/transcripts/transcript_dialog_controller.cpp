/*
 * Holds the state behind one call's dialog and announces its changes. Text comes from the list
 * item if it has any, else from a backend request run through the loader. Setters mostly ignore
 * values already held, which stops the loop in which changed refreshes the dialog and the dialog
 * reports counts back.
 */
#include "app/stock/transcripts/transcript_dialog_controller.h"

#include "app/core/endpoints/transcript_endpoints.h"
#include "app/core/orvex_api.h"
#include "app/stock/transcripts/transcript_text.h"

#include <QClipboard>
#include <QGuiApplication>

namespace orvex {

namespace {

QString itemContent(const TranscriptItem &item)
{
    return item.content().value_or(QString());
}

// Takes the first list that is not empty, and searches the text for speakers only when both are.
QStringList speakersOr(const QStringList &own, const QStringList &fallback, const QString &content)
{
    if (!own.isEmpty())
        return own;
    if (!fallback.isEmpty())
        return fallback;
    return extractSpeakersFromContent(content);
}

// The call's text from the backend, completed from the list item. Takes copies: the dialog may
// close while it waits.
QCoro::Task<ShownTranscript> fetchShownTranscript(
    QPointer<OrvexApi> api, QString symbol, TranscriptItem item)
{
    // The pointer clears itself if the client is destroyed, so it is tested before it is
    // dereferenced.
    if (!api)
        throw std::runtime_error("The backend client is gone.");
    QCoro::Task<boost::json::object> asking
        = endpoints::getTranscriptDetail(*api, symbol, int(item.year()), int(item.quarter()));
    const boost::json::object answer = co_await std::move(asking);
    const TranscriptDetail detail = TranscriptDetail::fromJson(answer);
    ShownTranscript shown;
    shown.content = !detail.content().isEmpty() ? detail.content() : itemContent(item);
    // Runs after the content is chosen, because the last resort reads the speakers out of that
    // text.
    shown.speakers = speakersOr(detail.speakers(), item.speakers(), shown.content);
    shown.date = detail.date() ? detail.date() : item.date();
    co_return shown;
}

} // namespace

// The load counts as running from the start, before loadContent() is called. Opening on the
// analysis sets both flags, as a selected analysis must also be opened.
TranscriptDialogController::TranscriptDialogController(
    OrvexApi &api, QString symbol, TranscriptItem item, bool openOnAnalysis, QObject *parent)
    : QObject(parent),
      _api(&api),
      _clock(api.clock()),
      _symbol(std::move(symbol)),
      _item(std::move(item)),
      _load(*this, [this] { emit changed(); }, {.loading = true}),
      _analysisSelected(openOnAnalysis),
      _analysisOpened(openOnAnalysis)
{
}

void TranscriptDialogController::loadContent()
{
    // Blank content is treated as none and leads to a request. Otherwise the data is set and
    // changed is emitted before this returns.
    const QString content = itemContent(_item);
    if (!content.trimmed().isEmpty()) {
        _load.reset();
        _load.setData({_item.date(), content, speakersOr(_item.speakers(), {}, content)});
        emit changed();
        return;
    }
    _load.load([this] { return fetchShownTranscript(_api, _symbol, _item); });
}

QStringList TranscriptDialogController::speakers() const
{
    return detail() ? detail()->speakers : _item.speakers();
}

void TranscriptDialogController::setSearchText(const QString &text)
{
    // Adding a space after a word gives the same query, so no new search starts.
    const QString query = text.trimmed();
    if (query == _query)
        return;
    _query = query;
    if (_query.isEmpty()) {
        _matchCount = 0;
        _matchPosition = 0;
    }
    // The reader gets the query first, so it already has it when changed refreshes the dialog.
    emit queryChanged(_query);
    emit changed();
}

void TranscriptDialogController::setMatchPosition(MatchPosition position)
{
    if (position.position == _matchPosition && position.total == _matchCount)
        return;
    _matchPosition = position.position;
    _matchCount = position.total;
    emit changed();
}

void TranscriptDialogController::setMatchCount(int total)
{
    if (total == _matchCount)
        return;
    _matchCount = total;
    emit changed();
}

void TranscriptDialogController::setActiveSpeaker(const QString &name, const SpeakerTurn &turn)
{
    _activeSpeaker = ActiveSpeaker {name, turn.occurrence, turn.total};
    emit changed();
}

void TranscriptDialogController::copyTranscript()
{
    if (!detail() || detail()->content.isEmpty())
        return;
    QGuiApplication::clipboard()->setText(formatTranscriptForClipboard(detail()->content));
    _copied = true;
    // The new timer replaces the previous one: copies at 0 s and 1.5 s keep "Copied" up until 3.5
    // s.
    _copyTimer = _clock.singleShot(kCopiedFor, this, [this] {
        _copied = false;
        emit changed();
    });
    emit changed();
}

void TranscriptDialogController::showAnalysis(bool analysis)
{
    // Opened goes from false to true and stays there, which lets the dialog keep its pane.
    if (analysis == _analysisSelected && (!analysis || _analysisOpened))
        return;
    _analysisSelected = analysis;
    _analysisOpened = _analysisOpened || analysis;
    emit changed();
}

} // namespace orvex

#include "moc_transcript_dialog_controller.cpp"
