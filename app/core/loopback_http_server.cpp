/*
 * Runs a small HTTP listener that turns the browser's return from sign-in into a
 * DesktopAuthResult. A request for the callback path has its query decoded, is answered with a
 * redirect chosen by the landing page function, and then has its outcome handed to the handler on
 * a later event loop turn. Requests without a usable outcome get an error status and leave the
 * handler uncalled. The exported function at the end is how the loader obtains an instance.
 */
#include "app/core/loopback_callback_server.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace orvex {

namespace {

void answer(QTcpSocket *socket, const QByteArray &statusLine, const QByteArray &location = {})
{
    // The reply is written by hand as raw HTTP. The zero Content-Length tells the browser that no
    // body follows, so it need not wait for more.
    QByteArray out = "HTTP/1.1 " + statusLine + "\r\n";
    if (!location.isEmpty())
        out += "Location: " + location + "\r\n";
    out += "Content-Length: 0\r\nConnection: close\r\n\r\n";
    socket->write(out);
    socket->flush();
}

// The browser comes back through a redirect whose query is form-encoded: "+" is a space.
QUrlQuery formQuery(const QUrl &url)
{
    // The replacement works on the still encoded text, where a real plus is "%2B" and stays
    // untouched: "a+b%2Bc" becomes "a%20b%2Bc" and later decodes to "a b+c".
    QString encoded = url.query(QUrl::FullyEncoded);
    encoded.replace(u'+', QStringLiteral("%20"));
    return QUrlQuery(encoded);
}

// An empty value counts as absent, so "error=&ticket=abc" is read as a ticket, not as an error.
std::optional<QString> nonEmpty(const QUrlQuery &query, const QString &key)
{
    if (!query.hasQueryItem(key))
        return std::nullopt;
    const QString value = query.queryItemValue(key, QUrl::FullyDecoded);
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

class LoopbackHttpServer : public QAbstractHttpServer, public LoopbackCallbackServer {
public:
    LoopbackHttpServer(LandingPage landingPage, OutcomeHandler onOutcome)
        : _landingPage(std::move(landingPage)), _onOutcome(std::move(onOutcome))
    {
    }

    quint16 bind() override { return listen(QHostAddress::LocalHost, 0); }

    QString bindError() const override
    {
        const QList<QTcpServer *> bound = servers();
        return bound.isEmpty() ? QString() : bound.first()->errorString();
    }

    void shutDown() override
    {
        for (QTcpServer *server : servers()) {
            server->close();
            for (QTcpSocket *socket : server->findChildren<QTcpSocket *>())
                socket->abort();
        }
        // Searches from this object as well, to reach sockets that are not children of a listening
        // server.
        for (QTcpSocket *socket : findChildren<QTcpSocket *>())
            socket->abort();
    }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override
    {
        if (request.url().path() != QLatin1String("/auth-callback")) {
            answer(socket, "404 Not Found");
            return true;
        }
        const QUrlQuery query = formQuery(request.url());
        DesktopAuthResult result;
        result.error = nonEmpty(query, QStringLiteral("error"));
        // An error wins: a ticket sent along with it is dropped, so a result never carries both.
        if (!result.error)
            result.ticket = nonEmpty(query, QStringLiteral("ticket"));
        // The outcome handler is not called here, so a stray request does not end the sign-in.
        if (!result.error && !result.ticket) {
            answer(socket, "400 Bad Request");
            return true;
        }
        answer(socket, "302 Found", _landingPage(result).toEncoded());
        // Reported on the next turn, so the waiting sign-in never tears this server down while
        // it is still answering.
        QTimer::singleShot(0, this, [this, result] { _onOutcome(result); });
        return true;
    }

    void missingHandler(const QHttpServerRequest &, QTcpSocket *socket) override
    {
        answer(socket, "404 Not Found");
    }

private:
    LandingPage _landingPage;
    OutcomeHandler _onOutcome;
};

} // namespace

} // namespace orvex

// C linkage keeps the name unmangled, so it has to match kCreateLoopbackCallbackServerSymbol, and
// the signature has to match CreateLoopbackCallbackServer. The caller owns the returned object.
extern "C" Q_DECL_EXPORT orvex::LoopbackCallbackServer *orvex_create_loopback_callback_server(
    orvex::LoopbackCallbackServer::LandingPage landingPage,
    orvex::LoopbackCallbackServer::OutcomeHandler onOutcome)
{
    return new orvex::LoopbackHttpServer(std::move(landingPage), std::move(onOutcome));
}
