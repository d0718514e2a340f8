/*
 * Draws one flag's detail and turns clicks into calls on its controller. The constructor lays out
 * the page once, with empty slots between the lasting parts, and every changed() from the
 * controller leads to refresh(), which rebuilds the cards in those slots from the controller's
 * current state. The settings fields and the user search bar are built once and only shown or
 * hidden, so text being typed survives a refresh. Data therefore flows one way: a click calls the
 * controller, the controller changes its state, and the page is drawn again.
 */
#include "app/admin/flags/admin_flag_detail_screen.h"

#include "app/admin/admin_operations.h"
#include "app/admin/admin_users.h"
#include "app/admin/flags/admin_flag_form.h"
#include "app/admin/flags/admin_flags_controller.h"
#include "app/admin/kit/admin_filter_bar.h"
#include "app/admin/kit/admin_form_parts.h"
#include "app/admin/kit/admin_pill.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Gives back the colour getter itself, not a colour. Statuses other than active and deprecated,
// retired among them, fall through to the muted one.
ColorGetter statusColor(const QString &status)
{
    if (status == QLatin1String("active"))
        return &positive;
    if (status == QLatin1String("deprecated"))
        return &warningAmber;
    return &muted;
}

// The key becomes the object name, by which the card can be looked up; a null `trailing` means
// nothing is passed for the header's end.
SectionCard *card(const QString &title, QWidget *content, char32_t icon, const QString &key,
    const QString &subtitle = {}, QWidget *trailing = nullptr)
{
    auto *section = new SectionCard(title, content,
        {.subtitle = subtitle, .icon = icon, .trailing = trailing, .padding = {10, 10, 10, 10}});
    section->setObjectName(key);
    return section;
}

// Margins are zeroed explicitly because a Qt layout otherwise takes them from the style, which
// would indent every nested column a little further.
QVBoxLayout *stackIn(QWidget *box, int spacing = 0)
{
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// The enabled state is fixed when the button is made. That is enough for buttons in rebuilt cards,
// while the lasting Save button is updated in refresh().
KitButton *outlined(const QString &label, const QString &key, bool enabled)
{
    auto *button = new KitButton(KitButton::Kind::outlined, label);
    button->setObjectName(key);
    button->setEnabled(enabled);
    return button;
}

QWidget *spinner()
{
    auto *box = new QWidget;
    auto *centre = new QVBoxLayout(box);
    centre->setContentsMargins(0, 8, 0, 8);
    centre->addWidget(new ProgressRing(16, 2, &accent), 0, Qt::AlignCenter);
    return box;
}

} // namespace

// The controller is a child of this widget and lives exactly as long as the page needs it. The
// slots must all exist before the first refresh(), which fills them without checking.
AdminFlagDetailScreen::AdminFlagDetailScreen(
    AdminFlagsController &flags, const AdminClientFlag &flag, Clock &clock, QWidget *parent)
    : QWidget(parent), _key(flag.key), _controller(new AdminFlagDetailController(flags, flag, this))
{
    setObjectName(QStringLiteral("admin-flag-detail"));
    auto *outer = stackIn(this);
    setContentsMargins(12, 12, 12, 12);
    // The cast is unchecked, so adminBackButton() has to return a KitButton.
    auto *back = static_cast<KitButton *>(
        adminBackButton(QStringLiteral("All client flags"), QStringLiteral("admin-flag-back")));
    // Going back is handled by the shared flags controller, not by this page.
    connect(back, &QAbstractButton::clicked, &flags, &AdminFlagsController::back);
    outer->addWidget(back, 0, Qt::AlignLeft);
    outer->addSpacing(8);
    // The outcome sits outside the scroll area, so a notice or error stays in view wherever the
    // page is scrolled.
    _outcomeSlot = new QVBoxLayout;
    outer->addLayout(_outcomeSlot);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *list = new QWidget;
    auto *column = stackIn(list, 16);
    // A slot is an empty layout that marks a position; place() later puts a widget in it or leaves
    // it empty without disturbing its neighbours.
    _summarySlot = new QVBoxLayout;
    column->addLayout(_summarySlot);
    _settings = buildSettings();
    column->addWidget(_settings);
    _overrides = buildOverrides(clock);
    column->addWidget(_overrides);
    _usagesSlot = new QVBoxLayout;
    column->addLayout(_usagesSlot);
    _lifecycleSlot = new QVBoxLayout;
    column->addLayout(_lifecycleSlot);
    _retiredNote = adminNote(QStringLiteral("This flag is retired: it is in no app's flag set and "
                                            "its overrides were deleted. It cannot be changed."),
        QStringLiteral("admin-flag-retired-note"));
    column->addWidget(_retiredNote);
    column->addStretch(1);
    // QScrollArea::setWidget() switches background filling on for the widget it receives, so it
    // has to be switched off after this call, not before.
    scroll->setWidget(list);
    // The scroller fills its content; the page's own background shows through instead.
    list->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    // Connected before loading begins so that no change is missed; the direct refresh() below
    // draws the first state, with a spinner if the overrides are still on their way.
    connect(
        _controller, &AdminFlagDetailController::changed, this, &AdminFlagDetailScreen::refresh);
    _controller->loadOverrides();
    refresh();
}

