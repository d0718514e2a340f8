/*
 * Loads a company's executive roster, fetches or requests biographies for single executives, and
 * shows both as a table with expandable rows. The controller holds all state, with texts,
 * statuses, errors and expansion filed under keyOf(), and emits changed() after updates; the card
 * answers by rebuilding itself from that state. A click goes from the card to toggleExpand,
 * fetchBio or kickoffBio, which start coroutines, and a fetch may lead to timed polling while a
 * biography is in flight. Coroutines can resume after the controller is gone, so they check a
 * QPointer before touching members again.
 */
#include "app/stock/key_executives.h"
#include "app/stock/stock_icons.h"

#include "app/core/endpoints/stock_data_endpoints.h"
#include "app/core/orvex_api.h"
#include "app/models/number_format.h"
#include "app/stock/card_slot.h"
#include "app/stock/executive_bio_markdown.h"
#include "app/ui/compact_table.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QBoxLayout>
#include <QRegularExpression>

namespace orvex {

namespace {

// Missing text and text of only whitespace both come back as nullopt, so callers need a single
// test. Anything else is returned trimmed.
std::optional<QString> nonBlank(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

// An executive lacks a biography only when the roster entry neither flags one nor carries markdown
// or summary text.
bool lacksBio(const KeyExecutive &executive)
{
    return !executive.hasBio() && !nonBlank(executive.bioMarkdown())
        && !nonBlank(executive.bioSummary());
}

// An absent key, a null and a value of another type all give an empty string, which lets callers
// chain fallbacks with isEmpty().
QString textAt(const json::Object &object, std::string_view key)
{
    const json::Value *value = json::find(object, key);
    return value && value->is_string() ? json::toQString(value->get_string()) : QString();
}

} // namespace

// Each run of characters outside a-z and 0-9 becomes one hyphen, and hyphens at the ends are
// dropped. "Jane O'Neil Jr." becomes "jane-o-neil-jr-" and then "jane-o-neil-jr". A name with no
// such letters or digits gives an empty slug, which runKickoff tests for.
QString slugifyName(const QString &name)
{
    static const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
    QString slug = name.toLower();
    slug.replace(other, QStringLiteral("-"));
    while (slug.startsWith(QLatin1Char('-')))
        slug.remove(0, 1);
    while (slug.endsWith(QLatin1Char('-')))
        slug.chop(1);
    return slug;
}

// The comparison is case-sensitive, so server statuses must be lowered first, as runFetchBio does.
// "stale_refreshing" counts as in flight although a text may already be there to show.
bool bioInFlight(const QString &status)
{
    return status == QLatin1String("pending") || status == QLatin1String("running")
        || status == QLatin1String("stale_refreshing");
}

// Only the address of api is kept, so it must outlive the controller.
KeyExecutivesController::KeyExecutivesController(OrvexApi &api, QString symbol, QObject *parent)
    : QObject(parent), _api(&api), _symbol(std::move(symbol))
{
}

KeyExecutivesController::~KeyExecutivesController() = default;

// This is the key for the local maps and sets, not for requests. Executives without a slug are
// told apart by name alone, so two with the same name would share their state.
QString KeyExecutivesController::keyOf(const KeyExecutive &executive)
{
    return executive.slug().isEmpty() ? executive.name() : executive.slug();
}

// Differs from keyOf() when the roster gives no slug: "Jane Doe" is then filed under "Jane Doe"
// but requested as "jane-doe".
QString KeyExecutivesController::requestSlugOf(const KeyExecutive &executive)
{
    return executive.slug().isEmpty() ? slugifyName(executive.name()) : executive.slug();
}

std::optional<QString> KeyExecutivesController::bioError(const QString &key) const
{
    const auto found = _errors.constFind(key);
    return found == _errors.cend() ? std::nullopt : std::optional<QString>(*found);
}

// A text stored in this session wins over the roster's own, and the roster's markdown wins over
// its summary.
std::optional<QString> KeyExecutivesController::bioText(const KeyExecutive &executive) const
{
    const auto known = _texts.constFind(keyOf(executive));
    if (known != _texts.cend())
        return *known;
    if (auto bio = nonBlank(executive.bioMarkdown()))
        return bio;
    return nonBlank(executive.bioSummary());
}

// Until a status has been recorded, one is derived from the roster. It can be "completed" with no
// text at hand, when only hasBio() is set.
QString KeyExecutivesController::bioStatus(const KeyExecutive &executive) const
{
    const auto known = _statuses.constFind(keyOf(executive));
    if (known != _statuses.cend())
        return *known;
    return executive.hasBio() || bioText(executive) ? QStringLiteral("completed")
                                                    : QStringLiteral("unavailable");
}

// Lists the executives still worth a kickoff. One with no recorded status counts as missing, and
// so does one marked "unavailable"; those in flight or completed are left out. The list holds
// copies, so callers can go on using it while the state changes.
QList<KeyExecutive> KeyExecutivesController::missingBios() const
{
    QList<KeyExecutive> missing;
    if (!_data)
        return missing;
    for (const KeyExecutive &executive : _data->executives()) {
        const QString status = _statuses.value(keyOf(executive));
        if (lacksBio(executive) && !bioInFlight(status) && status != QLatin1String("completed"))
            missing.append(executive);
    }
    return missing;
}

void KeyExecutivesController::fetchExecutives()
{
    spawn(this, runFetchExecutives(), [](std::exception_ptr) {});
}

// Runs one roster request. The previous roster stays in _data while loading and after a failure,
// so a failed reload does not empty the table.
QCoro::Task<> KeyExecutivesController::runFetchExecutives()
{
    QPointer<KeyExecutivesController> self(this);
    const QString symbol = _symbol;
    _loading = true;
    _error.reset();
    Q_EMIT changed();
    try {
        const json::Object answer = co_await endpoints::getExecutives(*_api, symbol);
        if (!self)
            co_return;
        // Parsing happens inside the try block, so an exception from it ends up in _error just
        // like a failed request.
        _data = KeyExecutivesData::fromJson(answer);
        _loading = false;
        Q_EMIT changed();
        // The spawned kickoff runs on its own, so the roster is already shown while biographies
        // are being requested.
        if (symbol == _symbol && !missingBios().isEmpty())
            spawn(this, autoKickoff(symbol), [](std::exception_ptr) {});
    } catch (...) {
        if (!self)
            co_return;
        _error = failureText(std::current_exception());
        _loading = false;
        Q_EMIT changed();
    }
}

// Asks the server to generate missing biographies, at most once per symbol for the life of this
// controller. It is started after a roster load and when a biography comes back stale without
// text.
QCoro::Task<> KeyExecutivesController::autoKickoff(QString symbol)
{
    if (_autoKickoffSymbols.contains(symbol))
        co_return;
    // Recorded before the await, so a second call made while the request is running returns at
    // once. A failed request is not repeated either.
    _autoKickoffSymbols.insert(symbol);
    QPointer<KeyExecutivesController> self(this);
    try {
        const json::Object answer = co_await endpoints::kickoffExecutiveBios(*_api, symbol);
        if (!self || symbol != _symbol)
            co_return;
        const QString status = textAt(answer, "status").toLower();
        // With these answers no generation is to be expected, so no row is marked pending.
        if (status == QLatin1String("disabled") || status == QLatin1String("ignored")
            || status == QLatin1String("no_executives"))
            co_return;
        // Collected only after the answer, so biographies that were completed or started during
        // the wait are skipped.
        const QList<KeyExecutive> missing = missingBios();
        for (const KeyExecutive &executive : missing) {
            const QString key = keyOf(executive);
            // Only an unset or "unavailable" status is overwritten; other recorded statuses stay
            // as they are.
            if (!_statuses.contains(key) || _statuses.value(key) == QLatin1String("unavailable"))
                _statuses.insert(key, QStringLiteral("pending"));
        }
        Q_EMIT changed();
        // Open rows are fetched now, which also leads to polling. Collapsed rows wait until
        // toggleExpand opens them.
        for (const KeyExecutive &executive : missing) {
            if (_expanded.contains(keyOf(executive)))
                fetchBio(executive);
        }
    } catch (...) {
        // The automatic kickoff fails silently (it is refused for non-administrators).
    }
}

// The slug and key are worked out here and passed by value, so the coroutine does not depend on
// the caller's reference.
void KeyExecutivesController::fetchBio(const KeyExecutive &executive)
{
    spawn(this, runFetchBio(requestSlugOf(executive), keyOf(executive), false),
        [](std::exception_ptr) {});
}

// Fetches one biography and files the result under key. A quiet call, used by polling, shows no
// loading state, reports no errors and signals only when something changed, so an open panel is
// not rebuilt on each round.
QCoro::Task<> KeyExecutivesController::runFetchBio(QString slug, QString key, bool quiet)
{
    QPointer<KeyExecutivesController> self(this);
    if (!quiet) {
        _loadingBios.insert(key);
        _errors.remove(key);
        Q_EMIT changed();
    }
    try {
        const json::Object answer = co_await endpoints::getExecutiveBio(*_api, _symbol, slug);
        if (!self)
            co_return;
        // The biography may sit in a nested "bio" object or at the top level. The status is looked
        // up in the nested object first and then in the outer answer.
        const json::Object *nested = json::objectAt(answer, "bio");
        const json::Object &bio = nested ? *nested : answer;
        QString status = textAt(bio, "status");
        if (status.isEmpty())
            status = textAt(answer, "status");
        status = status.toLower();
        QString text = textAt(bio, "bio_markdown");
        if (text.isEmpty())
            text = textAt(bio, "bio_html");
        if (text.isEmpty())
            text = textAt(bio, "summary");
        text = text.trimmed();
        // Text decides first: with text the server's status is kept, or "completed" is used if
        // there is none. Without text, "running" becomes "pending", while "completed" becomes
        // "unavailable". Text with "stale_refreshing" therefore stays in flight, and the panel
        // shows it with an update notice.
        const QString next = !text.isEmpty()
            ? (status.isEmpty() ? QStringLiteral("completed") : status)
            : bioInFlight(status) ? QStringLiteral("pending")
                                  : QStringLiteral("unavailable");
        const bool differs
            = _statuses.value(key) != next || (!text.isEmpty() && _texts.value(key) != text);
        if (!quiet || differs) {
            _loadingBios.remove(key);
            // An answer without text leaves an earlier stored text in place; only the status
            // changes.
            if (!text.isEmpty())
                _texts.insert(key, text);
            _statuses.insert(key, next);
            Q_EMIT changed();
        }
        // There is nothing to show while the server refreshes, so a kickoff is tried. The
        // once-per-symbol rule in autoKickoff keeps repeated polls from sending more.
        if (status == QLatin1String("stale_refreshing") && text.isEmpty())
            spawn(this, autoKickoff(_symbol), [](std::exception_ptr) {});
        // A quiet call leaves this to pollOpenBios, which schedules the next round after its last
        // target.
        if (!quiet)
            schedulePoll();
    } catch (...) {
        // A failed poll leaves the shown state alone, while a failed direct fetch marks the
        // biography unavailable and keeps the error text for the panel.
        if (!self || quiet)
            co_return;
        _loadingBios.remove(key);
        _statuses.insert(key, QStringLiteral("unavailable"));
        _errors.insert(key, failureText(std::current_exception()));
        Q_EMIT changed();
    }
}

// Sets up the next polling round, replacing any earlier timer so that several fetches share one.
// Nothing is scheduled once kMaxPolls rounds have been used or when no recorded status is in
// flight.
void KeyExecutivesController::schedulePoll()
{
    _pollTimer.reset();
    if (_pollAttempts >= kMaxPolls)
        return;
    const bool anyInFlight = std::any_of(
        _statuses.cbegin(), _statuses.cend(), [](const QString &s) { return bioInFlight(s); });
    if (!anyInFlight)
        return;
    _pollTimer = _api->clock().singleShot(
        kPollInterval, this, [this] { spawn(this, pollOpenBios(), [](std::exception_ptr) {}); });
}

// One polling round: fetches the open, in-flight biographies one after another and then schedules
// the next round.
QCoro::Task<> KeyExecutivesController::pollOpenBios()
{
    QPointer<KeyExecutivesController> self(this);
    _pollTimer.reset();
    ++_pollAttempts;
    const QString symbol = _symbol;
    // The targets are copied before the first await, because rows can be toggled and the roster
    // replaced while a request is suspended.
    QList<KeyExecutive> targets;
    if (_data) {
        for (const KeyExecutive &executive : _data->executives()) {
            const QString key = keyOf(executive);
            if (_expanded.contains(key) && bioInFlight(_statuses.value(key)))
                targets.append(executive);
        }
    }
    for (const KeyExecutive &executive : targets) {
        co_await runFetchBio(requestSlugOf(executive), keyOf(executive), true);
        // Each await may outlast the controller, so this check must come before the next pass and
        // before schedulePoll().
        if (!self || symbol != _symbol)
            co_return;
    }
    schedulePoll();
}

// Closing a row only forgets the expansion; its text and status remain for the next opening.
// Opening uses the stored text first, then the roster's text, and sends a request only when both
// are missing.
void KeyExecutivesController::toggleExpand(const KeyExecutive &executive)
{
    const QString key = keyOf(executive);
    if (_expanded.contains(key)) {
        _expanded.remove(key);
        Q_EMIT changed();
        return;
    }
    _expanded.insert(key);
    if (_texts.contains(key)) {
        Q_EMIT changed();
        return;
    }
    if (auto bio = nonBlank(executive.bioMarkdown()) ? nonBlank(executive.bioMarkdown())
                                                     : nonBlank(executive.bioSummary())) {
        // Storing the roster text makes later openings take the short path above.
        _texts.insert(key, *bio);
        _statuses.insert(key, QStringLiteral("completed"));
        Q_EMIT changed();
        return;
    }
    Q_EMIT changed();
    fetchBio(executive);
}

void KeyExecutivesController::kickoffBio(const KeyExecutive &executive)
{
    spawn(this, runKickoff(executive), [](std::exception_ptr) {});
}

// The executive is taken by value because the coroutine goes on after the caller's reference may
// have ended. The request carries only the symbol, but just this executive is marked as being
// kicked off.
QCoro::Task<> KeyExecutivesController::runKickoff(KeyExecutive executive)
{
    QPointer<KeyExecutivesController> self(this);
    const QString key = keyOf(executive);
    _kickoffs.insert(key);
    _errors.remove(key);
    Q_EMIT changed();
    try {
        co_await endpoints::kickoffExecutiveBios(*_api, _symbol);
        if (!self)
            co_return;
        _kickoffs.remove(key);
        _statuses.insert(key, QStringLiteral("pending"));
        Q_EMIT changed();
        // A name that yields no slug cannot be requested, so the row simply stays pending.
        if (!requestSlugOf(executive).isEmpty())
            fetchBio(executive);
        // Polling rounds are limited, so a manual kickoff starts the count again.
        _pollAttempts = 0;
    } catch (...) {
        if (!self)
            co_return;
        // The earlier status is kept on failure; only the error is added.
        _kickoffs.remove(key);
        _errors.insert(key, failureText(std::current_exception()));
        Q_EMIT changed();
    }
}

// The signal is connected before the fetch starts, because the loading state is announced ahead of
// the first await.
KeyExecutivesCard::KeyExecutivesCard(OrvexApi &api, const QString &symbol, QWidget *parent)
    : QWidget(parent), _api(api), _executives(new KeyExecutivesController(api, symbol, this))
{
    setObjectName(QStringLiteral("key-executives-card"));
    connect(_executives, &KeyExecutivesController::changed, this, &KeyExecutivesCard::refresh);
    refresh();
    _executives->fetchExecutives();
}

// Builds a new panel from the controller's current state. It has no parent until the caller places
// it. The chip and the body both test kickoff first and loading second, so a running action hides
// older results.
QWidget *KeyExecutivesCard::bioPanel(const KeyExecutive &executive)
{
    const KeyExecutivesController &c = *_executives;
    const QString key = KeyExecutivesController::keyOf(executive);
    const QString status = c.bioStatus(executive);
    const std::optional<QString> text = c.bioText(executive);
    const bool admin = _api.isAdmin();
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("exec-bio-card-") + key);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new IconGlyph(0xE7FD, 16, &accent));
    header->addWidget(
        new StyledText(executive.name() + QStringLiteral(" — Biography"), {12, 700}, &ink), 1);
    QString label;
    ColorGetter labelColor = &muted;
    if (c.kickoffInFlight(key)) {
        label = QStringLiteral("GENERATING");
        labelColor = &warningAmber;
    } else if (c.bioLoading(key)) {
        label = QStringLiteral("LOADING");
    } else if (bioInFlight(status)) {
        label = QStringLiteral("GENERATING");
        labelColor = &warningAmber;
    } else if (status == QLatin1String("unavailable")) {
        label = QStringLiteral("UNAVAILABLE");
    } else {
        // Reached by "completed" and other statuses not tested above; the label then depends on
        // whether there is a biography at all.
        label = executive.hasBio() || text ? QStringLiteral("LEADERSHIP BIO")
                                           : QStringLiteral("UNAVAILABLE");
        labelColor = executive.hasBio() || text ? &accent : &muted;
    }
    auto *chip = new CompactTag(label, labelColor);
    chip->setObjectName(QStringLiteral("exec-bio-status-") + key);
    header->addWidget(chip);
    column->addLayout(header);

