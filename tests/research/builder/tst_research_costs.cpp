/*
 * Checks how research costs are turned into text and how spending bounds are worked out, with
 * amounts in whole micro-dollars, 1'000'000 to the dollar. The first tests feed amounts, budget
 * caps and refusal reasons to formatters and compare the exact wording. The later ones build
 * previews, catalogs and presets in memory and check which source supplies a role's bound: a
 * priced preview, then a cached amount, then token limits multiplied by model prices. Several data
 * columns use a sentinel (-1, 0 or a null string) for an absent optional, which the test body
 * converts back before it calls or compares.
 */
#include "app/research/builder/orvex_research_costs.h"
#include "tests/support/test_main.h"

using namespace orvex;

using Reason = OrvexResearchPreflightReason;

// Registers the three structs as Qt metatypes so that they can be column types in addColumn and be
// read back with QFETCH. The macro belongs at global scope, which is why it stands before the
// anonymous namespace.
Q_DECLARE_METATYPE(OrvexResearchPreflightPreview)
Q_DECLARE_METATYPE(OrvexResearchRoleLimit)
Q_DECLARE_METATYPE(OrvexResearchModelPricing)

namespace {

// Leaves the other fields at their defaults. An amount of 0 acts as a bound that is not there: the
// tests expect a role with only zeros to be passed over.
OrvexResearchResolvedRole resolvedCostRole(
    const QString &roleText, qint64 firstAttempt, qint64 stageWorstCase)
{
    OrvexResearchResolvedRole role;
    role.roleText = roleText;
    role.firstAttemptMicroUsd = firstAttempt;
    role.stageWorstCaseMicroUsd = stageWorstCase;
    return role;
}

// A catalog and preset that plan "fundamentals" on one model with the given limits and prices.
struct PricedRoleFixture {
    OrvexResearchCatalog catalog;
    OrvexResearchPreset preset;

    PricedRoleFixture(const OrvexResearchRoleLimit &limit, const OrvexResearchModelPricing &pricing)
    {
        OrvexResearchModelEntry model;
        model.id = QStringLiteral("model-a");
        model.provider = QStringLiteral("maker");
        model.pricing = pricing;
        catalog.models.append(model);
        // The second model shares provider and token prices with the first and differs only in id
        // and per-call amount, so the size of a bound tells which of the two was priced.
        OrvexResearchModelEntry other = model;
        other.id = QStringLiteral("model-b");
        other.pricing.perCallFixedMicroUsd = 777;
        catalog.models.append(other);
        // Both users of the fixture pass a limit for "fundamentals", the role planned below; a
        // limit for another role would no longer belong to that plan.
        catalog.roleLimits.append(limit);
        OrvexResearchRolePlan plan;
        // Padded and written as provider/id on purpose: a bound comes out only if the target is
        // trimmed and matched against the provider and id of the model together.
        plan.primaryModel = QStringLiteral(" maker/model-a ");
        preset.roles.append({QStringLiteral("fundamentals"), plan});
    }
};

} // namespace