// Fills the fields from the flag once. Later refreshes do not write to them, so an override change
// or a finished search cannot wipe unsaved edits.
QWidget *AdminFlagDetailScreen::buildSettings()
{
    const AdminClientFlag &flag = _controller->flag();
    auto *content = new QWidget;
    content->setMaximumWidth(560);
    auto *column = stackIn(content, 6);
    _description = adminFlagField(
        QStringLiteral("Description"), QStringLiteral("admin-flag-description"), {}, 2);
    _description->setText(flag.description);
    _owner = adminFlagField(QStringLiteral("Owner"), QStringLiteral("admin-flag-owner"));
    _owner->setText(flag.owner);
    _retireOn = adminFlagField(QStringLiteral("Retire by"), QStringLiteral("admin-flag-retire-on"),
        QStringLiteral("YYYY-MM-DD"));
    // A flag without a retire date shows an empty field.
    _retireOn->setText(flag.targetRetireOn.value_or(QString()));
    column->addWidget(_description);
    column->addWidget(_owner);
    column->addWidget(_retireOn);
    column->addSpacing(8);
    _save = outlined(QStringLiteral("Save changes"), QStringLiteral("admin-flag-save"), true);
    connect(_save, &QAbstractButton::clicked, this, [this] {
        _controller->save(this, _description->text(), _owner->text(), _retireOn->text());
    });
    column->addWidget(_save, 0, Qt::AlignLeft);
    return card(QStringLiteral("Settings"), content, 0xE8B8, QStringLiteral("admin-flag-settings"));
}

// Only the existing overrides and the search results are slots here. The search bar between them
// is permanent, since replacing it on each refresh would lose the typed text and the focus.
QWidget *AdminFlagDetailScreen::buildOverrides(Clock &clock)
{
    auto *content = new QWidget;
    auto *column = stackIn(content, 8);
    _existingSlot = new QVBoxLayout;
    column->addLayout(_existingSlot);
    auto *search = new AdminFilterBar(clock, QStringLiteral("Search users by email or name"));
    search->setObjectName(QStringLiteral("admin-flag-user-search"));
    connect(
        search, &AdminFilterBar::searchChanged, _controller, &AdminFlagDetailController::search);
    column->addWidget(search);
    _resultsSlot = new QVBoxLayout;
    column->addLayout(_resultsSlot);
    return card(QStringLiteral("Per-user overrides"), content, 0xE7FB,
        QStringLiteral("admin-flag-overrides"),
        QStringLiteral("See who has an override and clear it, or find a user to turn the flag on "
                       "or off for them."));
}

// Swaps the widget in a slot and records the new one in `current`. A null `next` leaves the slot
// empty, and calling it with nothing placed yet is fine.
void AdminFlagDetailScreen::place(QVBoxLayout *slot, QPointer<QWidget> &current, QWidget *next)
{
    if (current) {
        slot->removeWidget(current);
        // Deletion is deferred because a refresh can be triggered from within a click on the very
        // widget being replaced, whose handler has not returned yet.
        current->deleteLater();
    }
    current = next;
    if (next)
        slot->addWidget(next);
}

