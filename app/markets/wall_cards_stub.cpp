// Stand-ins until the wall cards land; delete this file then.
#include "app/markets/wall_cards.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvex {

// Adding the child to the layout makes the frame its parent, so the frame deletes it. The callback
// is not stored or called.
WallCardFrame::WallCardFrame(QWidget *child, std::function<void()>, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(child);
}

// Shows the title alone; the other options have no effect here. The label belongs to the card.
QuoteCard::QuoteCard(QuoteCardOptions options, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(options.title, this));
}

NewsCard::NewsCard(NewsCardOptions options, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(options.title, this));
}

// Paints nothing and ignores the date and both flags.
DateLeaf::DateLeaf(const QDateTime &, bool, bool, QWidget *parent) : QWidget(parent)
{
}

DateCard::DateCard(DateCardOptions options, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(options.title, this));
}

// Empty for every pair of times, so callers must cope with no text.
QString dateCardRelative(const QDateTime &, const QDateTime &)
{
    return {};
}

QString signedPoints(std::optional<double>)
{
    return {};
}

// Yields no address for any input, so a caller gets no image to load.
std::optional<QString> safeNewsImageUri(const QString &)
{
    return std::nullopt;
}

} // namespace orvex
