/*
 * Drives the research builder controller from opening through symbol search, edits and preflight
 * to confirmation, against the sample service. A run can be submitted only with a current
 * preflight, the user's consent and the typed ticker, and the tests check what takes each of these
 * away again. Where calls overlap, tasks are started without being awaited, some are held in the
 * client, and only the newest answer may count. Each test builds its own fixture, so no builder
 * state passes from one to the next.
 */
#include "tests/research/builder/research_builder_fixture.h"
#include "tests/support/test_main.h"

#include <functional>

using namespace orvex;
using orvex::test::await;
using orvex::test::ResearchBuilderFixture;
using Builder = OrvexResearchBuilderController;

namespace {

// An edit applied to a confirmed builder, and whether it must cost that builder its preflight and
// consent.
struct BuilderEdit {
    const char *name;
    std::function<void(Builder &)> apply;
    bool changesConfiguration;
};

// The edits are measured against what `confirmed` leaves behind: ALPN, a duration of 12 and a cap
// of 5.00. Typing " alpn " again or setting the same question changes nothing, 20 is not an
// offered duration, and fundamentals is a required analyst that cannot be switched off, so these
// four must leave the confirmation alone.
const QList<BuilderEdit> &builderEdits()
{
    // Static, so the returned reference and the row names stay valid for the data function and for
    // each run of the test.
    static const QList<BuilderEdit> edits {
        {"question", [](Builder &b) { b.setQuestion(QStringLiteral("Why now?")); }, true},
        {"same question", [](Builder &b) { b.setQuestion(b.question()); }, false},
        {"budget cap", [](Builder &b) { b.setBudgetCapUsdInput(QStringLiteral("6")); }, true},
        {"horizon style",
            [](Builder &b) { b.selectHorizonStyle(OrvexResearchHorizonStyle::trading); }, true},
        {"horizon duration", [](Builder &b) { b.selectHorizonDuration(36); }, true},
        {"duration not offered", [](Builder &b) { b.selectHorizonDuration(20); }, false},
        {"fallback policy",
            [](Builder &b) { b.setFallbackPolicy(OrvexResearchFallbackPolicy::disabled); }, true},
        {"optional analyst", [](Builder &b) { b.toggleOptionalAnalyst(QStringLiteral("news")); },
            true},
        {"required analyst",
            [](Builder &b) { b.toggleOptionalAnalyst(QStringLiteral("fundamentals")); }, false},
        {"symbol typed", [](Builder &b) { b.updateSymbolQuery(QStringLiteral("ALP")); }, true},
        {"symbol retyped", [](Builder &b) { b.updateSymbolQuery(QStringLiteral(" alpn ")); },
            false},
    };
    return edits;
}

} // namespace

