/*
 * Accepts batches of usage events over POST and answers 202 with the number taken. A request
 * passes the session check, then validBatch, which returns either the whole events array or
 * nothing, so one bad event turns the entire batch away. Accepted batches go to the caller's log,
 * if one was given; the route keeps that pointer, so the log must outlive it.
 */
#include "sample_backend/client_events_routes.h"

#include "sample_backend/sample_accounts.h"
#include "sample_backend/sample_backend.h"

#include <set>

namespace orvex::sample {

namespace {

bool knownName(const boost::json::value &name)
{
    static const std::set<std::string_view> names {"widget_viewed", "panel_opened", "template_used",
        "evidence_pinned", "vaun_session", "command_transport_failed"};
    return name.is_string() && names.contains(std::string_view(name.as_string()));
}

std::optional<boost::json::array> validBatch(const HttpRequest &request)
{
    // An oversized body is turned away before jsonBody is asked for it.
    if (request.body.size() > 8192)
        return std::nullopt;
    const auto body = request.jsonBody();
    if (!body || !body->is_object())
        return std::nullopt;
    const auto *events = body->as_object().if_contains("events");
    if (!events || !events->is_array() || events->as_array().empty()
        || events->as_array().size() > 100)
        return std::nullopt;
    for (const auto &event : events->as_array()) {
        const auto *object = event.if_object();
        // Exactly two members, with both props and name present, leaves no room for an extra key.
        if (!object || object->size() != 2 || !object->contains("props")
            || !object->at("props").is_object() || !object->contains("name")
            || !knownName(object->at("name")))
            return std::nullopt;
    }
    return events->as_array();
}

} // namespace

void installClientEventsRoutes(SampleBackend &backend, ClientEventsLog *log)
{
    backend.route(SampleBackend::Method::Post, QStringLiteral("/api/v1/client-events"),
        [log, &accounts = SampleAccounts::of(backend)](const HttpRequest &request) {
            if (auto refusal = accounts.requireSession(request))
                return *refusal;
            auto batch = validBatch(request);
            if (!batch)
                return HttpResponse::error(400, QStringLiteral("The usage events were not valid."),
                    QStringLiteral("invalid_events"));
            // Counted before the move below, which may leave the batch empty.
            const auto accepted = batch->size();
            if (log)
                log->push_back(std::move(*batch));
            return HttpResponse::json(boost::json::object {{"accepted", accepted}}, 202);
        });
}

} // namespace orvex::sample
