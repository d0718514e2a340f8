#include "app/core/answer_object.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <string>

namespace json = boost::json;

namespace {

// An answer body of about `bytes` bytes: rows of a typical market table.
QByteArray answerBody(std::size_t bytes)
{
    json::array rows;
    std::size_t size = 0;
    for (int i = 0; size < bytes; ++i) {
        json::object row {{"symbol", "ORX" + std::to_string(i)}, {"name", "Orvex sample company"},
            {"price", 100.25 + i}, {"change_percent", -0.42}, {"volume", 1234567 + i}};
        size += json::serialize(row).size() + 1;
        rows.push_back(std::move(row));
    }
    return QByteArray::fromStdString(json::serialize(json::object {{"data", std::move(rows)}}));
}

std::string_view viewOf(const QByteArray &body)
{
    return {body.constData(), std::size_t(body.size())};
}

// The reference: the body parsed in place into a value.
void inPlaceParseReference(benchmark::State &state)
{
    const QByteArray body = answerBody(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(json::parse(viewOf(body)));
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(inPlaceParseReference)->Arg(8 << 10)->Arg(651 << 10)->Unit(benchmark::kMicrosecond);

// What the request core hands its caller from an answer's body.
void bodyToObject(benchmark::State &state)
{
    const QByteArray body = answerBody(std::size_t(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(orvex::json::answerObject(viewOf(body)));
    state.SetBytesProcessed(state.iterations() * body.size());
}
BENCHMARK(bodyToObject)->Arg(8 << 10)->Arg(651 << 10)->Unit(benchmark::kMicrosecond);

} // namespace