class ResearchBuilderControllerTest : public QObject {
    Q_OBJECT
private slots:
    // Given only a symbol, the builder fills in the preset, cap and fallback policy itself; the
    // horizon is the one part it leaves to the user.
    void opensWithTheCatalogDefaults()
    {
        ResearchBuilderFixture f;
        Builder &builder = f.open(QStringLiteral(" alpn "));
        QCOMPARE(builder.selectedSymbol()->symbol, QStringLiteral("ALPN"));
        // The setup gave no name, so having one shows that the symbol was looked up.
        QVERIFY(builder.selectedSymbol()->name.has_value());
        QVERIFY(builder.presetId().has_value());
        QCOMPARE(builder.budgetCapUsdInput(), QStringLiteral("5.00"));
        QCOMPARE(builder.fallbackPolicy(), OrvexResearchFallbackPolicy::presetFallbacks);
        // Still incomplete, because no horizon has been chosen.
        QVERIFY(!builder.localConfig());
        QCOMPARE(builder.catalogDenialMessage(), std::nullopt);

        // No style has been chosen yet, so the duration brings one along: 60 is taken as trading
        // sessions.
        builder.selectHorizonDuration(60);
        QCOMPARE(builder.horizonStyle(), OrvexResearchHorizonStyle::trading);
        QCOMPARE(builder.horizonUnit(), OrvexResearchHorizonUnit::sessions);
        // Both styles offer 60, so the number survives the change and only its unit turns from
        // sessions into months.
        builder.selectHorizonStyle(OrvexResearchHorizonStyle::investing);
        QCOMPARE(builder.horizonDuration(), 60);
        QCOMPARE(builder.horizonUnit(), OrvexResearchHorizonUnit::months);
        const auto config = builder.localConfig();
        QVERIFY(config);
        QCOMPARE(config->budgetCapMicroUsd, 5'000'000);
        // Only the required analysts, since no optional one was switched on.
        QCOMPARE(config->analysts, QStringList({"fundamentals", "market"}));
        // Empty parts keep their place between the bars, so a value cannot slide into its
        // neighbour's position and make two different configurations look alike. The preset's id
        // and version come from the catalog and are filled in from the configuration itself.
        QCOMPARE(Builder::configFingerprint(*config),
            QStringLiteral("ALPN|investing:60:months|%1:%2|fundamentals,market||5000000|"
                           "preset_fallbacks|")
                .arg(config->rawPresetId, config->presetVersion.value_or(QString())));
    }

    // The draft is untidy on purpose, with stray blanks, a blank model and a required analyst
    // missing, to show what the builder cleans up when it takes a draft over.
    void clonesStartFromTheDraft()
    {
        ResearchBuilderFixture f;
        OrvexResearchRunConfig config;
        config.symbol = QStringLiteral(" alpn");
        config.horizon = {OrvexResearchHorizonStyle::investing, QStringLiteral("investing"), 36,
            OrvexResearchHorizonUnit::months, QStringLiteral("months")};
        config.rawPresetId = QStringLiteral("balanced");
        config.analysts
            = {QStringLiteral(" sentiment "), QStringLiteral("market"), QStringLiteral("news")};
        // This key is trimmed to "bull"; the entry after it names only a blank model and is
        // dropped.
        config.roleOverrides.insert(QStringLiteral(" bull"), {QStringLiteral("maker/model"), {}});
        config.roleOverrides.insert(QStringLiteral("bear"), {QStringLiteral("  "), {}});
        config.budgetCapMicroUsd = 1'234'500;
        config.fallbackPolicy = OrvexResearchFallbackPolicy::disabled;
        // No symbol is passed beside the draft, so ALPN can only have come from the draft.
        Builder &builder = f.open(std::nullopt,
            OrvexResearchCloneDraft {
                QStringLiteral("7d8f9a0b-1c2d-4e3f-8a9b-0c1d2e3f4a5b"), config});
        QVERIFY(builder.isCloneMode());
        QCOMPARE(builder.selectedSymbol()->symbol, QStringLiteral("ALPN"));
        // The draft's order is kept, and market is left out because it is required, not optional.
        QCOMPARE(builder.optionalAnalysts(), QStringList({"sentiment", "news"}));
        QCOMPARE(builder.roleOverrides().keys(), QStringList({"bull"}));
        // 1,234,500 micro-dollars, written with as many decimals as it needs.
        QCOMPARE(builder.budgetCapUsdInput(), QStringLiteral("1.2345"));
        // The draft's cap counts as the user's own, and the catalog's 5.00 has not replaced it.
        QVERIFY(builder.budgetCapEdited());
        // The catalog's default policy is for new runs only.
        QCOMPARE(builder.fallbackPolicy(), OrvexResearchFallbackPolicy::disabled);
        // Fundamentals is back although the draft lacked it, and the full list is sorted.
        QCOMPARE(builder.selectedAnalysts(),
            QStringList({"fundamentals", "market", "news", "sentiment"}));
    }

