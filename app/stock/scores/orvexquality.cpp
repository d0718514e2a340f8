/*
 * Loads one symbol's quality grade and shows it as a card that is rebuilt whole on each change.
 * The controller holds the symbol, the loader and the sub-metrics switch, and announces changes
 * through changed(). The card answers that signal with refresh(), which reads the controller's
 * state and builds a new header and body for the current width. Since nothing is updated in place,
 * pointers to widgets inside the card must not be kept across a refresh.
 */
#include "app/stock/scores/orvexquality.h"

#include "app/core/api_failure.h"
#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/orvex_api.h"
#include "app/models/reading_rules.h"
#include "app/shared/card_tone.h"
#include "app/stock/page/card_slot.h"
#include "app/stock/page/stock_card_context.h"
#include "app/stock/page/stock_icons.h"
#include "app/stock/scores/orvexquality_format.h"
#include "app/ui/kit_button.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace orvex {

// Loader state changes are passed on as changed(), so the card has one signal to follow. A failure
// with no message becomes an empty string, and body() then shows just its general error line and
// the retry button.
OrvexQualityController::OrvexQualityController(OrvexApi &api, QString symbol, QObject *parent)
    : QObject(parent),
      _api(&api),
      _symbol(std::move(symbol)),
      _load(*this, [this] { Q_EMIT changed(); }, {.failureOf = [](std::exception_ptr failure) {
          return apiFailureMessage(failure).value_or(QString());
      }})
{
}

void OrvexQualityController::fetch()
{
    _load.load(
        [this] {
            return readAnswer(endpoints::getQuality(*_api, _symbol), &QualityData::fromJson);
        },
        LoadMode::clear);
}

// Going from "abc" to " ABC " returns early, and symbol() keeps the old spelling. A new symbol
// must be stored before fetch(), which builds its request from _symbol.
void OrvexQualityController::setSymbol(const QString &symbol)
{
    if (tickerSymbol(symbol) == tickerSymbol(_symbol))
        return;
    _symbol = symbol;
    fetch();
}

void OrvexQualityController::toggleSubMetrics()
{
    _showSubMetrics = !_showSubMetrics;
    Q_EMIT changed();
}

const QString &OrvexQualityController::failureMessage() const
{
    // The method returns a reference, so the empty case needs a string that outlives the call.
    static const QString none;
    return failed() ? *_load.error() : none;
}

OrvexQualityCard::OrvexQualityCard(
    const StockCardContext &context, const QString &symbol, QWidget *parent)
    : QWidget(parent), _quality(new OrvexQualityController(context.api, symbol, this))
{
    setObjectName(QStringLiteral("orvexquality-card"));
    // Connected before fetch() so that no change reported by the load is missed.
    connect(_quality, &OrvexQualityController::changed, this, &OrvexQualityCard::refresh);
    refresh();
    _quality->fetch();
}

int OrvexQualityCard::tileColumns(int width)
{
    return width >= 840 ? 5 : width >= 540 ? 3 : 2;
}

// The padding set in refresh(), 10 px on each side, makes up 20 of the 22 px. A card 862 px wide
// leaves 840 for the body and gets five tile columns, while 861 leaves 839 and gets three. The
// lower bound of 0 keeps a very narrow card from yielding a negative width.
int OrvexQualityCard::bodyWidth() const
{
    return std::max(0, width() - 22);
}

void OrvexQualityCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (tileColumns(bodyWidth()) != _builtColumns)
        refresh();
}

QWidget *OrvexQualityCard::retryButton()
{
    auto *retry = new KitButton(KitButton::Kind::text, QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("quality-retry"));
    connect(retry, &QAbstractButton::clicked, _quality, &OrvexQualityController::fetch);
    return retry;
}

// Null means a header without badges. Ungradable is tested before the score, so such a company
// gets its badge even when it has no composite score.
QWidget *OrvexQualityCard::headerTrailing() const
{
    const OrvexQualityController &c = *_quality;
    if (c.loading() || c.failed() || !c.data() || !c.data()->available)
        return nullptr;
    const QualityData &data = *c.data();
    if (data.isUngradable)
        return new ToneBadge(QStringLiteral("UNGRADABLE"), quality::toneNone());
    if (!data.compositeScore)
        return nullptr;
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    if (!data.tier.isEmpty()) {
        auto *tier = new ToneBadge(data.tier.toUpper(), quality::tierTone(data.tierKey));
        tier->setObjectName(QStringLiteral("quality-tier-badge"));
        layout->addWidget(tier);
    }
    const CardTone tone = quality::letterTone(data.letterGrade);
    auto *letter = new ToneBadge(data.letterGradeDisplay(), tone, 14);
    letter->setObjectName(QStringLiteral("quality-letter-badge"));
    letter->setMinimumWidth(34);
    layout->addWidget(letter);
    return row;
}

