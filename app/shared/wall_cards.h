#pragma once

#include "app/app_export.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The small cards the market wall is made of and the dashboard and favourites reuse.
namespace orvex {

class Clock;
class ClockTimer;

// The kit's card decoration around a child; padded 12, and clickable when given a tap.
class ORVEX_APP_EXPORT WallCardFrame : public QWidget {
    Q_OBJECT
public:
    explicit WallCardFrame(
        QWidget *child, std::function<void()> onTap = {}, QWidget *parent = nullptr);
};

struct QuoteCardOptions {
    QString title;
    QString subtitle;
    std::optional<double> price;
    std::optional<double> change;
    std::optional<double> changePercent;
    QList<double> values;
    std::optional<QList<QDateTime>> times;
    std::optional<double> previousClose;
    std::function<void()> onTap;
    // No frame, only the click.
    bool bare = false;
    // The change in points rather than in money.
    bool futurePoints = false;
    QWidget *leading = nullptr;
    QWidget *trailing = nullptr;
    QString sparklineKey;
    // False for a tile that stands for one already on screen with new values: its line shows at
    // once instead of drawing in again.
    bool drawIn = true;
};

// The quote tile: title, price with its change, and the day's sparkline.
class ORVEX_APP_EXPORT QuoteCard : public QWidget {
    Q_OBJECT
public:
    explicit QuoteCard(QuoteCardOptions options, QWidget *parent = nullptr);
};

struct RotatingCardOptions {
    // Small heading above the stack.
    std::optional<QString> label;
    // Position among sibling stacks: shifts the first flip so neighbours do not flip together.
    int stagger = 0;
    std::chrono::milliseconds interval {8000};
    // The time between flips when the desktop asks for less motion.
    std::chrono::milliseconds reducedMotionInterval {15000};
    std::chrono::milliseconds staggerStep {1000};
    // The whole stack sits in one card frame.
    bool framed = false;
};

// A stack that shows one of its cards at a time, flips to the next on a timer (not while the
// pointer rests on it) and offers a pager.
class ORVEX_APP_EXPORT RotatingCard : public QWidget {
    Q_OBJECT
public:
    RotatingCard(RotatingCardOptions options, Clock &clock, QWidget *parent = nullptr);
    ~RotatingCard() override;

    // Takes the cards over; the shown position stays while it is still in range.
    void setCards(const QList<QWidget *> &cards);
    // Puts `card` in the place of the card at `position`, which is deleted.
    void replaceCard(int position, QWidget *card);
    QWidget *card(int position) const;
    int count() const { return int(_holders.size()); }
    int index() const { return _index; }
    // Moves by `delta` places, wrapping around.
    void step(int delta);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void start();
    void advance();
    void show(int index, bool animate);
    void refreshPager();

    RotatingCardOptions _options;
    Clock &_clock;
    QWidget *_pager;
    QWidget *_position;
    QWidget *_body;
    class CrossFade;
    CrossFade *_fade;
    // Each card sits in a holder named after its place in the stack.
    QList<QWidget *> _holders;
    std::unique_ptr<ClockTimer> _timer;
    int _index = 0;
    bool _paused = false;
};

// When a stack at `stagger` flips first, past its interval: (|stagger| x step) mod interval.
ORVEX_APP_EXPORT std::chrono::milliseconds wallStaggerOffset(
    int stagger, std::chrono::milliseconds interval, std::chrono::milliseconds step);

enum class NewsCardVariant { full, row };

struct NewsCardOptions {
    QString title;
    std::optional<QString> summary;
    QString source;
    std::optional<QString> symbol;
    std::optional<QDateTime> published;
    std::optional<QString> imageUrl;
    std::function<void()> onTap;
    std::optional<QString> openLabel;
    NewsCardVariant variant = NewsCardVariant::full;
    std::optional<QDateTime> now;
    std::optional<QString> nextImageUrl;
};

// A headline: the wall's full card, or the dashboard's row.
class ORVEX_APP_EXPORT NewsCard : public QWidget {
    Q_OBJECT
public:
    explicit NewsCard(NewsCardOptions options, QWidget *parent = nullptr);
};

enum class DateCardKind { earnings, event };

// The calendar leaf of a day: month, day of month and (not compact) weekday.
class ORVEX_APP_EXPORT DateLeaf : public QWidget {
    Q_OBJECT
public:
    DateLeaf(const QDateTime &date, bool accent, bool compact, QWidget *parent = nullptr);
};

struct DateCardOptions {
    QDateTime date;
    QString title;
    DateCardKind kind = DateCardKind::earnings;
    std::optional<QString> subtitle;
    std::optional<QString> label;
    std::optional<QString> detail;
    std::optional<QString> badge;
    std::optional<QDateTime> now;
    std::function<void()> onTap;
    QWidget *trailingWidget = nullptr;
    QWidget *extra = nullptr;
};

// A calendar leaf beside the event's tag, title and lines.
class ORVEX_APP_EXPORT DateCard : public QWidget {
    Q_OBJECT
public:
    explicit DateCard(DateCardOptions options, QWidget *parent = nullptr);
};

// "Today", "Tomorrow", "Yesterday", "In 3 days", "3 days ago", by local calendar days.
ORVEX_APP_EXPORT QString dateCardRelative(const QDateTime &date, const QDateTime &now);
// "+12.50", "-0.25"; "—" when absent or not finite.
ORVEX_APP_EXPORT QString signedPoints(std::optional<double> value);
// The address when it is a safe https picture on a public host, else nothing.
ORVEX_APP_EXPORT std::optional<QString> safeNewsImageUri(const QString &text);

} // namespace orvex
