#include "app/models/decimal_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace orvex {

namespace {

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// Digits of |value| with `precision` decimals as to_chars writes them (correctly rounded).
std::string fixedDigits(double magnitude, int precision)
{
    // The integer part has at most 21 digits here (magnitude < 1e21).
    std::string buffer(std::size_t(precision) + 32, '\0');
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
        std::chars_format::fixed, precision);
    buffer.resize(std::size_t(result.ptr - buffer.data()));
    return buffer;
}

// Rounds `digits` (a fixed text with more than `places` decimals) to `places` decimals; a first
// dropped digit of 5 or more rounds the magnitude up. On the exact expansion that is a tie or
// more going away from zero.
std::string roundAway(const std::string &digits, int places)
{
    const std::size_t point = digits.find('.');
    std::string kept = digits.substr(0, places == 0 ? point : point + 1 + std::size_t(places));
    if (digits[point + 1 + std::size_t(places)] < '5')
        return kept;
    int i = int(kept.size()) - 1;
    for (; i >= 0; --i) {
        if (kept[std::size_t(i)] == '.')
            continue;
        if (kept[std::size_t(i)] != '9') {
            ++kept[std::size_t(i)];
            break;
        }
        kept[std::size_t(i)] = '0';
    }
    if (i < 0)
        kept.insert(kept.begin(), '1');
    return kept;
}

// True when the digits after the first `places` decimals of `digits` decide the rounding
// without the exact expansion: anything but a 4 followed by nines or a 5 followed by zeros.
bool decisive(const std::string &digits, int places)
{
    const std::size_t start = digits.find('.') + 1 + std::size_t(places);
    if (start >= digits.size())
        return true;
    const char first = digits[start];
    if (first != '4' && first != '5')
        return true;
    const char filler = first == '4' ? '9' : '0';
    return std::any_of(digits.begin() + std::ptrdiff_t(start) + 1, digits.end(),
        [filler](char c) { return c != filler; });
}

} // namespace

QString fixedDecimal(double value, int places)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    places = std::clamp(places, 0, 100);
    const double magnitude = std::abs(value);
    if (magnitude >= 1e21)
        return shortestNumber(value);

    // A few guard digits usually decide the rounding; the exact expansion (every double has a
    // finite one, at most 1074 decimals) settles the rare near-tie.
    constexpr int guard = 20;
    std::string digits = fixedDigits(magnitude, places + guard);
    if (!decisive(digits, places))
        digits = fixedDigits(magnitude, 1074);
    std::string text = roundAway(digits, places);
    if (value < 0)
        text.insert(text.begin(), '-');
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString shortestNumber(double value)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    if (value == 0)
        return QStringLiteral("0");

    std::array<char, 64> buffer {};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::abs(value),
        std::chars_format::scientific);
    const std::string scientific(buffer.data(), result.ptr);
    // d[.ddd]e±xx → the significant digits and the decimal exponent n, value = 0.digits × 10^n.
    const std::size_t e = scientific.find('e');
    std::string significant = scientific.substr(0, e);
    significant.erase(std::remove(significant.begin(), significant.end(), '.'), significant.end());
    const int k = int(significant.size());
    const int n = std::stoi(scientific.substr(e + 1)) + 1;

    std::string out = value < 0 ? "-" : "";
    if (k <= n && n <= 21) {
        out += significant + std::string(std::size_t(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += significant.substr(0, std::size_t(n)) + "." + significant.substr(std::size_t(n));
    } else if (-6 < n && n <= 0) {
        out += "0." + std::string(std::size_t(-n), '0') + significant;
    } else {
        out += significant.substr(0, 1);
        if (k > 1)
            out += "." + significant.substr(1);
        out += "e";
        out += n - 1 >= 0 ? "+" : "-";
        out += std::to_string(std::abs(n - 1));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

} // namespace orvex