    const auto kickoffButton = [&](const QString &caption, KitButton::Kind kind) {
        auto *button = new KitButton(kind, caption);
        button->setObjectName(QStringLiteral("exec-bio-kickoff-") + key);
        // The executive is captured by value, since a roster reload can replace the entry while
        // the button still exists.
        connect(button, &QAbstractButton::clicked, this,
            [this, executive] { _executives->kickoffBio(executive); });
        return button;
    };
    if (c.kickoffInFlight(key)) {
        column->addWidget(new StyledText(QStringLiteral("Kicking off biography generation for ")
                + executive.name() + QStringLiteral("…"),
            {12, 400}, &muted));
    } else if (c.bioLoading(key)) {
        column->addWidget(
            new StyledText(QStringLiteral("Loading executive biography…"), {12, 400}, &muted));
    } else if (text && status != QLatin1String("unavailable")) {
        column->addWidget(new ExecutiveBioMarkdownView(*text));
        if (bioInFlight(status)) {
            auto *bar = new QWidget;
            auto *row = new QHBoxLayout(bar);
            row->setContentsMargins(10, 6, 10, 6);
            row->addWidget(new StyledText(QStringLiteral("A biography update is in progress."),
                               {11.5, 400}, &muted),
                1);
            if (admin)
                row->addWidget(kickoffButton(QStringLiteral("Re-trigger"), KitButton::Kind::text));
            column->addWidget(bar);
        }
    } else if (bioInFlight(status)) {
        auto *message
            = new StyledText(QStringLiteral("Biography generation is pending or in progress for ")
                    + executive.name() + QStringLiteral(". Check back shortly."),
                {12.5, 400, 0, 1.5}, &ink);
        message->setMaxLines(4);
        column->addWidget(message);
        auto *buttons = new QWidget;
        auto *flow = new FlowLayout(buttons, 8, 8);
        if (admin)
            flow->addWidget(
                kickoffButton(QStringLiteral("Kick Off Generation"), KitButton::Kind::outlined));
        auto *check = new KitButton(KitButton::Kind::text, QStringLiteral("Check Status"));
        check->setGlyph(0xE5D5, 14);
        check->setObjectName(QStringLiteral("exec-bio-refresh-") + key);
        connect(check, &QAbstractButton::clicked, this,
            [this, executive] { _executives->fetchBio(executive); });
        flow->addWidget(check);
        column->addWidget(buttons);
    } else {
        auto *message
            = new StyledText(QStringLiteral("Detailed executive biography is not available for ")
                    + executive.name() + QStringLiteral("."),
                {12.5, 400, 0, 1.6}, &muted);
        message->setMaxLines(4);
        column->addWidget(message);
        // The error line appears only in this branch, which a failed fetch reaches through its
        // "unavailable" status.
        if (const auto error = c.bioError(key))
            column->addWidget(
                new StyledText(QStringLiteral("Error: ") + *error, {11.5, 400}, &negative));
        if (admin) {
            auto *generate
                = kickoffButton(QStringLiteral("Generate Biography"), KitButton::Kind::outlined);
            static_cast<KitButton *>(generate)->setGlyph(0xE65F, 14);
            column->addWidget(generate, 0, Qt::AlignLeft);
        }
    }
    return panel;
}

