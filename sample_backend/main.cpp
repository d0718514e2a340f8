#include "sample_backend/admin_state.h"
#include "sample_backend/article_routes.h"
#include "sample_backend/commodity_routes.h"
#include "sample_backend/compass_routes.h"
#include "sample_backend/loopback_tls.h"
#include "sample_backend/news_routes.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/transcript_research_routes.h"
#include "sample_backend/wall_routes.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Without TZ, the C library checks the zone file on every local date the answers read.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvextolvin-sample-backend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in for the OrvexTolvin backend."));
    parser.addHelpOption();
    QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."),
        QStringLiteral("port"), QStringLiteral("8765"));
    parser.addOption(portOption);
    QCommandLineOption wallOption(QStringLiteral("wall-faults"),
        QStringLiteral("Market wall faults: off, stale, fail-after:N, poll:OPEN/CLOSED, joined "
                       "with commas."),
        QStringLiteral("faults"));
    parser.addOption(wallOption);
    QCommandLineOption newsOption(QStringLiteral("news-faults"),
        QStringLiteral("News feed faults: expire (every cursor answers 409), empty-at:OFFSET, "
                       "joined with commas."),
        QStringLiteral("faults"));
    parser.addOption(newsOption);
    QCommandLineOption articleOption(QStringLiteral("article-port"),
        QStringLiteral(
            "Serves the news stories' article pages over https on this port of "
            "127.0.0.1, with the sample's own certificate, and links the stories there."),
        QStringLiteral("port"));
    parser.addOption(articleOption);
    QCommandLineOption hostStaleOption(QStringLiteral("admin-host-stale"),
        QStringLiteral("The admin host sampler stopped twenty minutes ago."));
    parser.addOption(hostStaleOption);
    QCommandLineOption noMemClearOption(QStringLiteral("admin-no-mem-clear"),
        QStringLiteral("The admin in-memory cache clear answers 404."));
    parser.addOption(noMemClearOption);
    QCommandLineOption commodityOption(QStringLiteral("commodity-faults"),
        QStringLiteral("Commodity faults: snapshot, detail-404, cot-500, slow-detail, joined with "
                       "commas."),
        QStringLiteral("faults"));
    parser.addOption(commodityOption);
    QCommandLineOption compassOption(QStringLiteral("compass-faults"),
        QStringLiteral("Compass faults: cut (the next answer drops mid-stream), account-change "
                       "(the next answer signs its account out mid-stream), list (reading the "
                       "sessions fails), joined with commas."),
        QStringLiteral("faults"));
    parser.addOption(compassOption);
    parser.process(app);

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535) {
        std::fprintf(stderr, "invalid port: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }

    orvex::sample::SampleBackend backend;
    // Nobody reads the requests back from this process; keeping them would grow it per request.
    backend.setRecordingRequests(false);
    orvex::sample::installRoutes(backend);
    if (parser.isSet(wallOption)) {
        const auto faults = orvex::sample::parseWallFaults(parser.value(wallOption));
        if (!faults) {
            std::fprintf(stderr, "invalid wall faults: %s\n", qPrintable(parser.value(wallOption)));
            return 2;
        }
        orvex::sample::SampleWall::of(backend).faults = *faults;
    }
    if (parser.isSet(newsOption)
        && !orvex::sample::applyNewsFaults(
            orvex::sample::SampleNewsFeed::of(backend), parser.value(newsOption))) {
        std::fprintf(stderr, "invalid news faults: %s\n", qPrintable(parser.value(newsOption)));
        return 2;
    }
    // The article pages stand in for publishers' sites, which are served over https.
    orvex::sample::SampleBackend articles;
    if (parser.isSet(articleOption)) {
        const uint articlePort = parser.value(articleOption).toUInt(&ok);
        articles.setRecordingRequests(false);
        articles.useTls(orvex::sample::loopbackServerTls());
        orvex::sample::installArticleRoutes(articles);
        if (!ok || articlePort > 65535 || articles.start(quint16(articlePort)) == 0) {
            std::fprintf(stderr, "cannot serve articles on 127.0.0.1:%s\n",
                qPrintable(parser.value(articleOption)));
            return 1;
        }
        orvex::sample::SampleNewsFeed::of(backend).articleOrigin = articles.origin();
    }
    backend.setProperty(orvex::sample::kAdminHostStale, parser.isSet(hostStaleOption));
    backend.setProperty(orvex::sample::kAdminNoMemClear, parser.isSet(noMemClearOption));
    if (parser.isSet(commodityOption)
        && !orvex::sample::injectCommodityFaults(backend, parser.value(commodityOption))) {
        std::fprintf(
            stderr, "invalid commodity faults: %s\n", qPrintable(parser.value(commodityOption)));
        return 2;
    }
    if (parser.isSet(compassOption)
        && !orvex::sample::applyCompassFaults(
            orvex::sample::SampleCompass::of(backend), parser.value(compassOption))) {
        std::fprintf(
            stderr, "invalid compass faults: %s\n", qPrintable(parser.value(compassOption)));
        return 2;
    }
    // Research runs that are under way move on by themselves here; tests step them.
    orvex::sample::SampleResearchRuns::of(backend).setStepInterval(4000);
    orvex::sample::SampleResearchRuns::of(backend).seedSavedHistory();
    // A transcript analysis takes about 40 s.
    orvex::sample::SampleTranscriptResearch::of(backend).setStepInterval(2500);
    if (backend.start(quint16(port)) == 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("sample backend listening on %s\n", qPrintable(backend.origin().toString()));
    std::fflush(stdout);
    return app.exec();
}
