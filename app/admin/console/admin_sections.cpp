/*
 * Holds the fixed table of console sections and looks entries up by id. The table's order is the
 * rail's order.
 */
#include "app/admin/console/admin_sections.h"

#include <array>

namespace orvex {

namespace {

constexpr std::array<AdminSection, 10> kSections {{
    {"orvexblog", "OrvexBlog", 0xE873},
    {"users", "Users", 0xE7FB},
    {"client-flags", "Client flags", 0xE153},
    {"prompt-gaps", "Prompt gaps", 0xE8AF},
    {"audit-log", "Audit log", 0xE889},
    {"top-tickers", "Top tickers", 0xE8E5},
    {"dashboard", "Dashboard", 0xE871},
    {"cache", "Cache", 0xE1DB},
    {"host-metrics", "Host metrics", 0xE322},
    {"llm-spend", "LLM spend", 0xE1AF},
}};

} // namespace

std::span<const AdminSection> adminSections()
{
    return kSections;
}

// Compares ids exactly, including case. The reference points into the static table, so it stays
// valid for the life of the program.
const AdminSection &adminSection(const QString &id)
{
    for (const AdminSection &section : kSections) {
        if (id == QLatin1String(section.id))
            return section;
    }
    return kSections.front();
}

} // namespace orvex
