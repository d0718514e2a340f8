#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

namespace orvex::sample {

class SampleBackend;
class QuoteStreamConnection;

// The live quote streams of one backend: their pace, and the open ones by id.
class SampleQuoteStreams : public QObject {
    Q_OBJECT
public:
    static SampleQuoteStreams &of(SampleBackend &backend);

    // Time between two "quotes" events; 1 s unless a test shortens it.
    void setUpdateInterval(int ms) { _updateMs = ms; }
    int updateInterval() const { return _updateMs; }
    // A stream ends with "stream_end" (reason "lifetime") after this long; 15 minutes unless
    // a test shortens it.
    void setLifetime(int ms) { _lifetimeMs = ms; }
    int lifetime() const { return _lifetimeMs; }

    QString add(QuoteStreamConnection *stream);
    QuoteStreamConnection *find(const QString &id) const;
    int openStreams() const;

private:
    explicit SampleQuoteStreams(QObject *parent) : QObject(parent) { }

    QHash<QString, QPointer<QuoteStreamConnection>> _streams;
    int _updateMs = 1000;
    int _lifetimeMs = 15 * 60 * 1000;
    int _nextId = 1;
};

// GET "/api/v1/quotes/stream?symbols=A,B" (server-sent events: "ready", "snapshot", "quotes"
// with the next "seq", "stream_end") and POST "/api/v1/quotes/stream/{id}/subscription"
// {"symbols": [...]}, both for a signed-in session. Prices move a little around the sample
// universe's close of the market day, the same way on every run.
void installQuoteStreamRoutes(SampleBackend &backend);

} // namespace orvex::sample