// Brings the whole page in line with the controller. It is safe to repeat, as each slot's old
// widget is removed before the new one is added. For a flag that is no longer live it hides the
// settings and overrides, empties the slots that offer changes and shows the retired note, leaving
// the summary.
void AdminFlagDetailScreen::refresh()
{
    const AdminFlagDetailController &detail = *_controller;
    const bool live = detail.flag().live();
    QWidget *outcome = nullptr;
    // With neither a notice nor an error the outcome stays null, so the slot collapses and takes
    // its bottom margin of 10 with it.
    if (detail.notice() || detail.error()) {
        outcome = new QWidget;
        auto *column = stackIn(outcome, 0);
        column->setContentsMargins(0, 0, 0, 10);
        if (detail.notice())
            column->addWidget(
                adminOutcome(*detail.notice(), false, QStringLiteral("admin-flag-notice")));
        if (detail.error())
            column->addWidget(
                adminOutcome(*detail.error(), true, QStringLiteral("admin-flag-error")));
    }
    place(_outcomeSlot, _outcome, outcome);
    place(_summarySlot, _summary, summaryCard());
    _settings->setVisible(live);
    _overrides->setVisible(live);
    _retiredNote->setVisible(!live);
    // Save is the one lasting button that starts a change, so its state is updated here instead of
    // by rebuilding.
    _save->setEnabled(!detail.busy());
    place(_existingSlot, _existing, live ? existingBlock() : nullptr);
    place(_resultsSlot, _results, live ? resultsBlock() : nullptr);
    // Usages need all three conditions: a live flag, deprecated status and a recorded list. The
    // last one also protects usagesCard(), which reads the list without checking.
    place(_usagesSlot, _usages,
        live && detail.flag().deprecated() && detail.flag().usages ? usagesCard() : nullptr);
    place(_lifecycleSlot, _lifecycle, live ? lifecycleCard() : nullptr);
}

// Shows the record read-only apart from the default switch, which appears only for a live flag and
// is disabled while a change runs.
QWidget *AdminFlagDetailScreen::summaryCard()
{
    const AdminClientFlag &flag = _controller->flag();
    auto *key = new StyledText(flag.key, {13, 600}, &ink);
    QWidget *defaultValue = nullptr;
    if (flag.live()) {
        defaultValue = adminSwitchRow(QStringLiteral("admin-flag-default-switch"),
            flag.defaultEnabled, !_controller->busy(),
            new StyledText(
                QStringLiteral("%1 for users without an override")
                    .arg(flag.defaultEnabled ? QStringLiteral("on") : QStringLiteral("off")),
                {12, 400}, flag.defaultEnabled ? &accent : &muted),
            [this](bool on) { spawn(this, _controller->setDefault(this, on), ignoreFailure); });
    } else {
        defaultValue = adminValueText(QStringLiteral("— (retired flags are in no app's set)"));
    }
    auto *content = new QWidget;
    auto *column = stackIn(content);
    // Turns empty text into no value, so that a blank description or owner reaches
    // adminValueText() the same way as a missing retire date.
    const auto orDash
        = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
    column->addWidget(adminKvRow(QStringLiteral("Key"), key));
    column->addWidget(
        adminKvRow(QStringLiteral("Description"), adminValueText(orDash(flag.description))));
    column->addWidget(adminKvRow(QStringLiteral("Owner"), adminValueText(orDash(flag.owner))));
    column->addWidget(adminKvRow(QStringLiteral("Default"), defaultValue));
    column->addWidget(
        adminKvRow(QStringLiteral("Overrides"), adminValueText(adminCount(flag.overrideCount))));
    column->addWidget(adminKvRow(QStringLiteral("Retire by"), adminValueText(flag.targetRetireOn)));
    column->addWidget(adminKvRow(
        QStringLiteral("Created (UTC)"), adminValueText(adminUtcMinute(flag.createdAt))));
    column->addWidget(adminKvRow(
        QStringLiteral("Updated (UTC)"), adminValueText(adminUtcMinute(flag.updatedAt))));
    if (flag.retiredAt)
        column->addWidget(adminKvRow(
            QStringLiteral("Retired (UTC)"), adminValueText(adminUtcDate(flag.retiredAt))));
    return card(QStringLiteral("Flag"), content, 0xE153, QStringLiteral("admin-flag-summary"), {},
        new AdminPill(flag.status, statusColor(flag.status), 0.12));
}

