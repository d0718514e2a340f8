#pragma once

#include "app/app_export.h"

#include <QString>
#include <boost/json.hpp>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace orvex {

// The one writer of preferences files in the process. Every store reads the file afresh, sets
// its keys and replaces the file through a temporary file (write, flush, rename), so a crash or
// a full disk mid-write leaves the old file whole. A file that cannot be decoded is moved aside
// ("<name>.unreadable", numbered when taken) before the new one is written.
class ORVEX_APP_EXPORT PreferencesFile {
public:
    using Member = std::pair<std::string_view, boost::json::value>;

    // The stored object; nothing when the file is missing, unreadable, undecodable or not an
    // object.
    static std::optional<boost::json::object> read(const QString &path);
    // Stores the members over the file's other keys; the failure's text when it could not.
    static std::optional<QString> store(const QString &path, std::vector<Member> members);
};

} // namespace orvex
