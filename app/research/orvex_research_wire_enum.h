#pragma once

#include <QStringView>

#include <array>
#include <string_view>

// Mapping between the research service's wire texts and enumerations. An enumeration takes part
// by specialising OrvexResearchWireNames with the wire text of every member but the last, which
// must be `unknown`:
//
//   template<> struct OrvexResearchWireNames<MyKind> {
//       static constexpr std::array<std::string_view, 2> names {"first", "second_one"};
//   };
//
// Texts are compared exactly (case-sensitive, untrimmed); no match, the empty text and an absent
// text give `unknown`.
namespace orvex {

template<typename Enum>
struct OrvexResearchWireNames;

namespace research {

template<typename Enum>
concept WireEnum = requires
{
    OrvexResearchWireNames<Enum>::names;
};

template<WireEnum Enum>
constexpr Enum fromWire(std::string_view text)
{
    if constexpr (requires { OrvexResearchWireNames<Enum>::britishCanceled; }) {
        if (text == "cancelled")
            return OrvexResearchWireNames<Enum>::britishCanceled;
    }
    const auto &names = OrvexResearchWireNames<Enum>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!names[i].empty() && names[i] == text)
            return static_cast<Enum>(i);
    }
    return Enum::unknown;
}

template<WireEnum Enum>
Enum fromWire(QStringView text)
{
    if (text.size() > 64)
        return Enum::unknown;
    char ascii[64];
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].unicode() > 0x7f)
            return Enum::unknown;
        ascii[i] = char(text[i].unicode());
    }
    return fromWire<Enum>(std::string_view(ascii, std::size_t(text.size())));
}

// The member's wire text; "unknown" for `unknown`.
template<WireEnum Enum>
constexpr std::string_view wireName(Enum member)
{
    const auto &names = OrvexResearchWireNames<Enum>::names;
    const auto index = static_cast<std::size_t>(member);
    return index < names.size() ? names[index] : std::string_view("unknown");
}

} // namespace research
} // namespace orvex
