#pragma once

#include <QString>
#include <boost/json.hpp>

#include <optional>
#include <string_view>

namespace orvex::sample {

class SampleBackend;

// The signed-in user's profile names, server preferences (chart overlays among them) and
// favourites alert rules, kept per user for the backend's lifetime.
void installAccountRoutes(SampleBackend &backend);
// A user's stored server preference, or none.
std::optional<boost::json::value> storedPreference(
    SampleBackend &backend, const QString &userId, std::string_view name);

} // namespace orvex::sample
