#pragma once

#include <QString>
#include <boost/json.hpp>

#include <optional>

namespace orvex::sample {

// The sample backend's user directory beyond the two accounts that can sign in: generated
// deterministically, with some disabled accounts, two more administrators, and details.
struct AdminDirectory {
    static int size();
    static QString idAt(int index);
    static std::optional<int> indexOf(const QString &id);
    // The user list row ("id", "email", "display_name", dates, "is_admin", "disabled_at",
    // "llm_features_enabled").
    static boost::json::object row(int index);
    // "preferences" (secrets masked), "hidden_keys", "favorites" and "recent_views".
    static boost::json::object extras(int index);
};

} // namespace orvex::sample
