/*
 * Condenses a wall answer into 128 bits so that two polls can be compared without keeping the
 * JSON. One running hash takes in a tag for the kind of each value, then its content, going down
 * into arrays and objects. The two members that move with time are left out at their own places
 * only, so the same names elsewhere still count.
 */
#include "app/markets/wall/orvex_wall_fingerprint.h"

#include <boost/json.hpp>

#include <bit>
#include <string_view>

namespace orvex {

namespace {

using Hash = unsigned __int128;

constexpr Hash kOffsetBasis = (Hash(0x6c62272e07bb0142ULL) << 64) | Hash(0x62b821756295c58dULL);
constexpr Hash kPrime = (Hash(1) << 88) | Hash(0x13b);

class Fnv128 {
public:
    void bytes(const void *data, std::size_t size)
    {
        const auto *at = static_cast<const unsigned char *>(data);
        for (std::size_t i = 0; i < size; ++i) {
            // Xor before multiply is what makes this the 1a variant. The product wraps modulo
            // 2^128, which is well defined for an unsigned type.
            _hash ^= at[i];
            _hash *= kPrime;
        }
    }
    void tag(char kind) { bytes(&kind, 1); }
    // Feeds the bytes in the machine's own order, so results are comparable between machines of
    // the same byte order.
    void word(quint64 value) { bytes(&value, sizeof value); }
    void text(std::string_view text)
    {
        // The length keeps neighbours apart: without it "ab", "c" and "a", "bc" would feed the
        // same bytes.
        word(text.size());
        bytes(text.data(), text.size());
    }
    void value(const boost::json::value &value);
    // An object's members; `skipped` names one member left out.
    void members(const boost::json::object &object, std::string_view skipped = {});

    OrvexWallFingerprint result() const { return {quint64(_hash >> 64), quint64(_hash)}; }

private:
    Hash _hash = kOffsetBasis;
};

void Fnv128::value(const boost::json::value &value)
{
    switch (value.kind()) {
    case boost::json::kind::null:
        tag('n');
        return;
    case boost::json::kind::bool_:
        tag(value.get_bool() ? 't' : 'f');
        return;
    case boost::json::kind::int64:
        tag('i');
        word(quint64(value.get_int64()));
        return;
    case boost::json::kind::uint64:
        tag('u');
        word(value.get_uint64());
        return;
    case boost::json::kind::double_:
        tag('d');
        // Compares by bits, so 0.0 and -0.0 differ, and the tag sets 1.0 apart from the integer 1.
        word(std::bit_cast<quint64>(value.get_double()));
        return;
    case boost::json::kind::string:
        tag('s');
        text(value.get_string());
        return;
    case boost::json::kind::array:
        tag('[');
        for (const boost::json::value &element : value.get_array())
            this->value(element);
        tag(']');
        return;
    case boost::json::kind::object:
        members(value.get_object());
        return;
    }
}

void Fnv128::members(const boost::json::object &object, std::string_view skipped)
{
    tag('{');
    for (const auto &[key, member] : object) {
        // An empty `skipped` means leave nothing out, even if a member has an empty key.
        if (!skipped.empty() && key == skipped)
            continue;
        text(key);
        value(member);
    }
    tag('}');
}

} // namespace

OrvexWallFingerprint orvexWallFingerprint(const boost::json::object &answer)
{
    Fnv128 hash;
    hash.tag('{');
    // The top level is walked here and not through members() because "market" needs its own
    // exception. A market that is no object is hashed whole.
    for (const auto &[key, member] : answer) {
        if (key == "as_of")
            continue;
        hash.text(key);
        if (key == "market" && member.is_object())
            hash.members(member.get_object(), "clock_et");
        else
            hash.value(member);
    }
    hash.tag('}');
    return hash.result();
}

} // namespace orvex
