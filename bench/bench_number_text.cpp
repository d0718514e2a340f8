/*
 * Times decimal formatting and number parsing one call at a time. The fixed and shortest
 * formatters each have a std::to_chars reference that starts from the same value and takes the
 * same step, so the two times can be set side by side; the near-tie and text cases have no
 * reference.
 */
#include "app/core/json_read.h"
#include "app/models/decimal_text.h"

#include <QString>
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>

namespace {

// The references: std::to_chars and the conversion of its characters to text.
QString toCharsText(double value, std::chars_format format, int precision = -1)
{
    std::array<char, 64> buffer;
    // A negative precision picks the overload without one, which writes the fewest digits that
    // read back as the same double: 0.1 gives 0.1, where two fixed places would give 0.10.
    const auto result = precision < 0
        ? std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format)
        : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    return QString::fromLatin1(buffer.data(), qsizetype(result.ptr - buffer.data()));
}

void toCharsFixedTwoPlacesReference(benchmark::State &state)
{
    double v = 1234.5678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(toCharsText(v, std::chars_format::fixed, 2));
        v += 0.01;
    }
}
BENCHMARK(toCharsFixedTwoPlacesReference);

void fixedDecimalTwoPlaces(benchmark::State &state)
{
    double v = 1234.5678;
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvex::fixedDecimal(v, 2));
        v += 0.01;
    }
}
BENCHMARK(fixedDecimalTwoPlaces);

void fixedDecimalNearTie(benchmark::State &state)
{
    // The double nearest to 1.005 lies just below it, so the exact stored value rounds to 1.00,
    // while rounding the written digits half up would give 1.01.
    for (auto _ : state)
        benchmark::DoNotOptimize(orvex::fixedDecimal(1.005, 2));
}
BENCHMARK(fixedDecimalNearTie);

void toCharsShortestReference(benchmark::State &state)
{
    double v = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(toCharsText(v, std::chars_format::general));
        v += 0.37;
    }
}
BENCHMARK(toCharsShortestReference);

void shortestNumber(benchmark::State &state)
{
    double v = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvex::shortestNumber(v));
        v += 0.37;
    }
}
BENCHMARK(shortestNumber);

void numberFromText(benchmark::State &state)
{
    const boost::json::value text = "  1234.5678 ";
    for (auto _ : state)
        benchmark::DoNotOptimize(orvex::json::number(&text));
}
BENCHMARK(numberFromText);

} // namespace
