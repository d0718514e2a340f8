/*
 * Serves article pages and special cases over HTTPS for as long as the object lives. The
 * constructor does all the work: it sets up TLS, adds the sample routes, starts the backend and
 * then adds its own pages, some of which link to the server's own port. Tests build addresses with
 * url() and can reach the backend directly to add routes.
 */
#pragma once

#include "sample_backend/article_routes.h"
#include "sample_backend/sample_backend.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>

namespace orvex::test {

// The sample backend's article pages over TLS on loopback, with a few pages that exercise the
// article windows' navigation policy.
class ArticleServer {
public:
    ArticleServer()
    {
        QFile certificate(QStringLiteral(HOST_TEST_FIXTURES "/loopback.crt"));
        QFile key(QStringLiteral(HOST_TEST_FIXTURES "/loopback.key"));
        certificate.open(QIODevice::ReadOnly);
        key.open(QIODevice::ReadOnly);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(&certificate));
        tls.setPrivateKey(QSslKey(&key, QSsl::Rsa));
        // Set before start(), so that the server speaks TLS from its first connection.
        backend.useTls(tls);
        sample::installArticleRoutes(backend);
        backend.start();
        // The port is read only after start(). This address uses plain http, in contrast to the
        // https ones from url().
        const QString plain
            = QStringLiteral("http://127.0.0.1:%1/plain").arg(backend.origin().port());
        page("/titled", "<title>Story title</title><p>Story</p>");
        page("/untitled", "<p>No title here</p>");
        // Two links that ask for a new window, one https and one http. The second gets the id "b"
        // so that a test can click either one.
        page("/new-window", link(url("/titled").toString(), "_blank") + link(plain, "_blank", "b"));
        page("/plain-link", link(plain));
        page("/mail-link", link("mailto:desk@news.example"));
        // The frame tells the page that it loaded; the page shows it in its title.
        page("/frames",
            "<title>Frames</title><script>addEventListener('message', event => "
            "{ document.title = event.data; });</script><iframe src=\"data:text/html,"
            "<script>parent.postMessage('frame loaded', '*')</script>\"></iframe>");
        // An https page that answers with a redirect to the plain http address.
        backend.route(sample::SampleBackend::Method::Get, "/redirect-plain",
            [plain](const sample::HttpRequest &) {
                sample::HttpResponse response;
                response.status = 302;
                response.headers.append(qMakePair(QByteArray("Location"), plain.toUtf8()));
                return response;
            });
        backend.route(
            sample::SampleBackend::Method::Get, "/report.pdf", [](const sample::HttpRequest &) {
                sample::HttpResponse response;
                response.contentType = "application/pdf";
                response.body = "%PDF-1.4 sample";
                // Marks the answer as a file to download rather than a page to show.
                response.headers.append(
                    qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment")));
                return response;
            });
    }

    QUrl url(const QString &path) const
    {
        return QUrl(
            QStringLiteral("https://127.0.0.1:%1%2").arg(backend.origin().port()).arg(path));
    }

    sample::SampleBackend backend;

private:
    static QString link(const QString &href, const QString &target = {}, const QString &id = "a")
    {
        // The three values are filled in together, so a percent sign in an address is not taken
        // for a marker. The attributes use single quotes, which the values must not contain.
        return QStringLiteral("<a id='%1' href='%2' target='%3'>link</a>").arg(id, href, target);
    }
    void page(const QString &path, const QString &body)
    {
        backend.route(
            sample::SampleBackend::Method::Get, path, [body](const sample::HttpRequest &) {
                sample::HttpResponse response;
                response.contentType = "text/html; charset=utf-8";
                response.body = ("<!doctype html><html><body>" + body + "</body></html>").toUtf8();
                return response;
            });
    }
};

} // namespace orvex::test