// Must be called only when the flag has a usages list. An empty list still gives a card: three
// paths show an amber "3", none shows a "0" in the positive colour together with a note.
QWidget *AdminFlagDetailScreen::usagesCard()
{
    const QStringList &usages = *_controller->flag().usages;
    auto *content = new QWidget;
    auto *column = stackIn(content);
    if (usages.isEmpty())
        column->addWidget(adminNote(
            QStringLiteral("No remaining references are recorded. If the flag was just deprecated, "
                           "run go test ./internal/clientflags -update and ship the manifest."),
            QStringLiteral("admin-flag-usages-none")));
    for (const QString &path : usages) {
        auto *line = new QLabel(path);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QFont mono(QStringLiteral("Menlo"));
        // The style hint lets Qt choose another monospaced font on systems where Menlo is not
        // installed.
        mono.setStyleHint(QFont::Monospace);
        mono.setPixelSize(12);
        line->setFont(mono);
        line->setContentsMargins(0, 4, 0, 4);
        column->addWidget(line);
    }
    return card(QStringLiteral("Code usages"), content, 0xE86F, QStringLiteral("admin-flag-usages"),
        QStringLiteral("Files that still reference this key, from the checked-in manifest. Remove "
                       "them before retiring."),
        new AdminPill(
            QString::number(usages.size()), usages.isEmpty() ? &positive : &warningAmber, 0.12));
}

// Offers two steps: one that toggles between active and deprecated, and retirement, which is
// available from either status.
QWidget *AdminFlagDetailScreen::lifecycleCard()
{
    const AdminClientFlag &flag = _controller->flag();
    const bool idle = !_controller->busy();
    auto *content = new QWidget;
    auto *row = new FlowLayout(content, 10, 8);
    row->setContentsMargins(0, 0, 0, 0);
    // The target is the opposite of the current status: a deprecated flag goes to "active", any
    // other live flag to "deprecated".
    const QString next
        = flag.deprecated() ? QStringLiteral("active") : QStringLiteral("deprecated");
    auto *status = flag.deprecated()
        ? outlined(QStringLiteral("Reactivate"), QStringLiteral("admin-flag-reactivate"), idle)
        : outlined(QStringLiteral("Deprecate"), QStringLiteral("admin-flag-deprecate"), idle);
    // `next` is captured by value because the click comes long after this function has returned.
    connect(status, &QAbstractButton::clicked, this,
        [this, next] { spawn(this, _controller->setStatus(this, next), ignoreFailure); });
    row->addWidget(status);
    auto *retire = outlined(QStringLiteral("Retire"), QStringLiteral("admin-flag-retire"), idle);
    retire->setForeground(&negative);
    connect(retire, &QAbstractButton::clicked, this,
        [this] { spawn(this, _controller->retire(this), ignoreFailure); });
    row->addWidget(retire);
    return card(QStringLiteral("Lifecycle"), content, 0xE863,
        QStringLiteral("admin-flag-lifecycle"),
        QStringLiteral(
            "Each step asks you to confirm; retiring may ask you to confirm it is you."));
}