    void symbolSearchVerdicts_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("error");
        QTest::newRow("exact hit") << "alpn"
                                   << "ALPN"
                                   << "";
        QTest::newRow("no hit") << "zzzz"
                                << ""
                                << "No verified active US common equity matched \"ZZZZ\".";
    }
    void symbolSearchVerdicts()
    {
        QFETCH(QString, query);
        QFETCH(QString, selected);
        QFETCH(QString, error);
        ResearchBuilderFixture f;
        // Opened without a symbol, so a selection can only come from the submitted query.
        Builder &builder = f.open(std::nullopt);
        await(builder.onSymbolSearchSubmitted(query));
        // An empty string stands for no selection, and in the next check for no error.
        QCOMPARE(builder.selectedSymbol() ? builder.selectedSymbol()->symbol : QString(), selected);
        QCOMPARE(builder.symbolError().value_or(QString()), error);
        QVERIFY(!builder.symbolSearching());
    }

    void aSelectedSymbolWithoutHitsIsDropped()
    {
        ResearchBuilderFixture f;
        Builder &builder = f.ready();
        QVERIFY(builder.isPreflightCurrent());
        // The service stops offering it: the selection goes and the preflight with it.
        builder.selectSymbol({QStringLiteral("zzzz"), std::nullopt});
        // The query is the selected symbol itself, so an empty answer means the selection is not
        // eligible. That brings a different sentence from the one for a typed query without a
        // match.
        await(builder.searchSymbols(QStringLiteral("ZZZZ")));
        QVERIFY(!builder.selectedSymbol());
        QCOMPARE(builder.symbolError(),
            QStringLiteral("Only verified active US common equities are eligible for "
                           "OrvexResearch."));
        // The horizon and preset are still set; the missing symbol alone makes the configuration
        // incomplete.
        QVERIFY(!builder.localConfig());
    }

    void anOlderSearchAnswerIsDropped()
    {
        ResearchBuilderFixture f;
        Builder &builder = f.open(std::nullopt);
        // Started but not awaited: a QCoro task runs at once up to its first suspension, so this
        // search begins before the next one.
        auto older = builder.searchSymbols(QStringLiteral("ALPN"));
        await(builder.searchSymbols(QStringLiteral("ZZZZ")));
        await(std::move(older));
        // ALPN would have been an exact hit, so the empty selection shows that the older answer
        // was not applied, whichever arrived first.
        QVERIFY(!builder.selectedSymbol());
        QVERIFY(builder.symbolError()->contains(QStringLiteral("ZZZZ")));
    }

    void editsInvalidateWhatDependsOnThem_data()
    {
        // The row carries an index into builderEdits, because a column's type must be known to
        // Qt's meta-type system and BuilderEdit is not registered.
        QTest::addColumn<int>("edit");
        for (int i = 0; i < builderEdits().size(); ++i)
            QTest::newRow(builderEdits()[i].name) << i;
    }
    void editsInvalidateWhatDependsOnThem()
    {
        QFETCH(int, edit);
        const BuilderEdit &row = builderEdits()[edit];
        ResearchBuilderFixture f;
        Builder &builder = f.confirmed();
        QVERIFY(builder.confirmedOptIn());
        row.apply(builder);
        QCOMPARE(builder.confirmedOptIn(), !row.changesConfiguration);
        QCOMPARE(builder.isPreflightCurrent(), !row.changesConfiguration);
        // An edit makes the preview out of date but does not remove it, so it can still be shown.
        QVERIFY(builder.preview());
        QCOMPARE(builder.canSubmit(), !row.changesConfiguration);
    }

    void overridesFollowPresetAndAnalysts()
    {
        ResearchBuilderFixture f;
        Builder &builder = f.ready();
        builder.toggleOptionalAnalyst(QStringLiteral("sentiment"));
        builder.setRoleModelOverride(QStringLiteral(" sentiment "), QStringLiteral("maker/x"));
        builder.setRoleModelOverride(QStringLiteral("bull"), QStringLiteral("maker/y"));
        QCOMPARE(builder.roleOverrides().keys(), QStringList({"bull", "sentiment"}));
        // Switching the analyst off takes its override along, while the one for bull, which is no
        // analyst switched here, stays.
        builder.toggleOptionalAnalyst(QStringLiteral("sentiment"));
        QCOMPARE(builder.roleOverrides().keys(), QStringList({"bull"}));
        builder.resetRoleOverrides();
        QVERIFY(builder.roleOverrides().isEmpty());
    }

    void catalogReloadInvalidatesOnlyWhenItChanged()
    {
        ResearchBuilderFixture f;
        Builder &builder = f.confirmed();
        // The same catalog read again: reloading by itself must not cost the user the
        // confirmation.
        await(builder.loadCatalog());
        QVERIFY(builder.confirmedOptIn());
        QVERIFY(builder.isPreflightCurrent());

        // One step in the price revision is enough, since the preflight was made under the earlier
        // prices.
        ++f.service->catalog().priceRevision;
        await(builder.loadCatalog());
        QVERIFY(!builder.confirmedOptIn());
        QVERIFY(builder.isPreflightStale());
    }

    void preflightNeedsACompleteConfiguration_data()
    {
        QTest::addColumn<QString>("cap");
        QTest::addColumn<int>("questionLength");
        QTest::addColumn<bool>("horizon");
        QTest::addColumn<QString>("message");
        QTest::newRow("no horizon")
            << "5" << 0 << false
            << "Select a verified symbol, explicit horizon, and configured preset before running "
               "preflight.";
        // As dollars this fits 64 bits, but times 1,000,000 it does not, so it is refused like
        // unreadable text.
        QTest::newRow("cap overflows")
            << "9223372036855" << 0 << true
            << "Enter a valid positive USD amount (up to 6 decimal places).";
        QTest::newRow("cap above maximum")
            << "25" << 0 << true << "Budget cap cannot exceed $20.00.";
        QTest::newRow("question over limit")
            << "5" << 2001 << true << "Research question cannot exceed 2000 characters.";
    }
    void preflightNeedsACompleteConfiguration()
    {
        QFETCH(QString, cap);
        QFETCH(int, questionLength);
        QFETCH(bool, horizon);
        QFETCH(QString, message);
        ResearchBuilderFixture f;
        Builder &builder = f.open();
        // The symbol and preset come from open, so in the row without a horizon that is the only
        // part missing.
        if (horizon)
            builder.selectHorizonDuration(12);
        builder.setBudgetCapUsdInput(cap);
        builder.setQuestion(QString(questionLength, QLatin1Char('q')));
        // A refusal returns nothing and leaves its reason in readinessError.
        QCOMPARE(await(builder.checkReadiness()), std::nullopt);
        QCOMPARE(builder.readinessError(), message);
        // The refusal is made in the builder itself, before any request is sent.
        QCOMPARE(
            f.session->backend.requestCount(QStringLiteral("/api/v1/orvex-research/preflight")), 0);
    }

    void questionLimitCountsCodePoints()
    {
        ResearchBuilderFixture f;
        Builder &builder = f.open();
        builder.selectHorizonDuration(12);
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        // Each emoji takes two UTF-16 units, so this text has a QString size of 4000 and still
        // just meets the limit of 2000.
        builder.setQuestion(emoji.repeated(2000));
        QVERIFY(builder.localConfig());
        builder.setQuestion(emoji.repeated(2001));
        QVERIFY(builder.isQuestionOverLimit());
        QVERIFY(!builder.localConfig());
    }

    // Three checks overlap, and the first two lose for different reasons: one because the
    // configuration was edited after it started, the other only because a newer check followed.
    void stalePreflightAnswersAreDropped()
    {
        ResearchBuilderFixture f;
        Builder &builder = f.open();
        builder.selectHorizonDuration(12);
        // With the operation held, all three checks are waiting at once, so the edit falls surely
        // between request and answer.
        f.research->hold.held.insert(QStringLiteral("preflight"));
        auto edited = builder.checkReadiness();
        builder.setQuestion(QStringLiteral("Edited meanwhile"));
        // This and the next check ask about the same configuration, so only their order can tell
        // them apart.
        auto older = builder.checkReadiness();
        auto newest = builder.checkReadiness();
        // Resumes the waiting checks in the order they were started, so the dropped answers come
        // in before the one that counts.
        f.research->hold.release(QStringLiteral("preflight"));
        QCOMPARE(await(std::move(edited)), std::nullopt);
        QCOMPARE(await(std::move(older)), std::nullopt);
        QVERIFY(await(std::move(newest)));
        QVERIFY(!builder.checkingReadiness());
        QVERIFY(builder.isPreflightCurrent());
    }

    void mismatchedSymbolIsRefused()
    {
        ResearchBuilderFixture f;
        // The mixed case shows up unchanged in the message, which quotes the symbol as the server
        // sent it.
        f.research->preflightSymbol = QStringLiteral("Msft");
        Builder &builder = f.ready();
        // The refused answer is not kept, not even as an out-of-date preview.
        QVERIFY(!builder.preview());
        QCOMPARE(builder.readinessError(),
            QStringLiteral("Server preflight returned a mismatched symbol (Msft). Please retry."));
    }

    void preflightExpiresAfterFiveMinutes()
    {
        ResearchBuilderFixture f;
        Builder &builder = f.confirmed();
        // One second short of five minutes: consent and preflight both still hold.
        f.clock.advance(std::chrono::seconds(299));
        QVERIFY(builder.canConfirm());
        QVERIFY(builder.canSubmit());
        // At exactly 300 seconds the preflight has expired, so the limit itself no longer counts
        // as valid.
        f.clock.advance(std::chrono::seconds(1));
        QVERIFY(builder.isPreflightExpired());
        QVERIFY(!builder.canConfirm());
        QCOMPARE(await(builder.submit()), std::nullopt);
        QCOMPARE(builder.submitError(),
            QStringLiteral("Preflight revision expired or configuration changed. Please re-run "
                           "preflight before starting."));
        // The consent is gone as well, so after a new preflight the user has to agree again.
        QVERIFY(!builder.confirmedOptIn());
        QCOMPARE(f.runsMade(), 0);
    }

    void confirmationNeedsTheTickerAndAReadyPreview()
    {
        ResearchBuilderFixture f;
        Builder &builder = f.open();
        // Consent given before there is a preflight is ignored, not remembered for later.
        builder.setConfirmedOptIn(true);
        QVERIFY(!builder.confirmedOptIn());
        // Works on the builder already open, so the `builder` reference stays good.
        f.ready();
        builder.setTypedConfirmationSymbol(QStringLiteral(" alpn "));
        QVERIFY(builder.isTickerConfirmationMatching());
        // The ticker matches and the preflight is current, yet without consent nothing can be
        // submitted.
        QVERIFY(!builder.canSubmit());
        builder.setConfirmedOptIn(true);
        QVERIFY(builder.canSubmit());
    }

    // The controller is destroyed while its preflight is suspended in the client; the coroutine
    // must then end with nothing and must not announce a change.
    void destroyedMidPreflight()
    {
        ResearchBuilderFixture f;
        f.open().selectHorizonDuration(12);
        int notices = 0;
        QObject::connect(f.controller.get(), &Builder::changed, [&notices] { ++notices; });
        f.research->hold.held.insert(QStringLiteral("preflight"));
        auto pending = f.controller->checkReadiness();
        // The client outlives this, because the fixture shares ownership of it, so the held call
        // can still be resumed.
        f.controller.reset();
        // Counted after the reset, so anything announced up to that point does not blur the check.
        const int before = notices;
        f.research->hold.release(QStringLiteral("preflight"));
        QCOMPARE(await(std::move(pending)), std::nullopt);
        QCOMPARE(notices, before);
    }
};

ORVEX_TEST_MAIN(ResearchBuilderControllerTest)
#include "tst_research_builder_controller.moc"
