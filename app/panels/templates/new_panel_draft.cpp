/*
 * Holds the choices for a new panel and turns them into operations on request. Text given to
 * type() is cut at separators: finished pieces become companies, the rest stays as input and
 * starts a delayed search. Searches run as coroutines, and a generation counter raised by later
 * searches, clearing and closing decides whether an answer may still land. Listeners learn of new
 * state through changed(), while create() only reads it.
 */
#include "app/panels/templates/new_panel_draft.h"

#include "app/panels/panels_api.h"
#include "base/task_runner.h"

#include <QPointer>
#include <QRegularExpression>

namespace orvex {

namespace {

constexpr int kSearchLimit = 8;

// The client is held weakly, so one that is gone before the search starts gives an empty list and
// not an error.
QCoro::Task<QList<PanelTickerMatch>> searchTickers(QPointer<OrvexApi> api, QString query)
{
    if (!api)
        co_return {};
    PanelsApi panelsApi(*api);
    co_return co_await panelsApi.panelsTickerSearch(std::move(query), kSearchLimit);
}

// " $ aapl" becomes "aapl"; a lone "$" becomes empty, which type() takes as nothing to search.
QString searchQuery(const QString &input)
{
    QString query = input.trimmed();
    if (query.startsWith(u'$'))
        query = query.mid(1).trimmed();
    return query;
}

} // namespace

PanelTickerSearch panelTickerSearch(OrvexApi &api)
{
    return [api = QPointer<OrvexApi>(&api)](
               QString query) { return searchTickers(api, std::move(query)); };
}

NewPanelDraft::NewPanelDraft(
    Clock &clock, PanelTickerSearch search, PanelTemplateKind initialKind, QObject *parent)
    : QObject(parent),
      _clock(clock),
      _search(std::move(search)),
      _kind(initialKind),
      _preset(&defaultScreenPreset())
{
}

NewPanelDraft::~NewPanelDraft() = default;

bool NewPanelDraft::isChosenTicker(const QString &ticker)
{
    // "BRK.B" passes; ".B" and "A B" do not. Case is not checked, so the callers here pass text
    // that panelTicker() has upper-cased.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.\\-]{0,11}$"));
    return pattern.match(ticker).hasMatch();
}

QList<PanelTickerMatch> NewPanelDraft::shownMatches() const
{
    QList<PanelTickerMatch> shown;
    // Chosen companies are skipped before counting, so they use up no place: if the first match is
    // already chosen, the second to fourth are shown.
    for (const PanelTickerMatch &match : _matches)
        if (shown.size() < kShownMatches && !_companies.contains(match.symbol))
            shown.append(match);
    return shown;
}

QString NewPanelDraft::peersTitle() const
{
    if (_companies.isEmpty())
        return QStringLiteral("Also add its peers");
    return QStringLiteral("Also add the peers of ") + _companies.first();
}

QString NewPanelDraft::compareNote() const
{
    if (_limitReached)
        return QStringLiteral("A comparison holds up to 10 companies.");
    if (const std::optional<QString> ticker = panelTicker(_input);
        ticker && isChosenTicker(*ticker))
        return QStringLiteral("Press Return to add the top result.");
    if (canCreate())
        return QStringLiteral("Up to 10 companies.");
    return QStringLiteral("Add a second company, or include its peers.");
}

bool NewPanelDraft::canCreate() const
{
    if (_kind != PanelTemplateKind::compare)
        return true;
    return _companies.size() >= 2 || (_companies.size() == 1 && _includePeers);
}

void NewPanelDraft::setKind(PanelTemplateKind kind)
{
    _kind = kind;
    emit changed();
}

void NewPanelDraft::setPreset(const ScreenPreset &preset)
{
    // Only the address is kept, so the preset must outlive the draft, as the entries of
    // screenPresets() do.
    _preset = &preset;
    emit changed();
}

void NewPanelDraft::type(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\r\\n]+"));
    QString input = text;
    // "AAPL, MSFT, NV" adds AAPL and MSFT and leaves " NV" as the input. A space does not separate
    // here, so a query may have several words.
    if (input.contains(separators)) {
        QStringList pieces = input.split(separators);
        input = pieces.takeLast();
        for (const QString &piece : pieces)
            addCompany(piece);
    }
    _input = input;
    _searchTimer.reset();
    const QString query = searchQuery(input);
    if (query.isEmpty()) {
        // Makes the answer of a running search stale; otherwise its matches would appear under an
        // empty input.
        ++_searchGeneration;
        _matches.clear();
        _searching = false;
        _searchError.reset();
    } else {
        _searchTimer = _clock.singleShot(kSearchDelay, this, [this, query] { startSearch(query); });
    }
    emit changed();
}

