/*
 * Reads the rows and pages of the saved-runs history from JSON. A page reads each element of
 * "runs" through the row reader and keeps the cursor for the next page. A row looks in its own
 * fields first and falls back to its "config" object for preset and horizon, keeping the raw text
 * beside each parsed status, preset, mode-independent time and cutoff.
 */
#include "app/research/orvex_research_history.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

using research::at;
using research::firstNonNull;
using research::textOr;

OrvexResearchRunSummary OrvexResearchRunSummary::fromJson(const json::Object &object)
{
    const json::Object &config = research::asObject(at(object, "config"));
    OrvexResearchRunSummary summary;
    summary.id = textOr(at(object, "id"));
    summary.symbol = textOr(at(object, "symbol"));
    summary.rawStatus = textOr(at(object, "status"));
    summary.status = research::fromWire<OrvexResearchRunStatus>(summary.rawStatus);
    // The preset may be an object with an "id" or a plain value, in the row or else in the config.
    const json::Value *preset = at(object, "preset");
    if (!preset)
        preset = at(config, "preset");
    if (preset && preset->is_object()) {
        summary.rawPresetId = textOr(at(preset->get_object(), "id"));
    } else {
        const json::Value *presetId = at(object, "preset_id");
        // "preset_id" wins over a plain "preset" value.
        summary.rawPresetId = textOr(presetId ? presetId : preset);
    }
    summary.presetId = research::fromWire<OrvexResearchPresetId>(summary.rawPresetId);
    // A horizon in the row that is not an object is passed over for the config's.
    const json::Value *horizon = at(object, "horizon");
    summary.horizon = OrvexResearchHorizon::fromJson(
        research::asObject(horizon && horizon->is_object() ? horizon : at(config, "horizon")));
    summary.rawCreatedAt = textOr(at(object, "created_at"));
    summary.createdAt = research::asUtcTime(summary.rawCreatedAt);
    // A row without a mode is a refreshed run.
    summary.inputMode = research::fromWire<OrvexResearchInputMode>(
        textOr(at(object, "input_mode"), QStringLiteral("refresh")));
    // Needs the creation time read above: a row without any cutoff takes that as its cutoff.
    summary.rawEvidenceCutoff
        = textOr(firstNonNull(object, {"evidence_cutoff", "cutoff"}), summary.rawCreatedAt);
    if (!summary.rawEvidenceCutoff.isEmpty())
        summary.evidenceCutoff = research::asUtcTime(summary.rawEvidenceCutoff);
    return summary;
}

OrvexResearchRunHistoryPage OrvexResearchRunHistoryPage::fromJson(const json::Object &object)
{
    OrvexResearchRunHistoryPage page;
    for (const json::Value &element : research::asList(at(object, "runs")))
        page.runs.append(OrvexResearchRunSummary::fromJson(research::asObject(&element)));
    page.nextCursor = research::textOrNone(at(object, "next_cursor"));
    return page;
}

} // namespace orvex
