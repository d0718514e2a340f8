/*
 * Serves quotes as server-sent events that move a little with each timer tick. The GET route
 * checks the session and symbols, ties a QuoteStreamConnection to the socket and registers it with
 * SampleQuoteStreams, whose id the client receives in the ready event. A snapshot follows, then
 * updates until the lifetime ends or the connection closes. The POST route uses that id to find
 * the stream and replace its symbols, which triggers a new snapshot on the stream.
 */
#include "sample_backend/quote_stream_routes.h"

#include "sample_backend/market_routes.h"
#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/sample_universe.h"

#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

#include <cmath>

namespace orvex::sample {

// One open quote stream, living as long as its connection. The body runs until the
// connection closes, so no chunk framing is needed.
class QuoteStreamConnection : public QObject {
public:
    QuoteStreamConnection(QTcpSocket *socket, QString userId, QStringList symbols, QDate day,
        const SampleQuoteStreams &pace)
        : QObject(socket),
          _socket(socket),
          _userId(std::move(userId)),
          _symbols(std::move(symbols)),
          _day(day)
    {
        connect(&_updates, &QTimer::timeout, this, &QuoteStreamConnection::sendUpdate);
        // Timers fire only from the event loop, so begin(), called right after construction,
        // writes the headers before the first update.
        _updates.start(pace.updateInterval());
        // With this as context the call is cancelled if the connection goes first.
        // disconnectFromHost still writes out pending data, so stream_end is sent before the
        // close.
        QTimer::singleShot(pace.lifetime(), this, [this] {
            send("stream_end", {{"reason", "lifetime"}});
            _socket->disconnectFromHost();
        });
    }

    const QString &userId() const { return _userId; }

    void begin(const QString &id)
    {
        _socket->write("HTTP/1.1 200 OK\r\n"
                       "Content-Type: text/event-stream; charset=utf-8\r\n"
                       "Cache-Control: no-cache\r\n"
                       "Connection: close\r\n\r\n");
        send("ready", {{"stream_id", id.toStdString()}});
        sendSnapshot();
    }

    // The served symbols become `symbols`; a snapshot of them follows.
    boost::json::array resubscribe(QStringList symbols)
    {
        _symbols = std::move(symbols);
        sendSnapshot();
        return served();
    }

private:
    void send(const char *event, const boost::json::object &data)
    {
        // An event is a name line, a data line and an empty line that ends it. Serialized JSON
        // contains no raw line breaks, so one data line is enough.
        _socket->write(QByteArray("event: ") + event
            + "\ndata: " + QByteArray::fromStdString(boost::json::serialize(data)) + "\n\n");
    }

    // The symbols the universe knows, in the order asked.
    boost::json::array served() const
    {
        boost::json::array list;
        for (const QString &symbol : _symbols) {
            if (SampleUniverse::instance().knows(symbol))
                list.emplace_back(symbol.toStdString());
        }
        return list;
    }

    boost::json::object quotes() const
    {
        boost::json::object all;
        for (const QString &symbol : _symbols) {
            // A symbol without a quote on the day is left out rather than sent as null.
            if (const auto quote = SampleUniverse::instance().quote(symbol, _day))
                all[symbol.toStdString()] = moved(*quote);
        }
        return all;
    }

    // A small move around the day's close, the same for a symbol and tick on every run.
    boost::json::object moved(const SampleQuote &quote) const
    {
        // Hashes the symbol to 0 to 996, letter order included: AB gives 65, then 65 * 31 + 66 =
        // 2081, and 2081 % 997 = 87. Symbols therefore tend to move out of step.
        int phase = 0;
        for (const QChar c : quote.symbol)
            phase = (phase * 31 + c.unicode()) % 997;
        // Subtracting sin(phase) makes the drift 0 at tick 0, so a new stream starts at the
        // quote's own price. The two sines differ by at most 2, which keeps the move within 0.4
        // percent: 100.00 stays between 99.60 and 100.40.
        const double drift = 0.002 * (std::sin(_tick * 0.7 + phase) - std::sin(phase));
        const double price = std::round(quote.price * (1 + drift) * 100.0) / 100.0;
        // Taken from the rounded price, so price, change and percentage agree. With 101.50 against
        // a previous close of 100 the change is 1.5 and the percentage 150 / 100 = 1.5. The
        // previous close must not be 0.
        const double change = std::round((price - quote.previousClose) * 100.0) / 100.0;
        return {{"price", price}, {"change", change},
            {"change_percentage", std::round((price / quote.previousClose - 1) * 10000.0) / 100.0},
            {"volume", quote.volume + _tick * 1200.0}};
    }

    void sendSnapshot()
    {
        // Snapshots and updates share one sequence, so a client can notice a gap. A snapshot does
        // not advance the tick, so resubscribing leaves prices where they were.
        send("snapshot", {{"seq", ++_seq}, {"quotes", quotes()}, {"symbols", served()}});
    }

    void sendUpdate()
    {
        // Advanced before the quotes are built; otherwise the first update would repeat the
        // snapshot's prices.
        ++_tick;
        send("quotes", {{"seq", ++_seq}, {"quotes", quotes()}});
    }

