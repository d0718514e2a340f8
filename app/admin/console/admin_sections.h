#pragma once

#include "app/app_export.h"

#include <QString>

#include <span>

namespace orvex {

// One entry of the console's rail.
struct AdminSection {
    const char *id;
    const char *label;
    char32_t icon;
};

// The ten sections in rail order; the console opens on the first.
ORVEX_APP_EXPORT std::span<const AdminSection> adminSections();
// The section with `id`; the first when there is none.
ORVEX_APP_EXPORT const AdminSection &adminSection(const QString &id);

} // namespace orvex
