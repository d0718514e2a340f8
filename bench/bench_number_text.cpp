#include "app/core/json_read.h"
#include "app/models/decimal_text.h"

#include <benchmark/benchmark.h>

namespace {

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
    for (auto _ : state)
        benchmark::DoNotOptimize(orvex::fixedDecimal(1.005, 2));
}
BENCHMARK(fixedDecimalNearTie);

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
