#include "app/core/answer_object.h"
#include "app/core/answer_reader.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <functional>

namespace {

enum class Shape { Numbers, Texts, Rows };

// An answer body of about `bytes` bytes, written out directly so that no parsed copy of it
// inflates the process before the measurement.
QByteArray bodyOf(Shape shape, qsizetype bytes)
{
    QByteArray body;
    body.reserve(bytes + 256);
    body += shape == Shape::Rows ? R"({"rows":[)" : "[";
    for (int i = 0; body.size() < bytes; ++i) {
        if (i > 0)
            body += ',';
        const QByteArray n = QByteArray::number(i);
        switch (shape) {
        case Shape::Numbers:
            body += QByteArray::number(100.0 + i * 0.0137, 'f', 4);
            break;
        case Shape::Texts:
            body += "\"Orvex sample headline number " + n + "\"";
            break;
        case Shape::Rows:
            body += R"({"symbol":"ORX)" + n + R"(","name":"Orvex sample company","price":)"
                + QByteArray::number(100.25 + i) + R"(,"change_percent":-0.42,"volume":)"
                + QByteArray::number(1234567 + i) + "}";
            break;
        }
    }
    body += shape == Shape::Rows ? "]}" : "]";
    return body;
}

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').front().toLongLong();
    }
    return 0;
}

// Starts the peak resident size over again at what the process holds now.
void resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Runs `start` from the event loop and turns the loop until `done` says so, with a 0 ms timer
// measuring the longest time the loop is held.
double longestStallMs(const std::function<void(std::function<void()> finish)> &start)
{
    QEventLoop loop;
    double longest = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    QTimer::singleShot(0, &loop, [&] { start([&loop] { loop.quit(); }); });
    sinceTick.start();
    ticker.start();
    loop.exec();
    return longest;
}

using Answer = std::optional<boost::json::object>;

QCoro::Task<> readAside(QByteArray body, Answer &answer, std::function<void()> finish)
{
    QCoro::Task<Answer> reading = orvex::json::readAnswerAside(std::move(body));
    answer = co_await std::move(reading);
    finish();
}

// Reads one answer of each shape and size the old way (parsed in place on the event loop) or
// aside, reporting the peak resident growth over the answer's size, counting its body, and the
// longest event-loop stall beside that of the same loop with nothing to read.
void readAnswer(benchmark::State &state, Shape shape, bool aside)
{
    const qsizetype bytes = qsizetype(state.range(0)) << 20;
    const double idleStall = longestStallMs([](auto finish) { QTimer::singleShot(20, finish); });
    double ratio = 0;
    double stall = 0;
    for (auto _ : state) {
        resetPeak();
        const qint64 baseKb = statusKb("VmRSS:");
        QByteArray body = bodyOf(shape, bytes);
        const qint64 size = body.size();
        // The caller keeps the answer: freeing it is not part of reading it.
        Answer answer;
        stall = longestStallMs([&](std::function<void()> finish) {
            if (aside) {
                readAside(std::exchange(body, {}), answer, std::move(finish));
            } else {
                answer = orvex::json::answerObject(
                    std::string_view(body.constData(), std::size_t(body.size())));
                body = {};
                finish();
            }
        });
        ratio = double(statusKb("VmHWM:") - baseKb) * 1024 / double(size);
        benchmark::DoNotOptimize(answer);
    }
    state.counters["peak_rss_per_byte"] = ratio;
    state.counters["loop_stall_ms"] = stall;
    state.counters["idle_loop_stall_ms"] = idleStall;
}

void registerReads()
{
    const std::pair<const char *, Shape> shapes[]
        = {{"numbers", Shape::Numbers}, {"texts", Shape::Texts}, {"rows", Shape::Rows}};
    for (const auto &[name, shape] : shapes) {
        for (const bool aside : {false, true}) {
            benchmark::RegisterBenchmark(
                (std::string(aside ? "readAside/" : "parsedOnLoop/") + name).c_str(),
                [shape = shape, aside](
                    benchmark::State &state) { readAnswer(state, shape, aside); })
                ->Arg(1)
                ->Arg(16)
                ->Arg(63)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

const bool registered = (registerReads(), true);

} // namespace