// Qt Test runs each private slot as a test. Where a slot has a partner with the suffix _data, that
// one fills the table first and the test then runs once per row, so the column names and types of
// the two must agree.
class ResearchCostsTest : public QObject {
    Q_OBJECT
private slots:
    void money_data()
    {
        QTest::addColumn<bool>("hasAmount");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("exact"); // a null text: none given
        QTest::addColumn<bool>("costUnknown");
        QTest::addColumn<QString>("expected");
        // At least two decimals are shown, and up to six where the amount needs them: 1'500'000
        // gives $1.50, 1'000 gives $0.001 and 1 gives $0.000001. Zeros after the second decimal
        // are dropped.
        QTest::newRow("whole cents") << true << qint64(1'500'000) << QString() << false << "$1.50";
        QTest::newRow("zero") << true << qint64(0) << QString() << false << "$0.00";
        QTest::newRow("one cent") << true << qint64(10'000) << QString() << false << "$0.01";
        QTest::newRow("tenth of a cent") << true << qint64(1'000) << QString() << false << "$0.001";
        QTest::newRow("all six digits")
            << true << qint64(1'234'567) << QString() << false << "$1.234567";
        QTest::newRow("one micro") << true << qint64(1) << QString() << false << "$0.000001";
        QTest::newRow("negative") << true << qint64(-2'500'000) << QString() << false << "-$2.50";
        QTest::newRow("no grouping")
            << true << qint64(1'234'000'000) << QString() << false << "$1234.00";
        // The lowest 64-bit value has no positive counterpart in the same type, so a formatter
        // that simply negates it before printing the digits would overflow. The row pins every
        // digit.
        QTest::newRow("lowest integer") << true << std::numeric_limits<qint64>::min() << QString()
                                        << false << "-$9223372036854.775808";
        // With both sources given the integer is used: 20'000 gives $0.02, while the text "5"
        // would have given $0.000005.
        QTest::newRow("integer wins over text")
            << true << qint64(20'000) << QStringLiteral("5") << false << "$0.02";
        QTest::newRow("none") << false << qint64(0) << QString() << false << "Unknown";
        // A text that is present but holds no whole number counts as no amount. This row and the
        // next two cover blank, fractional and sign-only input; none may come out as $0.00, which
        // would read as a real cost of nothing.
        QTest::newRow("blank text")
            << false << qint64(0) << QStringLiteral("   ") << false << "Unknown";
        QTest::newRow("not an integer")
            << false << qint64(0) << QStringLiteral("1.5") << false << "Unknown";
        QTest::newRow("sign alone")
            << false << qint64(0) << QStringLiteral("-") << false << "Unknown";
        // The flag beats a valid amount, so a cost marked as unknown is not shown as $1.50.
        QTest::newRow("cost unknown wins")
            << true << qint64(1'500'000) << QString() << true << "Unknown";
        // Surrounding blanks and leading zeros are removed before the decimal point is placed:
        // 0001230000 is 1'230'000 micro-dollars, hence $1.23.
        QTest::newRow("exact trimmed, leading zeros")
            << false << qint64(0) << QStringLiteral(" 0001230000 ") << false << "$1.23";
        // The sign is dropped when the digits are all zeros, so no "-$0.00" can appear.
        QTest::newRow("exact negative zero")
            << false << qint64(0) << QStringLiteral("-000") << false << "$0.00";
        // Thirty digits do not fit in 64 bits, so the text has to be formatted digit by digit or
        // with wider arithmetic. The last six digits, 567890, become the decimals and lose their
        // final zero.
        QTest::newRow("exact thirty digits")
            << false << qint64(0) << QStringLiteral("-123456789012345678901234567890") << false
            << "-$123456789012345678901234.56789";
    }
    void money()
    {
        QFETCH(bool, hasAmount);
        QFETCH(qint64, amount);
        QFETCH(QString, exact);
        QFETCH(bool, costUnknown);
        QFETCH(QString, expected);
        OrvexResearchMicroUsdFormat format {costUnknown, std::nullopt};
        // Tests for null, not for empty or blank, so that the row with three spaces still reaches
        // the formatter as a given text.
        if (!exact.isNull())
            format.exactMicroUsd = exact;
        QCOMPARE(
            formatOrvexResearchMicroUsd(hasAmount ? std::optional(amount) : std::nullopt, format),
            expected);
    }

    void budgetPolicy()
    {
        // The unlimited flag wins even though a cap of 5'000'000 is passed with it.
        QCOMPARE(formatOrvexResearchBudgetPolicy(true, 5'000'000), "Unlimited (server policy)");
        // A cap of 0 is reported like a missing one, not as "$0.00 effective cap".
        QCOMPARE(formatOrvexResearchBudgetPolicy(false, 0), "Cap unavailable");
        QCOMPARE(formatOrvexResearchBudgetPolicy(false, std::nullopt), "Cap unavailable");
        QCOMPARE(formatOrvexResearchBudgetPolicy(false, 25'000'000), "$25.00 effective cap");
    }

    void readinessMessages_data()
    {
        QTest::addColumn<int>("reason"); // -1: none
        QTest::addColumn<QString>("text"); // a null text: none
        QTest::addColumn<QString>("expected");
        // Each of these rows also carries an unrelated text, which must be ignored: a recognised
        // reason decides the message alone. If the text won, the result would be "Preflight
        // blocked (something else)." The row is named after the reason's wire name.
        const auto known = [](Reason reason, const char *message) {
            QTest::newRow(research::wireName(reason).data())
                << int(reason) << QStringLiteral("something_else") << QString::fromUtf8(message);
        };
        known(Reason::aiEntitlementRequired,
            "AI generation entitlement is required for this account.");
        known(Reason::pilotInvitationRequired,
            "Pilot membership is required to start new OrvexResearch runs.");
        known(Reason::generationPaused,
            "OrvexResearch run generation is currently paused by operator policy.");
        known(Reason::unsupportedInstrument,
            "Only verified active US common equities are eligible for OrvexResearch.");
        known(Reason::instrumentCheckUnavailable,
            "Instrument verification is currently unavailable for this symbol.");
        known(Reason::catalogUnavailable,
            "Server generation catalog configuration is currently unavailable.");
        known(Reason::pricingUnavailable,
            "Model pricing snapshot is unavailable for one or more selected roles.");
        known(Reason::modelPlanUnavailable,
            "Selected preset or model overrides cannot be resolved against the active catalog.");
        known(Reason::budgetBelowFirstCall,
            "Run budget cap is below the largest single-call primary bound.");
        known(Reason::budgetBelowInitialPass,
            "Run budget cap is below the initial-pass primary upper bound.");
        known(Reason::ownerDailyBudgetShortfall,
            "Remaining owner daily budget is below the effective run cap.");
        known(Reason::ownerLifetimeBudgetShortfall,
            "Remaining owner pilot lifetime budget is below the effective run cap.");
        known(Reason::quotaUnavailable, "Run quota or budget capacity is currently unavailable.");
        known(Reason::preflightSigningUnavailable,
            "Server preflight signing service is currently unavailable.");
        // These rows have no reason or Reason::unknown, the two situations in which the text
        // decides. The reason is taken as an int so that -1 can mark its absence.
        const auto raw
            = [](const char *name, int reason, const QString &text, const char *message) {
                  QTest::newRow(name) << reason << text << QString::fromUtf8(message);
              };
        const int unknown = int(Reason::unknown);
        raw("no reason, no text", -1, QString(),
            "Preflight check did not pass. Review configuration and retry.");
        raw("blank text", unknown, QStringLiteral("  "),
            "Preflight check did not pass. Review configuration and retry.");
        raw("configuration", unknown, QStringLiteral("generation_configuration_unavailable"),
            "Server generation catalog or pricing configuration is unavailable.");
        // The padding shows that the text is trimmed before it is compared with the known codes.
        raw("policy", -1, QStringLiteral(" policy_unavailable "),
            "Admission policy service is currently unavailable.");
        raw("classification", unknown, QStringLiteral("instrument_classification_unavailable"),
            "Instrument verification is currently unavailable for this symbol.");
        raw("price", unknown, QStringLiteral("price_unavailable"),
            "Model pricing snapshot is unavailable for one or more selected roles.");
        raw("owner budget", unknown, QStringLiteral("owner_budget_unavailable"),
            "Owner budget ledger is currently unavailable.");
        raw("global daily", unknown, QStringLiteral("global_daily_budget_shortfall"),
            "Global daily OrvexResearch budget has been exhausted.");
        raw("owner active", unknown, QStringLiteral("owner_active_run_limit"),
            "You have reached the maximum number of concurrent active runs.");
        raw("global active", unknown, QStringLiteral("global_active_run_limit"),
            "Global concurrent OrvexResearch run capacity is currently full.");
        raw("rate limited", unknown, QStringLiteral("submission_rate_limited"),
            "Too many run submissions in the current rate window. Please wait briefly.");
        raw("preflight required", unknown, QStringLiteral("preflight_required"),
            "Preflight revision expired or configuration changed. Re-run preflight before "
            "starting.");
        raw("new preflight required", unknown, QStringLiteral("new_research_preflight_required"),
            "Preflight revision expired or configuration changed. Re-run preflight before "
            "starting.");
        // An unrecognised code is still shown to the user, with its underscores turned into
        // spaces.
        raw("other text", unknown, QStringLiteral("foo_bar"), "Preflight blocked (foo bar).");
        // Differs from a known code only in its capitals. It gets the general wording with the
        // capitals kept, which shows that codes are compared case-sensitively.
        raw("match is exact", unknown, QStringLiteral("Policy_Unavailable"),
            "Preflight blocked (Policy Unavailable).");
    }
    void readinessMessages()
    {
        QFETCH(int, reason);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Undoes the sentinels of the table: a negative number and a null text both become an
        // empty optional, while a blank text is passed on as given.
        QCOMPARE(orvexResearchReadinessReasonMessage(
                     reason < 0 ? std::nullopt : std::optional(Reason(reason)),
                     text.isNull() ? std::nullopt : std::optional(text)),
            expected);
    }

    void pricedRule_data()
    {
        QTest::addColumn<OrvexResearchPreflightPreview>("preview");
        QTest::addColumn<bool>("priced");
        QTest::addColumn<qint64>("largest"); // 0: none

        OrvexResearchPreflightPreview amounts;
        // With no first-call amount in the budget, the largest first attempt among the roles is
        // taken: 120'000 from "bull", not 40'000 from "fundamentals".
        amounts.roles = {
            resolvedCostRole("fundamentals", 40'000, 90'000), resolvedCostRole("bull", 120'000, 0)};
        QTest::newRow("role amounts only") << amounts << true << qint64(120'000);

        // The budget's own first-call amount is preferred, not merged by maximum: 55'000 is
        // returned although a role has 120'000. The later reason rows copy this preview, so
        // everything in them except the reason speaks for a priced preview.
        OrvexResearchPreflightPreview firstCall = amounts;
        firstCall.budget.firstCallMicroUsd = 55'000;
        QTest::newRow("first call wins") << firstCall << true << qint64(55'000);

        // An initial-pass amount is enough to count as priced but says nothing about a single
        // call, so the two functions under test give different answers here.
        OrvexResearchPreflightPreview initialPassOnly;
        initialPassOnly.budget.initialPassMicroUsd = 300'000;
        QTest::newRow("initial pass only") << initialPassOnly << true << qint64(0);

        OrvexResearchPreflightPreview zeros;
        zeros.roles = {resolvedCostRole("fundamentals", 0, 0)};
        QTest::newRow("no positive amount") << zeros << false << qint64(0);

        OrvexResearchPreflightPreview primary = firstCall;
        primary.reason = Reason::pricingUnavailable;
        QTest::newRow("primary reason") << primary << false << qint64(0);

        // When the reason is not recognised, its text is examined too. Both "price_unavailable"
        // here and "pricing_unavailable" in the last row mean unpriced.
        OrvexResearchPreflightPreview primaryText = firstCall;
        primaryText.reason = Reason::unknown;
        primaryText.reasonText = QStringLiteral("price_unavailable");
        QTest::newRow("primary text") << primaryText << false << qint64(0);

        // The pricing reason stands second in the list, so looking at the first entry alone would
        // miss it. The text list below is arranged the same way.
        OrvexResearchPreflightPreview further = firstCall;
        further.reasons = {Reason::budgetBelowFirstCall, Reason::pricingUnavailable};
        QTest::newRow("further reason") << further << false << qint64(0);

        OrvexResearchPreflightPreview furtherText = firstCall;
        furtherText.reasonTexts = {QStringLiteral("quota"), QStringLiteral("pricing_unavailable")};
        QTest::newRow("further text") << furtherText << false << qint64(0);
    }
    void pricedRule()
    {
        QFETCH(OrvexResearchPreflightPreview, preview);
        QFETCH(bool, priced);
        QFETCH(qint64, largest);
        // An unpriced preview must also yield no largest call, even where its amounts are
        // positive; the reason rows check both results together.
        QCOMPARE(isOrvexResearchPreflightPriced(preview), priced);
        QCOMPARE(orvexResearchLargestSingleCallMicroUsd(preview),
            largest > 0 ? std::optional(largest) : std::nullopt);
    }

    void roleBoundFromPricing_data()
    {
        QTest::addColumn<OrvexResearchRoleLimit>("limit");
        QTest::addColumn<OrvexResearchModelPricing>("pricing");
        QTest::addColumn<qint64>("bound"); // 0: none
        constexpr qint64 big = std::numeric_limits<qint64>::max();
        // Argument order follows the struct: input, output, then reasoning tokens. The prices in
        // the rows are input, cached input, output, reasoning and per-call amount, the first four
        // per million tokens.
        const auto limit = [](qint64 input, qint64 output, qint64 reasoning) {
            return OrvexResearchRoleLimit {"fundamentals", input, output, reasoning, 0};
        };
        // One token at 1 micro-dollar per million costs a millionth of a micro-dollar, and the
        // bound is rounded up to 1. By the same rule 1'000'001 tokens give 2, while exactly
        // 1'000'000 give 1.
        QTest::newRow("one token rounds up")
            << limit(1, 0, 0) << OrvexResearchModelPricing {1, 0, 0, 0, 0} << qint64(1);
        QTest::newRow("exact million")
            << limit(1'000'000, 0, 0) << OrvexResearchModelPricing {1, 0, 0, 0, 0} << qint64(1);
        QTest::newRow("one past a million")
            << limit(1'000'001, 0, 0) << OrvexResearchModelPricing {1, 0, 0, 0, 0} << qint64(2);
        // The dearer of the two input rates is used, since a bound must hold either way: 2'000'000
        // tokens at 3 per million are 6, where the plain rate would give 2.
        QTest::newRow("cached input rate when higher")
            << limit(2'000'000, 0, 0) << OrvexResearchModelPricing {1, 3, 0, 0, 0} << qint64(6);
        // The three products add up to 1'000'000, which is exactly 1, and the per-call 10 makes
        // 11. Rounding each part up by itself would give 3 and a total of 13.
        QTest::newRow("sum before rounding")
            << limit(500'000, 300'000, 200'000) << OrvexResearchModelPricing {1, 0, 1, 1, 10}
            << qint64(11);
        QTest::newRow("per call only")
            << limit(0, 0, 0) << OrvexResearchModelPricing {0, 0, 0, 0, 250} << qint64(250);
        // Without an input, output or per-call price the model counts as unpriced, even though 10
        // reasoning tokens at 9 per million would round up to 1.
        QTest::newRow("reasoning rate alone is unpriced")
            << limit(10, 10, 10) << OrvexResearchModelPricing {0, 0, 0, 9, 0} << qint64(0);
        // Overflow has to give no bound instead of a wrapped number. Here the product of tokens
        // and rate is too large, although the value after division by a million would fit.
        QTest::newRow("product beyond 64 bits")
            << limit(big / 2, 0, 0) << OrvexResearchModelPricing {3, 0, 0, 0, 0} << qint64(0);
        // Each product fits by itself, the second being one below the maximum, but their sum does
        // not.
        QTest::newRow("sum beyond 64 bits")
            << limit(big / 2, big / 2, 0) << OrvexResearchModelPricing {1, 0, 2, 0, 0} << qint64(0);
        QTest::newRow("per call beyond 64 bits")
            << limit(1, 0, 0) << OrvexResearchModelPricing {1, 0, 0, 0, big} << qint64(0);
        // The intermediate product is 9'000'000'000'000'000'000, just under the 64-bit maximum of
        // about 9.22 times 10 to the 18th, so the overflow check must not reject it.
        QTest::newRow("large but fits")
            << limit(1'000'000'000, 0, 0) << OrvexResearchModelPricing {9'000'000'000, 0, 0, 0, 0}
            << qint64(9'000'000'000'000);
    }
    void roleBoundFromPricing()
    {
        QFETCH(OrvexResearchRoleLimit, limit);
        QFETCH(OrvexResearchModelPricing, pricing);
        QFETCH(qint64, bound);
        const PricedRoleFixture fixture(limit, pricing);
        // Cache, preview and overrides are all absent, which leaves pricing as the only source.
        // The role name is padded to check that it is trimmed before the lookup.
        QCOMPARE(orvexResearchRolePrimaryBoundMicroUsd({}, &fixture.catalog, &fixture.preset,
                     nullptr, QStringLiteral(" fundamentals "), {}),
            bound > 0 ? std::optional(bound) : std::nullopt);
    }

    void roleBoundSources()
    {
        const PricedRoleFixture fixture(
            {"fundamentals", 1'000'000, 0, 0, 0}, OrvexResearchModelPricing {4, 0, 0, 0, 0});
        const auto bound
            = [&](const QMap<QString, qint64> &cached, const OrvexResearchPreflightPreview *preview,
                  const QMap<QString, OrvexResearchRoleOverride> &overrides = {}) {
                  return orvexResearchRolePrimaryBoundMicroUsd(cached, &fixture.catalog,
                      &fixture.preset, preview, QStringLiteral("fundamentals"), overrides);
              };
        QCOMPARE(bound({}, nullptr), 4);

        // An override names another model; its per-call amount adds to the token cost.
        OrvexResearchRoleOverride override;
        override.modelId = QStringLiteral(" model-b ");
        // The override is matched by id alone, without the provider. 1'000'000 tokens at 4 per
        // million make 4, and the per-call 777 brings the bound to 781.
        QCOMPARE(bound({}, nullptr, {{QStringLiteral("fundamentals"), override}}), 781);

        // The cache wins over pricing unless its amount is not positive.
        QCOMPARE(bound({{QStringLiteral("fundamentals"), 900}}, nullptr), 900);
        QCOMPARE(bound({{QStringLiteral("fundamentals"), 0}}, nullptr), 4);

        // A priced preview wins; its first matching role with a positive bound is taken, first
        // attempt before stage worst case.
        OrvexResearchPreflightPreview preview;
        // The first entry has no positive amount and is skipped. The second has no first attempt,
        // so its stage worst case of 5'000 is used, and the third, with 7, is not reached.
        preview.roles = {resolvedCostRole(" fundamentals ", 0, 0),
            resolvedCostRole("fundamentals", 0, 5'000), resolvedCostRole("fundamentals", 7, 8)};
        QCOMPARE(bound({{QStringLiteral("fundamentals"), 900}}, &preview), 5'000);

        // An unpriced preview is passed over.
        preview.reason = Reason::pricingUnavailable;
        QCOMPARE(bound({{QStringLiteral("fundamentals"), 900}}, &preview), 900);

        // Without catalog or preset nothing is computed.
        QCOMPARE(orvexResearchRolePrimaryBoundMicroUsd(
                     {}, &fixture.catalog, nullptr, nullptr, QStringLiteral("fundamentals"), {}),
            std::nullopt);
        // A model target that no catalog model has.
        override.modelId = QStringLiteral("maker/missing");
        // A missing override target gives no bound; it does not fall back to the planned model,
        // which would give 4.
        QCOMPARE(bound({}, nullptr, {{QStringLiteral("fundamentals"), override}}), std::nullopt);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the generated .moc has to be included
// here, after the class, for its meta-object code to be compiled.
ORVEX_TEST_MAIN(ResearchCostsTest)
#include "tst_research_costs.moc"
