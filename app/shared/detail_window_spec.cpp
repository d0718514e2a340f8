/*
 * Describes detachable card windows and converts them to and from JSON. A fixed table holds the
 * facts about each card kind, and lookups by kind or by id read from it. Reading is strict about
 * what identifies a window (id, card and, unless market-wide, ticker) and lenient about the rest,
 * which falls back to a default. A spec is changed by copying: `copyWith` and `showing` return a
 * new one and leave the original as it was.
 */
#include "app/shared/detail_window_spec.h"

#include <QHashFunctions>
#include <boost/json.hpp>

#include <cmath>
#include <limits>

namespace orvex {

namespace {

// Row order must match the enum's values, because `detailCardKindInfo` uses the kind as an index.
// The id strings are what the JSON carries, so renaming one makes specs written with the old id
// unreadable.
const QList<DetailCardKindInfo> kKinds {
    {DetailCardKind::orvexVal, "orvexval", "OrvexVal", false, 760, 860},
    {DetailCardKind::orvexDividend, "orvexdividend", "OrvexDividend", false, 520, 680},
    {DetailCardKind::chart, "chart", "Price History", false, 640, 900},
    {DetailCardKind::scores, "scores", "OrvexTolvin Scores", false, 440, 480},
    {DetailCardKind::metrics, "metrics", "Key Metrics", false, 480, 760},
    {DetailCardKind::quality, "quality", "OrvexQuality", false, 420, 600},
    {DetailCardKind::statements, "statements", "Financial Statements", false, 640, 1100},
    {DetailCardKind::moat, "moat", "Economic Moat", false, 440, 560},
    {DetailCardKind::financialHistory, "financial_history", "Financial History", false, 640, 900},
    {DetailCardKind::consensus, "consensus", "Analyst Consensus", false, 420, 560},
    {DetailCardKind::peers, "peers", "Company Peers", false, 520, 760},
    {DetailCardKind::profile, "profile", "Company Profile", false, 420, 600},
    {DetailCardKind::executives, "executives", "Key Executives", false, 480, 700},
    {DetailCardKind::ratios, "ratios", "Financial Ratios", false, 420, 600},
    {DetailCardKind::transcripts, "transcripts", "Call Transcripts", false, 560, 800},
    {DetailCardKind::marketPulse, "marketpulse", "Market Pulse", true, 520, 900},
    {DetailCardKind::equityHeatmap, "equityheatmap", "Equity Heatmap", true, 520, 760},
};

std::optional<double> finiteNumber(const boost::json::object &object, const char *key)
{
    const boost::json::value *value = object.if_contains(key);
    if (!value)
        return std::nullopt;
    // JSON numbers arrive in three forms: 10 is held as an integer and 10.5 as a double, so each
    // has to be accepted.
    double number = 0;
    if (value->is_double())
        number = value->get_double();
    else if (value->is_int64())
        number = double(value->get_int64());
    else if (value->is_uint64())
        number = double(value->get_uint64());
    else
        return std::nullopt;
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// Doubles are refused, even a whole one such as 2.0.
std::optional<qint64> integer(const boost::json::value *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_int64())
        return value->get_int64();
    // An unsigned value above the signed maximum is refused, as the cast would otherwise turn it
    // negative.
    if (value->is_uint64() && value->get_uint64() <= uint64_t(std::numeric_limits<qint64>::max()))
        return qint64(value->get_uint64());
    return std::nullopt;
}

QString text(const boost::json::string &value)
{
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

std::string utf8(const QString &value)
{
    return value.toStdString();
}

} // namespace

const QList<DetailCardKindInfo> &detailCardKinds()
{
    return kKinds;
}

const DetailCardKindInfo &detailCardKindInfo(DetailCardKind kind)
{
    // The kind serves as the row number, so a new enum value needs its row at the same position.
    return kKinds.at(int(kind));
}

QString detailCardKindId(DetailCardKind kind)
{
    return QString::fromLatin1(detailCardKindInfo(kind).id);
}

QString detailCardKindTitle(DetailCardKind kind)
{
    return QString::fromUtf8(detailCardKindInfo(kind).title);
}

bool isMarketWide(DetailCardKind kind)
{
    return detailCardKindInfo(kind).marketWide;
}

// The match is exact and case-sensitive; an unknown id gives nothing.
std::optional<DetailCardKind> detailCardKindFromId(const QString &id)
{
    for (const DetailCardKindInfo &info : kKinds) {
        if (id == QLatin1String(info.id))
            return info.kind;
    }
    return std::nullopt;
}

std::optional<DetailCardKind> detailCardKindFromId(const boost::json::value &value)
{
    if (!value.is_string())
        return std::nullopt;
    return detailCardKindFromId(text(value.get_string()));
}

QString normalizeTicker(const QString &ticker)
{
    return ticker.trimmed().toUpper();
}

// Expects the output of `normalizeTicker`: only emptiness and length are checked, so surrounding
// spaces would count towards the limit.
bool isValidTicker(const QString &normalized)
{
    return !normalized.isEmpty() && normalized.size() <= kDetailTickerMaxLength;
}

// All four numbers are needed, or there is no frame at all. `x` and `y` may be negative, while a
// width or height of zero or less is refused.
std::optional<DetailWindowFrame> DetailWindowFrame::fromJson(const boost::json::value &value)
{
    if (!value.is_object())
        return std::nullopt;
    const boost::json::object &object = value.get_object();
    const std::optional<double> x = finiteNumber(object, "x");
    const std::optional<double> y = finiteNumber(object, "y");
    const std::optional<double> width = finiteNumber(object, "width");
    const std::optional<double> height = finiteNumber(object, "height");
    if (!x || !y || !width || !height || *width <= 0 || *height <= 0)
        return std::nullopt;
    return DetailWindowFrame {*x, *y, *width, *height};
}

boost::json::object DetailWindowFrame::toJson() const
{
    return {{"x", x}, {"y", y}, {"width", width}, {"height", height}};
}

DetailWindowSpec::DetailWindowSpec(QString id, DetailCardKind card, QString ticker, QString name,
    std::optional<QString> image, bool locked, std::optional<DetailWindowFrame> frame,
    std::optional<qint64> display)
    : _id(std::move(id)),
      _card(card),
      _ticker(std::move(ticker)),
      _name(std::move(name)),
      _image(std::move(image)),
      _locked(locked),
      _frame(frame),
      _display(display)
{
}

// Unset changes keep the current value; the id and card can't be changed here. A new ticker is
// stored as given, without normalizing.
DetailWindowSpec DetailWindowSpec::copyWith(const Changes &changes) const
{
    DetailWindowSpec copy = *this;
    if (changes.ticker)
        copy._ticker = *changes.ticker;
    if (changes.name)
        copy._name = *changes.name;
    // An unset `image` already means "keep", so removing it needs its own flag, which wins when
    // both are given. The display works the same way below.
    if (changes.clearImage)
        copy._image.reset();
    else if (changes.image)
        copy._image = changes.image;
    if (changes.locked)
        copy._locked = *changes.locked;
    // A frame can be replaced but not removed through this method.
    if (changes.frame)
        copy._frame = changes.frame;
    if (changes.clearDisplay)
        copy._display.reset();
    else if (changes.display)
        copy._display = changes.display;
    return copy;
}

// Points the window at another stock, keeping its id, lock, frame and display. The lock isn't
// consulted, so a caller that wants a locked window to stay put has to check it first.
DetailWindowSpec DetailWindowSpec::showing(const Stock &stock) const
{
    // A market-wide card has no stock to follow, so it comes back unchanged.
    if (marketWide())
        return *this;
    DetailWindowSpec copy = *this;
    copy._ticker = normalizeTicker(stock.symbol());
    copy._name = stock.name().trimmed();
    copy._image = stock.imageUrl();
    return copy;
}

QString DetailWindowSpec::followLabel() const
{
    if (marketWide())
        return QStringLiteral("Market-wide");
    if (_locked)
        return QStringLiteral("Locked to ") + _ticker;
    return QStringLiteral("Following page");
}

// Returns nothing when the id, card or a required ticker is missing or invalid. A wrong type in
// another field costs only that field.
std::optional<DetailWindowSpec> DetailWindowSpec::fromJson(const boost::json::value &value)
{
    if (!value.is_object())
        return std::nullopt;
    const boost::json::object &object = value.get_object();
    const boost::json::value *id = object.if_contains("id");
    if (!id || !id->is_string() || id->get_string().empty())
        return std::nullopt;
    const boost::json::value *cardValue = object.if_contains("card");
    const std::optional<DetailCardKind> card
        = cardValue ? detailCardKindFromId(*cardValue) : std::nullopt;
    if (!card)
        return std::nullopt;
    const bool wide = isMarketWide(*card);
    QString ticker;
    // Market-wide cards skip the ticker altogether: one that was sent is ignored and the spec's
    // stays empty.
    if (!wide) {
        const boost::json::value *sent = object.if_contains("ticker");
        if (!sent || !sent->is_string())
            return std::nullopt;
        ticker = normalizeTicker(text(sent->get_string()));
        if (!isValidTicker(ticker))
            return std::nullopt;
    }
    const boost::json::value *name = object.if_contains("name");
    const boost::json::value *image = object.if_contains("image");
    std::optional<QString> imageText;
    // An empty image address counts as no image.
    if (image && image->is_string() && !image->get_string().empty())
        imageText = text(image->get_string());
    const boost::json::value *locked = object.if_contains("locked");
    const boost::json::value *frame = object.if_contains("frame");
    return DetailWindowSpec(text(id->get_string()), *card, ticker,
        name && name->is_string() ? text(name->get_string()) : QString(), imageText,
        !wide && locked && locked->is_bool() && locked->get_bool(),
        frame ? DetailWindowFrame::fromJson(*frame) : std::nullopt,
        integer(object.if_contains("display")));
}

// Optional fields are left out when unset rather than written as null.
boost::json::object DetailWindowSpec::toJson() const
{
    const DetailCardKindInfo &info = detailCardKindInfo(_card);
    boost::json::object json;
    json["id"] = utf8(_id);
    json["card"] = info.id;
    json["ticker"] = utf8(_ticker);
    json["name"] = utf8(_name);
    if (_image)
        json["image"] = utf8(*_image);
    json["locked"] = _locked;
    if (_frame)
        json["frame"] = _frame->toJson();
    if (_display)
        json["display"] = *_display;
    // From here on the values come from the kind table and shared constants. `fromJson` doesn't
    // read them back, so changing them in the JSON has no effect on a spec.
    json["title"] = info.title;
    json["min_width"] = double(info.minWidth);
    json["min_height"] = double(kDetailWindowMinHeight);
    json["default_width"] = double(info.defaultWidth);
    json["default_height"] = double(kDetailWindowDefaultHeight);
    return json;
}

// Covers each stored field. Specs that compare equal must hash equal, so a change to equality has
// to be mirrored here.
size_t qHash(const DetailWindowSpec &spec, size_t seed)
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, spec.id());
    seed = combine(seed, int(spec.card()));
    seed = combine(seed, spec.ticker());
    seed = combine(seed, spec.name());
    seed = combine(seed, spec.image().value_or(QString()));
    // The presence flag keeps an unset image apart from an empty one, which both feed the same
    // string above. The frame and display flags do the same for zeros.
    seed = combine(seed, spec.image().has_value());
    seed = combine(seed, spec.locked());
    const DetailWindowFrame frame = spec.frame().value_or(DetailWindowFrame {});
    for (const double part : {frame.x, frame.y, frame.width, frame.height})
        seed = combine(seed, part);
    seed = combine(seed, spec.frame().has_value());
    seed = combine(seed, spec.display().value_or(0));
    return combine(seed, spec.display().has_value());
}

} // namespace orvex
