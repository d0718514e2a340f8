/*
 * Reads one evidence-preparation job from the server's JSON and tells from its status text whether
 * it has ended.
 */
#include "app/research/orvex_research_preparation_job.h"

#include "app/research/orvex_research_json.h"

namespace orvex {

using research::at;
using research::textForm;

OrvexResearchPreparationJob OrvexResearchPreparationJob::fromJson(const json::Object &object)
{
    OrvexResearchPreparationJob job;
    job.id = textForm(at(object, "id"));
    // The field's initial "unknown" serves as the fallback, so a job without a status is not
    // terminal.
    job.status = textForm(at(object, "status"), job.status);
    job.symbol = textForm(at(object, "symbol"));
    job.configHash = textForm(at(object, "config_hash"));
    job.planHash = textForm(at(object, "plan_hash"));
    job.reason = research::textOrNone(at(object, "reason"));
    job.progress = research::asObject(at(object, "progress"));
    job.qualification = research::asObject(at(object, "qualification"));
    return job;
}

bool OrvexResearchPreparationJob::isTerminal() const
{
    // The comparison is exact and case-sensitive; "Failed" would count as still in progress.
    return status == u"succeeded" || status == u"blocked" || status == u"failed"
        || status == u"canceled";
}

} // namespace orvex
