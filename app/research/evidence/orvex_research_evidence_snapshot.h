#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace orvex {

enum class OrvexResearchSnapshotKind { text, number, boolean, nullValue, empty };

// One value of a frozen snapshot as the evidence views list it.
struct OrvexResearchSnapshotRow {
    QString pointer; // RFC 6901; "" for the whole item
    OrvexResearchSnapshotKind kind = OrvexResearchSnapshotKind::text;
    QString text;
    bool shortened = false;

    bool operator==(const OrvexResearchSnapshotRow &) const = default;
};

struct OrvexResearchSnapshotRows {
    QList<OrvexResearchSnapshotRow> rows;
    int omitted = 0;
};

// Rows are capped so that a huge snapshot cannot stall the window; deep nesting stops at a
// marker row.
inline constexpr int kOrvexResearchSnapshotRowLimit = 200;
inline constexpr int kOrvexResearchSnapshotDepthLimit = 12;

// The snapshot's values depth first, in the object's own order, with the count of rows past the
// limit.
ORVEX_APP_EXPORT OrvexResearchSnapshotRows flattenOrvexResearchSnapshot(
    const json::Object &snapshot);
// The row of one value: texts cut to 600 code points, numbers in decimal, empty groups named.
ORVEX_APP_EXPORT OrvexResearchSnapshotRow orvexResearchSnapshotValueRow(
    const QString &pointer, const json::Value &value);
// A key as one RFC 6901 pointer token: "~" as "~0" first, then "/" as "~1".
ORVEX_APP_EXPORT QString escapeOrvexResearchPointerToken(QStringView key);
// The value a well-formed pointer names ("" for the whole snapshot), a copy; nothing when the
// pointer is malformed or names nothing.
ORVEX_APP_EXPORT std::optional<json::Value> lookupOrvexResearchPointer(
    const json::Object &snapshot, const QString &pointer);

} // namespace orvex
