/*
 * Maps display modes to their texts and stored names back to modes, both through one constant
 * table.
 */
#include "app/ui/display_mode.h"

namespace orvex {

namespace {

struct ModeTexts {
    DisplayMode mode;
    const char *name;
    const char *label;
    const char *description;
};

// The order must follow the enum, because textsOf uses the mode's number as the index.
constexpr ModeTexts kModes[] = {
    {DisplayMode::automatic, "auto", "Auto", "Matches your Mac"},
    {DisplayMode::light, "light", "Light", "Always light"},
    {DisplayMode::dark, "dark", "Dark", "Always dark"},
};

const ModeTexts &textsOf(DisplayMode mode)
{
    return kModes[int(mode)];
}

} // namespace

QString displayModeName(DisplayMode mode)
{
    return QString::fromLatin1(textsOf(mode).name);
}
QString displayModeLabel(DisplayMode mode)
{
    return QString::fromLatin1(textsOf(mode).label);
}
QString displayModeDescription(DisplayMode mode)
{
    return QString::fromLatin1(textsOf(mode).description);
}

DisplayMode parseDisplayMode(const std::optional<QString> &name)
{
    for (const auto &texts : kModes) {
        // The match is exact and case-sensitive: "dark" is found, while "Dark" falls through to
        // automatic.
        if (name && *name == QLatin1String(texts.name))
            return texts.mode;
    }
    return DisplayMode::automatic;
}

} // namespace orvex