// Shows one of four states: an error, a spinner before the first load, a note for an empty list,
// or one row per override. The error is tested first, because an older list may still be held
// beside it.
QWidget *AdminFlagDetailScreen::existingBlock()
{
    const AdminFlagDetailController &detail = *_controller;
    const bool idle = !detail.busy();
    auto *existing = new QWidget;
    existing->setObjectName(QStringLiteral("admin-flag-existing-overrides"));
    auto *existingColumn = stackIn(existing, 4);
    // The number appears only once a list has loaded, so a pending load is not shown as zero
    // overrides.
    const QString heading = detail.existing()
        ? QStringLiteral("Current overrides (%1)").arg(adminCount(detail.existing()->size()))
        : QStringLiteral("Current overrides");
    existingColumn->addWidget(new StyledText(heading, {13, 600}, &ink));
    if (detail.existingError()) {
        existingColumn->addWidget(adminOutcome(
            *detail.existingError(), true, QStringLiteral("admin-flag-existing-error")));
    } else if (!detail.existing()) {
        existingColumn->addWidget(spinner());
    } else if (detail.existing()->isEmpty()) {
        existingColumn->addWidget(
            adminNote(QStringLiteral("No users have an override; everyone gets the default."),
                QStringLiteral("admin-flag-existing-empty")));
    }
    const QString administrator = detail.administratorId();
    // After a failure the loop gets an empty list, which keeps outdated rows from appearing under
    // the error.
    for (const AdminClientFlagOverride &entry : detail.existingError()
            ? QList<AdminClientFlagOverride>()
            : detail.existing().value_or(QList<AdminClientFlagOverride>())) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("admin-flag-override-") + entry.userId);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        auto *who = new QWidget;
        auto *whoColumn = stackIn(who);
        // Uses the email, then the name, then the user id, so that the row and the later notice
        // always have something to call the user.
        const QString label = entry.email.value_or(entry.name.value_or(entry.userId));
        whoColumn->addWidget(new StyledText(label, {13, 400}, &ink));
        const QString more = adminOverrideDetail(entry, administrator);
        if (!more.isEmpty())
            whoColumn->addWidget(new StyledText(more, {12, 400}, &muted));
        line->addWidget(who, 1);
        line->addWidget(new AdminPill(entry.enabled ? QStringLiteral("on") : QStringLiteral("off"),
            entry.enabled ? &positive : &muted, 0.12));
        auto *clear = outlined(QStringLiteral("Clear"),
            QStringLiteral("admin-flag-override-clear-") + entry.userId, idle);
        clear->setForeground(&muted);
        // The handler needs its own copies, since the list being looped over is a temporary that
        // is gone before anyone can click.
        const QString userId = entry.userId;
        connect(clear, &QAbstractButton::clicked, this,
            [this, userId, label] { _controller->setOverride(this, userId, label, std::nullopt); });
        line->addWidget(clear);
        existingColumn->addWidget(row);
    }
    existingColumn->addSpacing(8);
    return existing;
}

// Shows the search status first and the found users below it. Rows from the previous search remain
// under the spinner until the new answer comes, because the controller keeps them.
QWidget *AdminFlagDetailScreen::resultsBlock()
{
    const AdminFlagDetailController &detail = *_controller;
    const bool idle = !detail.busy();
    auto *box = new QWidget;
    auto *column = stackIn(box, 4);
    // The order matters: "No users match" is reached only when no search is running, none has
    // failed and a query was entered, so an untouched search box shows nothing.
    if (detail.searching())
        column->addWidget(spinner());
    else if (detail.searchError())
        column->addWidget(
            adminOutcome(*detail.searchError(), true, QStringLiteral("admin-flag-search-error")));
    else if (!detail.query().isEmpty() && detail.results().isEmpty())
        column->addWidget(adminNote(QStringLiteral("No users match this search.")));
    for (const AdminUserRow &user : detail.results()) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 4, 0, 4);
        line->setSpacing(8);
        auto *who = new QWidget;
        auto *whoColumn = stackIn(who);
        whoColumn->addWidget(new StyledText(user.email.value_or(user.id), {13, 400}, &ink));
        if (user.displayName)
            whoColumn->addWidget(new StyledText(*user.displayName, {12, 400}, &muted));
        line->addWidget(who, 1);
        // The label for notices prefers the display name over the id, unlike the first line above.
        // A user with no email, the name "Test user" and the id "u7" is listed as u7 with the name
        // beneath, but notices say "Test user".
        const QString label = user.email.value_or(user.displayName.value_or(user.id));
        // Each user gets the same three buttons. A missing value stands for "clear", which
        // setOverride() treats as removing the override, not as switching the flag off.
        const std::pair<const char *, std::optional<bool>> choices[]
            = {{"on", true}, {"off", false}, {"clear", std::nullopt}};
        for (const auto &[action, value] : choices) {
            const QString text = value
                ? (*value ? QStringLiteral("Turn on") : QStringLiteral("Turn off"))
                : QStringLiteral("Use default");
            // The action and the id together make each name distinct, for example
            // "admin-flag-user-off-u7".
            auto *button = outlined(text,
                QStringLiteral("admin-flag-user-%1-%2").arg(QLatin1String(action), user.id), idle);
            if (!value)
                button->setForeground(&muted);
            // Copies for the handler, which outlives both the loop variables and the local
            // `choices` array.
            const QString userId = user.id;
            const std::optional<bool> chosen = value;
            connect(button, &QAbstractButton::clicked, this, [this, userId, label, chosen] {
                _controller->setOverride(this, userId, label, chosen);
            });
            line->addWidget(button);
        }
        column->addWidget(row);
    }
    return box;
}

} // namespace orvex

#include "moc_admin_flag_detail_screen.cpp"
