#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace orvex::sample {

class SampleBackend;

// What the home news feeds do on request, for tests and the demo.
class SampleNewsFeed : public QObject {
    Q_OBJECT
public:
    static SampleNewsFeed &of(SampleBackend &backend);

    // Every page asked for with a cursor answers 409, as when the server's snapshot moved on.
    bool expireCursors = false;
    // The page at this offset says "has_more" but carries no stories and does not advance.
    std::optional<qint64> emptyPageAt;
    // Where the stories' article pages are served (an https origin); without one the stories
    // link to their publishers.
    QUrl articleOrigin;

private:
    using QObject::QObject;
};

// Reads "expire", "empty-at:N" joined with commas; none when the text is not understood.
std::optional<bool> applyNewsFaults(SampleNewsFeed &feed, const QString &text);

struct SampleStory;

// The stories of the feed "stock-news" or "market-news" on `day`, in feed order.
const std::vector<SampleStory> &newsFeedStories(const QString &feed, QDate day);

// The home news feeds (market and stock stories of several days, paged by offset and cursor,
// with repeats, law-firm alerts, plain-http and broken links) and the quotes of their tickers.
void installNewsRoutes(SampleBackend &backend);

} // namespace orvex::sample