// Replaces the whole card on each change, so anything that must survive, such as open rows,
// belongs in the controller. Loading and error bodies appear only while there is no roster; a
// reload keeps the table visible.
void KeyExecutivesCard::refresh()
{
    const KeyExecutivesController &c = *_executives;
    SectionCardOptions options {
        .subtitle = QStringLiteral(
            "Corporate leadership roster, executive roles, compensation, and backgrounds"),
        .icon = stockIcon(0xEEB8),
    };
    const auto &data = c.data();
    QWidget *body;
    if (c.loading() && !data) {
        auto *wait = new StyledText(
            QStringLiteral("Loading executive leadership roster…"), {12, 400}, &muted);
        wait->setAlignment(Qt::AlignCenter);
        wait->setMinimumHeight(70);
        body = wait;
    } else if (c.error() && !data) {
        body = new Notice(QStringLiteral("Failed to load executive roster: ") + *c.error(),
            NoticeTone::error, 0,
            NoticeAction {QStringLiteral("Retry"), QStringLiteral("executives-retry"),
                [this] { _executives->fetchExecutives(); }});
    } else if (data && !data->executives().isEmpty()) {
        const QList<CompactColumn> columns {{QStringLiteral("Name"), std::nullopt, 5},
            {QStringLiteral("Title"), std::nullopt, 6}, {QStringLiteral("Age"), 32, 1, true},
            {QStringLiteral("Pay"), 84, 1, true}, {QString(), 52}};
        QList<CompactTableRow> rows;
        const QDate today = _api.clock().now().date();
        for (const KeyExecutive &executive : data->executives()) {
            const QString key = KeyExecutivesController::keyOf(executive);
            const bool open = c.expanded(key);
            const auto toggle = [this, executive] { _executives->toggleExpand(executive); };
            QString age = QStringLiteral("—");
            // The age on the API clock's date is preferred, then the birth year, then a dash.
            if (const auto years = executive.age(today))
                age = QString::number(*years);
            else if (executive.yearBorn())
                age = QString::number(*executive.yearBorn());
            const QString pay = executive.pay() ? QStringLiteral("$") + compact(executive.pay())
                    + QLatin1Char(' ') + executive.currency()
                                                : QStringLiteral("—");
            auto *bio = new KitButton(KitButton::Kind::text, QStringLiteral("Bio"));
            bio->setObjectName(QStringLiteral("exec-bio-btn-") + key);
            bio->setToolTip(
                open ? QStringLiteral("Collapse biography") : QStringLiteral("Expand biography"));
            bio->setGlyph(open ? 0xE5CE : 0xE5CF, 14);
            bio->setForeground(open ? &accent : &muted);
            connect(bio, &QAbstractButton::clicked, this, toggle);
            // The button and the row share the same toggle, and a panel is built only for rows
            // that are open.
            rows.append({{CompactTable::text(executive.name(), {.strong = true}),
                             CompactTable::text(executive.title().isEmpty() ? QStringLiteral("—")
                                                                            : executive.title(),
                                 {.color = &muted}),
                             CompactTable::text(age, {.numeric = true}),
                             CompactTable::text(pay, {.numeric = true, .strong = true}), bio},
                QStringLiteral("exec-row-") + key, toggle, open ? bioPanel(executive) : nullptr,
                open});
        }
        body = new CompactTable(columns, rows, 460);
        options.padding = {};
        const qsizetype count = data->executives().size();
        // An empty roster never gets here, so the count is at least one: "1 officer", "2
        // officers".
        options.trailing = new StyledText(
            QStringLiteral("%1 %2").arg(count).arg(
                count == 1 ? QStringLiteral("officer") : QStringLiteral("officers")),
            {11, 400}, &muted);
    } else {
        auto *message
            = new StyledText(QStringLiteral("No executive roster is available for this company."),
                {13, 400}, &muted);
        message->setObjectName(QStringLiteral("executives-empty"));
        body = message;
    }
    swapCard(this, _card, new SectionCard(QStringLiteral("Key Executives"), body, options));
}

} // namespace orvex