void NewPanelDraft::startSearch(QString query)
{
    if (_closed)
        return;
    const quint64 generation = ++_searchGeneration;
    _searching = true;
    _searchError.reset();
    emit changed();
    spawn(this, search(std::move(query), generation), ignoreFailure);
}

QCoro::Task<> NewPanelDraft::search(QString query, quint64 generation)
{
    QPointer<NewPanelDraft> self(this);
    QList<PanelTickerMatch> matches;
    bool failed = false;
    try {
        matches = co_await _search(std::move(query));
    } catch (...) {
        failed = true;
    }
    // The draft may be gone after the wait, so self has to be tested before any member is read. A
    // stale failure is dropped like a stale answer.
    if (!self || _closed || generation != _searchGeneration)
        co_return;
    _matches = failed ? QList<PanelTickerMatch>() : matches;
    _searching = false;
    if (failed)
        _searchError
            = QStringLiteral("Search is unavailable right now. Type the ticker and press Return.");
    emit changed();
}

void NewPanelDraft::addCompany(const QString &text)
{
    const std::optional<QString> ticker = panelTicker(text);
    // Duplicates leave before the limit is tested, so adding a held ticker again at ten companies
    // raises no warning. Callers emit changed().
    if (!ticker || !isChosenTicker(*ticker) || _companies.contains(*ticker))
        return;
    if (_companies.size() >= kMaxCompanies) {
        _limitReached = true;
        return;
    }
    _companies.append(*ticker);
    _limitReached = false;
}

void NewPanelDraft::submitInput()
{
    const std::optional<QString> typed = panelTicker(_input);
    if (!typed)
        return;
    const PanelTickerMatch *chosen = nullptr;
    // An exact symbol wins over the first result. Without matches the text is split at blanks too,
    // so "AAPL MSFT" adds both.
    for (const PanelTickerMatch &match : _matches)
        if (!chosen && match.symbol == *typed)
            chosen = &match;
    if (!chosen && !_matches.isEmpty())
        chosen = &_matches.first();
    if (chosen) {
        addCompany(chosen->symbol);
    } else {
        static const QRegularExpression blanks(QStringLiteral("[\\s,;]+"));
        for (const QString &piece : typed->split(blanks, Qt::SkipEmptyParts))
            addCompany(piece);
    }
    clearInput();
}

void NewPanelDraft::chooseMatch(const PanelTickerMatch &match)
{
    addCompany(match.symbol);
    clearInput();
}

void NewPanelDraft::removeCompany(const QString &ticker)
{
    _companies.removeAll(ticker);
    _limitReached = false;
    // Peers belong to the first company, so the choice cannot outlast the last one.
    if (_companies.isEmpty())
        _includePeers = false;
    emit changed();
}

void NewPanelDraft::setIncludePeers(bool on)
{
    if (_companies.isEmpty())
        return;
    _includePeers = on;
    emit changed();
}

void NewPanelDraft::clearInput()
{
    _searchTimer.reset();
    ++_searchGeneration;
    _input.clear();
    _matches.clear();
    _searching = false;
    _searchError.reset();
    emit changed();
}

std::optional<boost::json::array> NewPanelDraft::create() const
{
    if (!canCreate())
        return std::nullopt;
    // Companies stay in the draft when the kind changes, so other kinds must leave them out. For a
    // comparison canCreate() has ensured that a first company exists.
    const bool compare = _kind == PanelTemplateKind::compare;
    const std::optional<QString> peersOf
        = compare && _includePeers ? std::optional(_companies.first()) : std::nullopt;
    return defaultRecipe(_kind, compare ? _companies : QStringList(), peersOf, _preset);
}

void NewPanelDraft::close()
{
    _closed = true;
    _searchTimer.reset();
    ++_searchGeneration;
}

} // namespace orvex

#include "moc_new_panel_draft.cpp"
