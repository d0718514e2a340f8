/*
 * Reads strategy lab runs and compile answers from JSON and answers questions about a run's state.
 * A run copies a few fields into members and keeps the whole object beside them; the status checks
 * use the member, while fingerprint, progress, trial number and rerun metrics are looked up in the
 * object on each call. A compile answer becomes either a compiled or a refused outcome, and an
 * answer that fits neither throws.
 */
#include "app/strategylab/strategy_lab_run.h"

#include "app/core/json_read.h"
#include "app/strategylab/strategy_lab_fields.h"

namespace orvex {

using namespace strategylab;

namespace {

bool statusIn(const QString &status, std::initializer_list<QStringView> statuses)
{
    return std::ranges::any_of(statuses, [&](QStringView each) { return status == each; });
}

} // namespace

std::optional<StrategyLabProgress> StrategyLabProgress::fromJson(const boost::json::value *value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const boost::json::object &object = value->get_object();
    return StrategyLabProgress {stringValue(field(object, "message")),
        stringValue(field(object, "stage")), wholeNumber(field(object, "completed")),
        wholeNumber(field(object, "total"))};
}

// The id must be present and not empty; the other fields have fallbacks. A missing status reads as
// "compile_failed", which is neither confirmed nor polled, so such a run is not read again.
std::optional<StrategyLabRun> StrategyLabRun::fromJson(const boost::json::value *value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const boost::json::object &object = value->get_object();
    const QString id = stringValue(field(object, "id")).value_or(QString());
    if (id.isEmpty())
        return std::nullopt;
    // The values follow the member order of the struct, and the last one copies the whole object
    // so that the run does not depend on the parsed document.
    return StrategyLabRun {id, stringValue(field(object, "prompt")).value_or(QString()),
        stringValue(field(object, "status")).value_or(QStringLiteral("compile_failed")),
        stringValue(field(object, "error_message")), object};
}

QList<StrategyLabRun> StrategyLabRun::listFrom(const boost::json::value *value)
{
    QList<StrategyLabRun> runs;
    if (!value || !value->is_array())
        return runs;
    for (const boost::json::value &element : value->get_array()) {
        if (std::optional<StrategyLabRun> run = fromJson(&element))
            runs.append(std::move(*run));
    }
    return runs;
}

// Compares the kept objects, not the members, so a difference in a field that has no member, such
// as "progress_json", also makes two runs differ.
bool StrategyLabRun::operator==(const StrategyLabRun &other) const
{
    return strategylab::sameJson(json, other.json);
}

// Covers the three polled statuses and the two end states "succeeded" and "failed". A status added
// to the polled list most likely belongs here too.
bool StrategyLabRun::confirmed() const
{
    return statusIn(status, {u"queued", u"running", u"cancelling", u"succeeded", u"failed"});
}

bool StrategyLabRun::awaitingConfirmation() const
{
    return status == u"awaiting_confirmation";
}

QString StrategyLabRun::statusLabel() const
{
    QStringList words = status.split(u'_', Qt::SkipEmptyParts);
    // Skipping empty parts guarantees that each word has a first character to index. For example
    // "compile_failed" splits into "compile" and "failed" and joins as "Compile Failed"; an empty
    // status gives an empty label.
    for (QString &word : words)
        word[0] = word[0].toUpper();
    return words.join(u' ');
}

QString StrategyLabRun::fingerprint() const
{
    return stringValue(field(json, "fingerprint")).value_or(QString());
}

bool StrategyLabRun::polled() const
{
    return statusIn(status, {u"queued", u"running", u"cancelling"});
}

std::optional<StrategyLabProgress> StrategyLabRun::progress() const
{
    return StrategyLabProgress::fromJson(field(json, "progress_json"));
}

std::optional<qint64> StrategyLabRun::trialNumber() const
{
    return wholeNumber(field(json, "trial_number"));
}

std::optional<QStringList> StrategyLabRun::rerunMetrics() const
{
    const boost::json::object registry = objectValue(field(json, "registry_status"));
    // A missing state compares unequal to the text and also ends here. No value means that no
    // rerun is needed, whereas an empty list means that one is needed but no metrics were named.
    if (stringValue(field(registry, "state")) != QStringLiteral("needs_rerun"))
        return std::nullopt;
    return cleanStrings(field(registry, "affected_metrics"));
}

StrategyLabReady StrategyLabReady::fromJson(const boost::json::object &answer)
{
    return {StrategyLabRun::listFrom(field(answer, "recent_runs"))};
}

StrategyLabCompileOutcome strategyLabCompileOutcome(const boost::json::object &answer)
{
    const std::optional<QString> decision = stringValue(field(answer, "decision"));
    if (decision == QStringLiteral("supported")) {
        std::optional<StrategyLabRun> run = StrategyLabRun::fromJson(field(answer, "run"));
        const boost::json::value *spec = field(answer, "spec");
        // The run check also fails for a run object without an id, because the run reader gives
        // nothing for it.
        if (!run || !spec || !spec->is_object())
            throw StrategyLabFormatError("compile answer without a run or spec");
        return StrategyLabCompiled {std::move(*run), spec->get_object(),
            stringValue(field(answer, "deterministic_echo")).value_or(QString())};
    }
    if (decision == QStringLiteral("refused")) {
        const boost::json::value *closest = field(answer, "closest_spec");
        // Nothing is mandatory in a refusal: a closest spec that is not an object is dropped, a
        // missing reason becomes an empty text, and the remaining fields stay unset.
        return StrategyLabRefused {
            closest && closest->is_object() ? std::optional(closest->get_object()) : std::nullopt,
            stringValue(field(answer, "refusal_reason")).value_or(QString()),
            stringValue(field(answer, "closest_supported_prompt")),
            stringValue(field(answer, "closest_spec_echo")), stringValue(field(answer, "run_id"))};
    }
    // A missing decision matches neither branch and also ends here, with nothing after the prefix
    // of the message.
    throw StrategyLabFormatError(
        "unknown compile decision " + json::toStdString(decision.value_or(QString())));
}

boost::json::object strategyLabCompileBody(const QString &prompt)
{
    return {{"prompt", json::toStdString(prompt.trimmed())}};
}

} // namespace orvex
