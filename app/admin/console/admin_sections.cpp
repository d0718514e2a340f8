#include "app/admin/console/admin_sections.h"

#include <array>

namespace orvex {

namespace {

constexpr std::array<AdminSection, 10> kSections {{
    {"orvexblog", "OrvexBlog", 0xEE93},
    {"users", "Users", 0xF005D},
    {"client-flags", "Client flags", 0xF07B},
    {"prompt-gaps", "Prompt gaps", 0xF08B1},
    {"audit-log", "Audit log", 0xF045},
    {"top-tickers", "Top tickers", 0xF158},
    {"dashboard", "Dashboard", 0xEFA0},
    {"cache", "Cache", 0xF3EC},
    {"host-metrics", "Host metrics", 0xF0635},
    {"llm-spend", "LLM spend", 0xF0682},
}};

} // namespace

std::span<const AdminSection> adminSections()
{
    return kSections;
}

const AdminSection &adminSection(const QString &id)
{
    for (const AdminSection &section : kSections) {
        if (id == QLatin1String(section.id))
            return section;
    }
    return kSections.front();
}

} // namespace orvex
