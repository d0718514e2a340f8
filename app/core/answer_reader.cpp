#include "app/core/answer_reader.h"

#include "app/core/api_failure.h"
#include "app/core/disk_worker.h"
#include "app/core/http_exchange.h"
#include "app/core/json_arena.h"

#include <boost/json/basic_parser_impl.hpp>
#include <boost/json/value.hpp>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvex::json {

namespace {

using boost::json::error_code;

constexpr std::size_t kMemberElements = 3;
constexpr std::size_t kTableElements = 1;
constexpr std::size_t kBudgetFloor = 64 * 1024;
// Texts up to this length live inside their value.
constexpr std::size_t kInlineText = 14;
// Objects past this size carry a hash index of one 4-byte entry per member.
constexpr std::size_t kIndexedObject = 18;

std::atomic<AnswerReadProbe> readProbe = nullptr;

// What both passes accept without looking at it.
struct PassBase {
    static constexpr std::size_t max_object_size = std::size_t(-1);
    static constexpr std::size_t max_array_size = std::size_t(-1);
    static constexpr std::size_t max_key_size = std::size_t(-1);
    static constexpr std::size_t max_string_size = std::size_t(-1);

    bool on_document_begin(error_code &) { return true; }
    bool on_document_end(error_code &) { return true; }
    bool on_number_part(std::string_view, error_code &) { return true; }
    bool on_comment_part(std::string_view, error_code &) { return true; }
    bool on_comment(std::string_view, error_code &) { return true; }
};

// The first pass: the element count of every array and object, in the order they open, the
// total against the budget, and the memory the second pass will build them in.
class Counter : public PassBase {
public:
    explicit Counter(std::size_t budget) : _budget(budget) { }

    std::vector<std::uint32_t> sizes;
    bool pastBudget = false;
    std::size_t arenaBytes = 256; // the wrapping object

    bool on_array_begin(error_code &ec) { return open(ec); }
    bool on_array_end(std::size_t n, error_code &ec)
    {
        arenaBytes += n == 0 ? 0 : 2 * alignof(std::max_align_t) + n * sizeof(boost::json::value);
        return close(n, ec);
    }
    bool on_object_begin(error_code &ec) { return open(ec); }
    bool on_object_end(std::size_t n, error_code &ec)
    {
        const std::size_t index = n > kIndexedObject ? n * sizeof(std::uint32_t) : 0;
        arenaBytes += n == 0
            ? 0
            : 3 * alignof(std::max_align_t) + n * sizeof(boost::json::key_value_pair) + index;
        return close(n, ec);
    }
    bool on_string_part(std::string_view, std::size_t, error_code &) { return true; }
    bool on_string(std::string_view, std::size_t n, error_code &ec)
    {
        if (n > kInlineText)
            arenaBytes += sizeof(std::uint32_t) * 2 + n + alignof(std::max_align_t);
        return take(1, ec);
    }
    bool on_key_part(std::string_view, std::size_t, error_code &) { return true; }
    bool on_key(std::string_view, std::size_t n, error_code &ec)
    {
        arenaBytes += n + 1;
        return take(kMemberElements - 1, ec);
    }
    bool on_int64(std::int64_t, std::string_view, error_code &ec) { return take(1, ec); }
    bool on_uint64(std::uint64_t, std::string_view, error_code &ec) { return take(1, ec); }
    bool on_double(double, std::string_view, error_code &ec) { return take(1, ec); }
    bool on_bool(bool, error_code &ec) { return take(1, ec); }
    bool on_null(error_code &ec) { return take(1, ec); }

private:
    bool take(std::size_t elements, error_code &ec)
    {
        _elements += elements;
        if (_elements <= _budget)
            return true;
        pastBudget = true;
        ec = boost::json::error::exception;
        return false;
    }

    bool open(error_code &ec)
    {
        _open.push_back(sizes.size());
        sizes.push_back(0);
        return take(1, ec);
    }

    bool close(std::size_t n, error_code &ec)
    {
        sizes[_open.back()] = std::uint32_t(n);
        _open.pop_back();
        return n == 0 || take(kTableElements, ec);
    }

    std::size_t _budget;
    std::size_t _elements = 0;
    std::vector<std::size_t> _open;
};

// The second pass: every array and object made at the size the first pass counted, each value
// put straight into its place.
class Builder : public PassBase {
public:
    Builder(const std::vector<std::uint32_t> &sizes, boost::json::storage_ptr storage)
        : root(storage), _sizes(sizes), _storage(std::move(storage))
    {
    }

    boost::json::value root;

    bool on_array_begin(error_code &)
    {
        boost::json::value &made = place(boost::json::array(_storage));
        made.get_array().reserve(_sizes[_nextSize++]);
        _open.push_back(&made);
        return true;
    }
    bool on_object_begin(error_code &)
    {
        boost::json::value &made = place(boost::json::object(_storage));
        made.get_object().reserve(_sizes[_nextSize++]);
        _open.push_back(&made);
        return true;
    }
    bool on_array_end(std::size_t, error_code &) { return close(); }
    bool on_object_end(std::size_t, error_code &) { return close(); }
    bool on_string_part(std::string_view part, std::size_t, error_code &)
    {
        _text.append(part);
        return true;
    }
    bool on_string(std::string_view last, std::size_t, error_code &)
    {
        if (_text.empty()) {
            place(boost::json::string(last, _storage));
        } else {
            _text.append(last);
            place(boost::json::string(_text, _storage));
            _text.clear();
        }
        return true;
    }
    bool on_key_part(std::string_view part, std::size_t, error_code &)
    {
        _key.append(part);
        return true;
    }
    bool on_key(std::string_view last, std::size_t, error_code &)
    {
        _key.append(last);
        return true;
    }
    bool on_int64(std::int64_t v, std::string_view, error_code &) { return put(v); }
    bool on_uint64(std::uint64_t v, std::string_view, error_code &) { return put(v); }
    bool on_double(double v, std::string_view, error_code &) { return put(v); }
    bool on_bool(bool v, error_code &) { return put(v); }
    bool on_null(error_code &) { return put(nullptr); }

private:
    template<typename Scalar>
    bool put(Scalar v)
    {
        place(boost::json::value(v, _storage));
        return true;
    }