    QTcpSocket *_socket;
    QString _userId;
    QStringList _symbols;
    QDate _day;
    QTimer _updates;
    qint64 _seq = 0;
    int _tick = 0;
};

namespace {

// Trimmed, upper-cased, blanks and repeats dropped, in the order given.
QStringList cleanSymbols(const QStringList &symbols)
{
    QStringList clean;
    for (const QString &symbol : symbols) {
        // Upper-cased before the duplicate check, so "alpn, ALPN" gives a single ALPN.
        const QString upper = symbol.trimmed().toUpper();
        if (!upper.isEmpty() && !clean.contains(upper))
            clean << upper;
    }
    return clean;
}

HttpResponse noSymbols()
{
    return HttpResponse::error(
        400, QStringLiteral("Choose at least one symbol."), QStringLiteral("invalid_symbols"));
}

void openQuoteStream(SampleBackend &backend, const HttpRequest &request, QTcpSocket *socket)
{
    SampleAccounts &accounts = SampleAccounts::of(backend);
    if (auto refusal = accounts.requireSession(request)) {
        writeResponse(socket, *refusal);
        return;
    }
    // Full decoding turns an escaped comma into a separator before the split. A missing parameter
    // splits into one empty text, which cleanSymbols drops, and so ends in the 400 below.
    const QStringList symbols = cleanSymbols(
        request.query().queryItemValue(QStringLiteral("symbols"), QUrl::FullyDecoded).split(u','));
    if (symbols.isEmpty()) {
        writeResponse(socket, noSymbols());
        return;
    }
    SampleQuoteStreams &streams = SampleQuoteStreams::of(backend);
    // The session check above has passed, which is why the user is dereferenced directly. The
    // socket owns the new object, so nothing here deletes it.
    auto *stream = new QuoteStreamConnection(socket, *accounts.sessionUser(request), symbols,
        SampleMarketClock::of(backend).day(), streams);
    stream->begin(streams.add(stream));
}

HttpResponse updateSubscription(SampleBackend &backend, const HttpRequest &request)
{
    SampleAccounts &accounts = SampleAccounts::of(backend);
    if (auto refusal = accounts.requireSession(request))
        return *refusal;
    QuoteStreamConnection *stream
        = SampleQuoteStreams::of(backend).find(request.params.value(QStringLiteral("id")));
    // Another user's stream gets the same 404 as one that has ended, so the answer does not reveal
    // that the id exists.
    if (!stream || stream->userId() != accounts.sessionUser(request))
        return HttpResponse::error(
            404, QStringLiteral("This quote stream has ended."), QStringLiteral("not_found"));
    const auto body = request.jsonBody();
    const boost::json::value *list
        = body && body->is_object() ? body->as_object().if_contains("symbols") : nullptr;
    if (!list || !list->is_array())
        return noSymbols();
    QStringList symbols;
    for (const boost::json::value &item : list->as_array()) {
        // One item that is not a string refuses the whole list. The stream is touched only at the
        // very end, so a refused request leaves its symbols as they were.
        if (!item.is_string())
            return noSymbols();
        symbols << QString::fromStdString(std::string(item.as_string()));
    }
    symbols = cleanSymbols(symbols);
    if (symbols.isEmpty())
        return noSymbols();
    return HttpResponse::json(boost::json::object {
        {"stream_id", request.params.value(QStringLiteral("id")).toStdString()},
        {"symbols", stream->resubscribe(symbols)}});
}

} // namespace

SampleQuoteStreams &SampleQuoteStreams::of(SampleBackend &backend)
{
    if (auto *streams
        = backend.findChild<SampleQuoteStreams *>(QString(), Qt::FindDirectChildrenOnly))
        return *streams;
    return *new SampleQuoteStreams(&backend);
}

QString SampleQuoteStreams::add(QuoteStreamConnection *stream)
{
    // Entries whose connection is gone are cleared only here, when a new stream arrives; until
    // then they stay as null.
    _streams.removeIf([](decltype(_streams)::iterator entry) { return entry.value().isNull(); });
    const QString id = QStringLiteral("qs-%1").arg(_nextId++);
    _streams.insert(id, stream);
    return id;
}

QuoteStreamConnection *SampleQuoteStreams::find(const QString &id) const
{
    // Null for an unknown id as well as for a stream that has gone, so callers must test the
    // result.
    return _streams.value(id);
}

int SampleQuoteStreams::openStreams() const
{
    // Null entries can linger until the next add(), so the map's size would count too many.
    return int(
        std::count_if(_streams.begin(), _streams.end(), [](const auto &s) { return !s.isNull(); }));
}

void installQuoteStreamRoutes(SampleBackend &backend)
{
    // A stream route hands over the socket, which the handler keeps writing to; the POST below
    // returns one finished response instead.
    backend.streamRoute(SampleBackend::Method::Get, QStringLiteral("/api/v1/quotes/stream"),
        [&backend](const HttpRequest &request, QTcpSocket *socket) {
            openQuoteStream(backend, request, socket);
        });
    backend.route(SampleBackend::Method::Post,
        QStringLiteral("/api/v1/quotes/stream/{id}/subscription"),
        [&backend](const HttpRequest &request) { return updateSubscription(backend, request); });
}

} // namespace orvex::sample

#include "moc_quote_stream_routes.cpp"