namespace {

// The layout is always a QVBoxLayout, which body() relies on when it casts layout() back.
QWidget *centred(int padding)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, padding, 0, padding);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignHCenter);
    return box;
}

StyledText *centredText(const QString &text, const TextStyle &style, ColorGetter color)
{
    auto *shown = new StyledText(text, style, color);
    shown->setAlignment(Qt::AlignCenter);
    shown->setMaxLines(3);
    return shown;
}

} // namespace

// The order of the checks matters: the answer is read only once loading and failure are ruled out,
// and gradedView() is reached only with usable data, so the optional can be dereferenced there.
QWidget *OrvexQualityCard::body(int width)
{
    const OrvexQualityController &c = *_quality;
    const QString symbol = tickerSymbol(c.symbol());
    if (c.loading()) {
        QWidget *box = centred(24);
        box->layout()->addWidget(new ProgressRing(22, 2, &accent));
        box->layout()->setAlignment(Qt::AlignCenter);
        return box;
    }
    if (c.failed()) {
        QWidget *box = centred(24);
        box->setObjectName(QStringLiteral("quality-error"));
        auto *column = static_cast<QVBoxLayout *>(box->layout());
        column->addWidget(
            centredText(QStringLiteral("Unable to load OrvexQuality."), {13, 400}, &muted));
        if (!c.failureMessage().isEmpty()) {
            column->addSpacing(4);
            column->addWidget(centredText(c.failureMessage(), {11.5, 400}, &muted));
        }
        column->addSpacing(8);
        column->addWidget(retryButton(), 0, Qt::AlignHCenter);
        return box;
    }
    const std::optional<QualityData> &data = c.data();
    if (!data || !data->hasUsableData()) {
        QWidget *box = centred(20);
        box->setObjectName(QStringLiteral("quality-unavailable"));
        auto *column = static_cast<QVBoxLayout *>(box->layout());
        column->addWidget(new IconGlyph(stockIcon(63486), 28, &muted), 0, Qt::AlignHCenter);
        column->addSpacing(8);
        // An answer that is available but not usable counts as incomplete and gets a fixed
        // explanation. Otherwise the subtitle is the answer's own error text, or nothing when
        // there is no answer at all.
        const bool incomplete = data && data->available;
        const QString title = incomplete
            ? QStringLiteral("The OrvexQuality analysis for %1 is incomplete.").arg(symbol)
            : QStringLiteral("No OrvexQuality analysis is available for %1 right now.").arg(symbol);
        const QString subtitle = incomplete
            ? QStringLiteral("It carries no composite score, so no grade is shown.")
            : (data ? data->error : QString());
        column->addWidget(centredText(title, {13, 400}, &ink));
        if (!subtitle.isEmpty()) {
            column->addSpacing(4);
            column->addWidget(centredText(subtitle, {11.5, 400}, &muted));
        }
        column->addSpacing(8);
        column->addWidget(retryButton(), 0, Qt::AlignHCenter);
        return box;
    }
    return gradedView(*data, width);
}

void OrvexQualityCard::refresh()
{
    const OrvexQualityController &c = *_quality;
    const std::optional<QualityData> &data = c.data();
    const bool named = data && !data->companyName.isEmpty();
    SectionCardOptions options {
        .subtitle = named ? data->companyName + QStringLiteral(" · Six-pillar business quality")
                          : QStringLiteral("Six-pillar business quality grade"),
        .icon = stockIcon(62588),
        .trailing = headerTrailing(),
        .padding = {10, 10, 10, 10},
    };
    const int width = bodyWidth();
    // Recorded before the swap, so a resize event that arrives while the new card goes in is
    // compared with the column count being built.
    _builtColumns = tileColumns(width);
    swapCard(this, _card, new SectionCard(QStringLiteral("OrvexQuality"), body(width), options));
}

} // namespace orvex

#include "moc_orvexquality.cpp"
