#include "app/models/decimal_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace orvex {

namespace {

QString nonFinite(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
}

// Digits of |value| with `precision` decimals as to_chars writes them (correctly rounded), into
// `out`, which must hold precision + 23 characters (the integer part has at most 21 digits here,
// as magnitude < 1e21).
std::string_view fixedDigits(double magnitude, int precision, char *out, std::size_t size)
{
    const auto result
        = std::to_chars(out, out + size, magnitude, std::chars_format::fixed, precision);
    return {out, std::size_t(result.ptr - out)};
}

// Rounds `digits` (a fixed text with more than `places` decimals) to `places` decimals into
// `out`, which has room for one more digit than `digits`; a first dropped digit of 5 or more
// rounds the magnitude up. On the exact expansion that is a tie or more going away from zero.
// Returns the length written.
std::size_t roundAway(std::string_view digits, int places, char *out)
{
    // The digits always have a point and more than `places` decimals.
    const std::size_t point = std::min(digits.find('.'), digits.size());
    const std::size_t kept
        = std::min(digits.size() - 1, places == 0 ? point : point + 1 + std::size_t(places));
    // One place in front for a carry out of the leading digit.
    char *const start = out + 1;
    std::copy_n(digits.data(), kept, start);
    if (digits[kept + (places == 0 ? 1 : 0)] < '5') {
        std::memmove(out, start, kept);
        return kept;
    }
    std::ptrdiff_t i = std::ptrdiff_t(kept) - 1;
    for (; i >= 0; --i) {
        if (start[i] == '.')
            continue;
        if (start[i] != '9') {
            ++start[i];
            break;
        }
        start[i] = '0';
    }
    if (i >= 0) {
        std::memmove(out, start, kept);
        return kept;
    }
    out[0] = '1';
    return kept + 1;
}

// True when the digits after the first `places` decimals of `digits` decide the rounding
// without the exact expansion: anything but a 4 followed by nines or a 5 followed by zeros.
bool decisive(std::string_view digits, int places)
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

// Binary digits after the point of a finite magnitude. Only a value with exactly places + 1 of
// them can lie halfway between two texts of `places` decimals.
int fractionalBits(double magnitude)
{
    if (magnitude == 0)
        return 0;
    // magnitude = significand × 2^(biased exponent − 1075); subnormals have exponent 1 and no
    // implicit bit.
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const int biased = int(bits >> 52);
    const std::uint64_t fraction = bits & ((std::uint64_t(1) << 52) - 1);
    const std::uint64_t significand = biased == 0 ? fraction : fraction | std::uint64_t(1) << 52;
    return std::max(0, 1075 - std::max(biased, 1) - std::countr_zero(significand));
}

// `value` with `places` decimals when it may lie halfway between two such texts.
QString roundedNearTie(double value, int places)
{
    const double magnitude = std::abs(value);
    // Perhaps a tie: a few guard digits usually decide the rounding; the exact expansion
    // (every double has a finite one, at most 1074 decimals) settles the rare near-tie.
    constexpr int guard = 20;
    constexpr std::size_t room = 100 + guard + 24;
    std::array<char, room> guarded;
    std::string exact;
    std::string_view digits = fixedDigits(magnitude, places + guard, guarded.data(), room);
    if (!decisive(digits, places)) {
        exact.resize(1074 + 24);
        digits = fixedDigits(magnitude, 1074, exact.data(), exact.size());
    }
    // A sign, a carry and the kept digits.
    std::array<char, room + 2> text;
    char *const body = text.data() + 1;
    const std::size_t length = roundAway(digits, places, body);
    if (value >= 0)
        return QString::fromLatin1(body, qsizetype(length));
    text[0] = '-';
    return QString::fromLatin1(text.data(), qsizetype(length + 1));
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

    if (fractionalBits(magnitude) != places + 1) {
        // No tie: the correctly rounded digits are those rounded half away from zero.
        std::array<char, 128> text;
        const auto result = std::to_chars(text.data(), text.data() + text.size(),
            value == 0 ? 0.0 : value, std::chars_format::fixed, places);
        return QString::fromLatin1(text.data(), result.ptr - text.data());
    }
    return roundedNearTie(value, places);
}

std::string_view shortestNumberText(double value, ShortestNumberBuffer &out)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    if (value == 0)
        return "0";

    // Below 1e15 the library's shortest text, when it is not in exponent form, is already the
    // one wanted: its digits are the shortest that read back.
    if (std::abs(value) < 1e15) {
        const auto plain = std::to_chars(out.data(), out.data() + out.size(), value);
        if (plain.ec == std::errc() && std::find(out.data(), plain.ptr, 'e') == plain.ptr)
            return {out.data(), std::size_t(plain.ptr - out.data())};
    }
    std::array<char, 64> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::abs(value),
        std::chars_format::scientific);
    // d[.ddd]e±xx → the significant digits and the decimal exponent n, value = 0.digits × 10^n.
    const std::string_view scientific(buffer.data(), std::size_t(result.ptr - buffer.data()));
    const std::size_t e = scientific.find('e');
    std::array<char, 24> significant;
    int k = 0;
    for (std::size_t i = 0; i < e; ++i) {
        if (scientific[i] != '.')
            significant[std::size_t(k++)] = scientific[i];
    }
    int exponent = 0;
    std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'),
        scientific.data() + scientific.size(), exponent);
    const int n = exponent + 1;

    std::size_t length = 0;
    const auto put = [&](std::string_view piece) {
        std::copy(piece.begin(), piece.end(), out.data() + length);
        length += piece.size();
    };
    const auto zeros = [&](int count) {
        std::fill_n(out.data() + length, count, '0');
        length += std::size_t(count);
    };
    const std::string_view digits(significant.data(), std::size_t(k));
    if (value < 0)
        put("-");
    if (k <= n && n <= 21) {
        put(digits);
        zeros(n - k);
    } else if (0 < n && n <= 21) {
        put(digits.substr(0, std::size_t(n)));
        put(".");
        put(digits.substr(std::size_t(n)));
    } else if (-6 < n && n <= 0) {
        put("0.");
        zeros(-n);
        put(digits);
    } else {
        put(digits.substr(0, 1));
        if (k > 1) {
            put(".");
            put(digits.substr(1));
        }
        put(n - 1 >= 0 ? "e+" : "e-");
        const auto written
            = std::to_chars(out.data() + length, out.data() + out.size(), std::abs(n - 1));
        length = std::size_t(written.ptr - out.data());
    }
    return {out.data(), length};
}

QString shortestNumber(double value)
{
    ShortestNumberBuffer buffer;
    const std::string_view text = shortestNumberText(value, buffer);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

} // namespace orvex