    // Puts `v` into the open array or object (a repeated key keeps its last value), or makes
    // it the document.
    boost::json::value &place(boost::json::value v)
    {
        if (_open.empty()) {
            root = std::move(v);
            return root;
        }
        boost::json::value &parent = *_open.back();
        if (boost::json::array *array = parent.if_array()) {
            array->push_back(std::move(v));
            return array->back();
        }
        boost::json::value &placed
            = parent.get_object().insert_or_assign(_key, std::move(v)).first->value();
        _key.clear();
        return placed;
    }

    bool close()
    {
        _open.pop_back();
        return true;
    }

    const std::vector<std::uint32_t> &_sizes;
    boost::json::storage_ptr _storage;
    std::size_t _nextSize = 0;
    std::vector<boost::json::value *> _open;
    std::string _key;
    std::string _text;
};

// Told how much of the body the second pass has read, in steps of kReadStep.
using ReadSoFar = std::function<void(std::size_t read)>;
constexpr std::size_t kReadStep = 256 * 1024;

template<typename Handler>
bool parseWith(
    boost::json::basic_parser<Handler> &parser, std::string_view body, const ReadSoFar &told = {})
{
    error_code ec;
    if (!told) {
        const std::size_t read = parser.write_some(false, body.data(), body.size(), ec);
        return !ec && read == body.size();
    }
    std::size_t at = 0;
    do {
        const std::size_t step = std::min(kReadStep, body.size() - at);
        const bool more = at + step < body.size();
        if (parser.write_some(more, body.data() + at, step, ec) != step || ec)
            return false;
        at += step;
        told(at);
    } while (at < body.size());
    return true;
}

// Gives the whole pages of `text` before `read` back to the system, which hands them out again
// as zeros: no one reads that part of the text again.
void releaseRead(const char *text, std::size_t read)
{
    static const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = std::uintptr_t(text);
    const std::uintptr_t from = (start + page - 1) / page * page;
    const std::uintptr_t to = (start + read) / page * page;
    if (to > from)
        madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}

DiskWorker &readingWorker()
{
    static DiskWorker worker;
    return worker;
}

AnswerRead readWithin(std::string_view body, std::size_t budget, const ReadSoFar &told)
{
    boost::json::basic_parser<Counter> counting(boost::json::parse_options {}, budget);
    if (!parseWith(counting, body))
        return {std::nullopt, counting.handler().pastBudget};
    const std::vector<std::uint32_t> sizes = std::move(counting.handler().sizes);
    const auto [storage, arena] = AnswerArena::make(counting.handler().arenaBytes);
    boost::json::basic_parser<Builder> building(boost::json::parse_options {}, sizes, storage);
    if (!parseWith(building, body, told))
        return {};
    boost::json::value &root = building.handler().root;
    AnswerRead read;
    if (root.is_object()) {
        read.object.emplace(std::move(root.get_object()));
    } else {
        read.object.emplace(storage);
        read.object->emplace(root.is_array() ? "data" : "value", std::move(root));
    }
    arena->seal();
    return read;
}

// Reads a body this call alone holds: the text it has built from goes back to the system as
// the answer grows, so that the two are not held whole at once.
AnswerRead readObserved(QByteArray body)
{
    if (const AnswerReadProbe probe = readProbe.load())
        probe();
    const std::string_view text(body.constData(), std::size_t(body.size()));
    ReadSoFar release;
    if (body.isDetached() && body.size() >= kReadOnWorkerFrom)
        release = [start = body.constData()](std::size_t read) { releaseRead(start, read); };
    return readWithin(text, answerElementBudget(text.size()), release);
}

} // namespace

std::size_t answerElementBudget(std::size_t bodySize)
{
    return bodySize / 4 + kBudgetFloor;
}

AnswerRead readAnswer(std::string_view body, std::size_t budget)
{
    return readWithin(body, budget, {});
}

QCoro::Task<std::optional<boost::json::object>> readAnswerAside(QByteArray body)
{
    AnswerRead read;
    if (body.size() < kReadOnWorkerFrom) {
        read = readObserved(std::move(body));
    } else {
        // The worker drops the body once read, so text and answer are never held for long.
        QCoro::Task<AnswerRead> reading = readingWorker().run(
            [body = std::move(body)]() mutable { return readObserved(std::exchange(body, {})); });
        read = co_await std::move(reading);
    }
    if (read.pastBudget)
        throw answerTooLongFailure();
    co_return std::move(read.object);
}

void setAnswerReadProbe(AnswerReadProbe probe)
{
    readProbe.store(probe);
}

} // namespace orvex::json
