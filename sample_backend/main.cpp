#include "sample_backend/admin_state.h"
#include "sample_backend/article_routes.h"
#include "sample_backend/blog_routes.h"
#include "sample_backend/checklist_store.h"
#include "sample_backend/commodity_routes.h"
#include "sample_backend/compass_routes.h"
#include "sample_backend/inbox_routes.h"
#include "sample_backend/loopback_tls.h"
#include "sample_backend/news_routes.h"
#include "sample_backend/research_runs.h"
#include "sample_backend/routes.h"
#include "sample_backend/sample_backend.h"
#include "sample_backend/transcript_research_routes.h"
#include "sample_backend/voice_routes.h"
#include "sample_backend/wall_routes.h"
#include "sample_backend/wire_routes.h"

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
    QCommandLineOption inboxFaultsOption(QStringLiteral("inbox-faults"),
        QStringLiteral("Alerts inbox faults: unavailable (503), count, pages, older, marks, joined "
                       "with commas."),
        QStringLiteral("faults"));
    parser.addOption(inboxFaultsOption);
    QCommandLineOption inboxTrickleOption(QStringLiteral("inbox-trickle"),
        QStringLiteral("Seconds between new alerts in each inbox; 0 stops them."),
        QStringLiteral("seconds"), QStringLiteral("60"));
    parser.addOption(inboxTrickleOption);
    QCommandLineOption voiceOption(QStringLiteral("voice-faults"),
        QStringLiteral("Voice faults: session-429, session-503, session-404, refuse-handshake, "
                       "no-setup, close-credential, drop-mid-turn, joined with commas."),
        QStringLiteral("faults"));
    parser.addOption(voiceOption);
    QCommandLineOption checklistOption(QStringLiteral("checklist-faults"),
        QStringLiteral("Checklist faults: stuck (answered items stay pending), finishing (items "
                       "read as running once after their turn), cut (the first turn is cut), "
                       "error (the first turn ends in a server error), unavailable, "
                       "refresh-fail, slow-start, catalog-fail, runs-fail, update-fail (the "
                       "first update after a create), joined with commas."),
        QStringLiteral("faults"));
    parser.addOption(checklistOption);
    QCommandLineOption wireOption(QStringLiteral("wire-faults"),
        QStringLiteral("What writing a briefing does: completed, stuck, fails, id-text, id-zero, "
                       "409, 429, 503 or disabled."),
        QStringLiteral("fault"));
    parser.addOption(wireOption);
    QCommandLineOption blogOption(QStringLiteral("blog-faults"),
        QStringLiteral("Blog faults: likes (every like fails), articles (every article fails), "
                       "joined with commas."),
        QStringLiteral("faults"));
    parser.addOption(blogOption);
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
    if (parser.isSet(inboxFaultsOption)
        && !orvex::sample::applyInboxFaults(backend, parser.value(inboxFaultsOption))) {
        std::fprintf(
            stderr, "invalid inbox faults: %s\n", qPrintable(parser.value(inboxFaultsOption)));
        return 2;
    }
    const uint trickleSeconds = parser.value(inboxTrickleOption).toUInt(&ok);
    if (!ok || trickleSeconds > 86400) {
        std::fprintf(
            stderr, "invalid inbox trickle: %s\n", qPrintable(parser.value(inboxTrickleOption)));
        return 2;
    }
    orvex::sample::setInboxTrickle(backend, int(trickleSeconds * 1000));
    if (parser.isSet(voiceOption)
        && !orvex::sample::parseVoiceFaults(
            parser.value(voiceOption), orvex::sample::SampleVoice::of(backend).faults())) {
        std::fprintf(stderr, "invalid voice faults: %s\n", qPrintable(parser.value(voiceOption)));
        return 2;
    }
    if (parser.isSet(checklistOption)
        && !orvex::sample::injectChecklistFaults(backend, parser.value(checklistOption))) {
        std::fprintf(
            stderr, "invalid checklist faults: %s\n", qPrintable(parser.value(checklistOption)));
        return 2;
    }
    if (parser.isSet(wireOption)) {
        const auto fault = orvex::sample::parseWireFault(parser.value(wireOption));
        if (!fault) {
            std::fprintf(stderr, "invalid wire fault: %s\n", qPrintable(parser.value(wireOption)));
            return 2;
        }
        orvex::sample::SampleWire::of(backend).generate = *fault;
    }
    if (parser.isSet(blogOption)
        && !orvex::sample::applyBlogFaults(
            orvex::sample::SampleBlog::of(backend), parser.value(blogOption))) {
        std::fprintf(stderr, "invalid blog faults: %s\n", qPrintable(parser.value(blogOption)));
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
