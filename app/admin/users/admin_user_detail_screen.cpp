/*
 * Shows one account as a column of cards, with the admin actions and the LLM switch among them.
 * The controller owns all state: on each changed() signal refresh() throws the body away and
 * buildBody() makes a new one for not found, failed, loading or loaded. Buttons and the switch
 * start controller coroutines, whose signals lead back to refresh(), so a card never has to update
 * itself. The back button stands outside the rebuilt part and calls the onClose callback.
 */
#include "app/admin/users/admin_user_detail_screen.h"

#include "app/admin/admin_users.h"
#include "app/admin/kit/admin_form_parts.h"
#include "app/admin/kit/admin_pill.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/notice.h"
#include "app/ui/palette.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"

#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Stacks the rows without gaps. actionsCard() relies on the layout being a QVBoxLayout when it
// changes the spacing.
QWidget *column(QList<QWidget *> rows)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget *row : rows)
        layout->addWidget(row);
    return box;
}

// Gives the cards one padding and uses the key as the object name.
SectionCard *card(const QString &title, QWidget *content, char32_t icon, const QString &key,
    const QString &subtitle = {})
{
    auto *section = new SectionCard(
        title, content, {.subtitle = subtitle, .icon = icon, .padding = {10, 10, 10, 10}});
    section->setObjectName(key);
    return section;
}

} // namespace

AdminUserDetailScreen::AdminUserDetailScreen(
    OrvexApi &api, const QString &userId, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), _controller(new AdminUserDetailController(api, userId, this))
{
    setObjectName(QStringLiteral("admin-user-detail-%1").arg(userId));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    auto *back = adminBackButton(QStringLiteral("All users"), QStringLiteral("admin-user-back"));
    // The cast relies on adminBackButton() returning a KitButton. onClose is captured by value, so
    // it outlives the constructor, and it must not be empty because it is called without a check.
    connect(
        static_cast<KitButton *>(back), &QAbstractButton::clicked, this, [onClose] { onClose(); });
    layout->addWidget(back, 0, Qt::AlignLeft);
    layout->addSpacing(8);
    // Holds just the body, so a rebuild leaves the back button alone.
    _bodySlot = new QVBoxLayout;
    layout->addLayout(_bodySlot, 1);
    connect(
        _controller, &AdminUserDetailController::changed, this, &AdminUserDetailScreen::refresh);
    // A first load() has no earlier failure to clear and so emits nothing at its start. The direct
    // refresh() is what puts the first body on screen.
    _controller->load();
    refresh();
}

void AdminUserDetailScreen::refresh()
{
    // deleteLater() is needed because the call can come from a control inside the old body, such
    // as a retry or the switch; deleting it at once would destroy the sender during its own
    // signal.
    if (_body)
        _body->deleteLater();
    _body = buildBody();
    _bodySlot->addWidget(_body);
}

// The order of the checks decides what wins. A failure hides the cards even if an older detail is
// still held, while the spinner appears only when there is no detail, so a reload after an action
// keeps the cards in view.
QWidget *AdminUserDetailScreen::buildBody()
{
    const AdminUserDetailController &user = *_controller;
    if (user.notFound()) {
        auto *missing = new EmptyState(0xE7FD, QStringLiteral("User not found"),
            QStringLiteral("There is no user with this id."));
        missing->setObjectName(QStringLiteral("admin-user-not-found"));
        return missing;
    }
    if (user.error())
        return new FailurePanel(failureText(user.error()), [this] { _controller->load(); });
    if (!user.detail()) {
        auto *loading = new QWidget;
        loading->setObjectName(QStringLiteral("admin-user-loading"));
        auto *centre = new QVBoxLayout(loading);
        centre->addWidget(new ProgressRing(24, 2, &accent), 0, Qt::AlignCenter);
        return loading;
    }
    // The reference points into the controller and serves only while the cards are built; handlers
    // that run later must not capture it.
    const AdminUserDetail &detail = *user.detail();
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto *cards = new QWidget;
    auto *list = new QVBoxLayout(cards);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(16);
    list->addWidget(accountCard(detail));
    list->addWidget(actionsCard(detail));
    list->addWidget(preferencesCard(detail));
    list->addWidget(favoritesCard(detail));
    list->addWidget(viewsCard(detail));
    // Takes up the leftover height, so short cards stay at the top instead of spreading out.
    list->addStretch(1);
    // setWidget() turns the background fill on, so it has to come before the call that turns it
    // off.
    scroll->setWidget(cards);
    // The scroller fills its content; the page's own background shows through instead.
    cards->setAutoFillBackground(false);
    return scroll;
}

QWidget *AdminUserDetailScreen::accountCard(const AdminUserDetail &detail)
{
    auto *flags = new QWidget;
    auto *pills = new FlowLayout(flags, 6, 4);
    pills->setContentsMargins(0, 0, 0, 0);
    // The pills are independent: a disabled admin gets both. The plain "active" text appears only
    // when neither of those two applies.
    if (detail.isAdmin)
        pills->addWidget(new AdminPill(QStringLiteral("admin"), &accent));
    if (detail.disabledAt)
        pills->addWidget(new AdminPill(QStringLiteral("disabled"), &negative));
    if (_controller->isSelf())
        pills->addWidget(new AdminPill(QStringLiteral("you"), &muted));
    if (!detail.isAdmin && !detail.disabledAt)
        pills->addWidget(new StyledText(QStringLiteral("active"), {13, 400}, &muted));

    auto *llmLabel = new StyledText(
        detail.llmFeaturesEnabled ? QStringLiteral("enabled") : QStringLiteral("disabled"),
        {12, 400}, detail.llmFeaturesEnabled ? &accent : &muted);
    // The switch shows the stored value and is locked during any running change. Its handler
    // passes the whole screen as context, which stays alive when this card is rebuilt.
    QWidget *llm = adminSwitchRow(QStringLiteral("admin-user-llm-switch"),
        detail.llmFeaturesEnabled, !_controller->busy(), llmLabel,
        [this](bool on) { spawn(this, _controller->setLlm(this, on), ignoreFailure); });
    if (_controller->llmError()) {
        auto *error = new StyledText(*_controller->llmError(), {12, 400}, &negative);
        error->setMaxLines(3);
        error->setObjectName(QStringLiteral("admin-user-llm-error"));
        // The error joins the switch's own row, which relies on adminSwitchRow() using a
        // QHBoxLayout.
        auto *row = static_cast<QHBoxLayout *>(llm->layout());
        row->addSpacing(4);
        row->addWidget(error, 2);
    }

    // Falls back from display name to email to the word "User". The fallback is for a missing
    // value only, so a present but blank name would be used as it is.
    const QString title
        = detail.displayName.value_or(detail.email.value_or(QStringLiteral("User")));
    return card(title,
        column({adminKvRow(QStringLiteral("User ID"),
                    adminValueText(detail.id.isEmpty() ? std::nullopt : std::optional(detail.id))),
            adminKvRow(QStringLiteral("Email"), adminValueText(detail.email)),
            adminKvRow(QStringLiteral("Google ID"), adminValueText(detail.googleId)),
            adminKvRow(QStringLiteral("Locale"), adminValueText(detail.locale)),
            adminKvRow(
                QStringLiteral("Created (UTC)"), adminValueText(adminUtcMinute(detail.createdAt))),
            adminKvRow(QStringLiteral("Last login (UTC)"),
                adminValueText(adminUtcMinute(detail.lastLoginAt))),
            adminKvRow(QStringLiteral("Flags"), flags),
            adminKvRow(QStringLiteral("LLM features"), llm)}),
        0xE7FD, QStringLiteral("admin-user-account"));
}

// Offers the actions that fit the account, or a note in their place when it is the admin's own.
// The outcome of the last action goes below either one.
QWidget *AdminUserDetailScreen::actionsCard(const AdminUserDetail &detail)
{
    QList<QWidget *> rows;
    if (_controller->isSelf()) {
        rows.append(adminNote(QStringLiteral("This is your own account. You cannot change your "
                                             "own admin or disabled state."),
            QStringLiteral("admin-user-self-note")));
    } else {
        auto *buttons = new QWidget;
        auto *flow = new FlowLayout(buttons, 10, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const AdminUserAction &action : adminUserActions(detail)) {
            auto *button = new KitButton(KitButton::Kind::outlined, action.label);
            button->setObjectName(action.key);
            // Buttons follow the busy flag because the controller emits changed() when a change
            // starts and ends, and each signal rebuilds them.
            button->setEnabled(!_controller->busy());
            if (action.kind == AdminUserActionKind::disable)
                button->setForeground(&negative);
            // The action is captured by copy, since the list from adminUserActions() is gone after
            // the loop while the click comes later.
            connect(button, &QAbstractButton::clicked, this,
                [this, action] { spawn(this, _controller->perform(this, action), ignoreFailure); });
            flow->addWidget(button);
        }
        rows.append(buttons);
    }
    if (_controller->actionError())
        rows.append(adminOutcome(
            *_controller->actionError(), true, QStringLiteral("admin-user-action-error")));
    if (_controller->notice())
        rows.append(
            adminOutcome(*_controller->notice(), false, QStringLiteral("admin-user-notice")));
    QWidget *content = column(rows);
    // Replaces the zero spacing from column(), so the buttons and the messages stand apart.
    static_cast<QVBoxLayout *>(content->layout())->setSpacing(10);
    return card(QStringLiteral("Actions"), content, 0xE8E8, QStringLiteral("admin-user-actions"),
        QStringLiteral("Each one asks you to confirm, and may ask you to confirm it is you."));
}

// Hidden keys get a line of their own and are not part of the number in the title, which counts
// detail.preferences. With hidden keys but no preferences, both that line and the note appear.
QWidget *AdminUserDetailScreen::preferencesCard(const AdminUserDetail &detail)
{
    QList<QWidget *> rows;
    if (!detail.hiddenKeys.isEmpty()) {
        auto *masked = new StyledText(detail.maskedKeysLine(), {12, 400}, &muted);
        masked->setMaxLines(4);
        masked->setObjectName(QStringLiteral("admin-user-hidden-keys"));
        rows.append(masked);
    }
    if (detail.preferences.isEmpty())
        rows.append(adminNote(QStringLiteral("No preferences set.")));
    for (const auto &[key, value] : detail.preferences)
        rows.append(adminKvRow(key, adminValueText(value)));
    return card(QStringLiteral("Preferences (%1)").arg(detail.preferences.size()), column(rows),
        0xE8B8, QStringLiteral("admin-user-preferences"));
}

// The title's count is the length of the list given, and an empty list gets a note so that the
// card is never blank.
QWidget *AdminUserDetailScreen::favoritesCard(const AdminUserDetail &detail)
{
    QList<QWidget *> rows;
    if (detail.favorites.isEmpty())
        rows.append(adminNote(QStringLiteral("No favorites.")));
    for (const AdminFavorite &favorite : detail.favorites)
        rows.append(adminKvRow(favorite.symbol, adminValueText(favorite.name)));
    return card(QStringLiteral("Favorites (%1)").arg(detail.favorites.size()), column(rows), 0xE838,
        QStringLiteral("admin-user-favorites"));
}

// Built like the favorites card, with one row per view in the order received, but without a count
// in the title.
QWidget *AdminUserDetailScreen::viewsCard(const AdminUserDetail &detail)
{
    QList<QWidget *> rows;
    if (detail.recentViews.isEmpty())
        rows.append(adminNote(QStringLiteral("No recent views.")));
    for (const AdminRecentView &view : detail.recentViews)
        rows.append(adminKvRow(view.symbol, adminValueText(adminRecentViewText(view))));
    return card(QStringLiteral("Recent ticker views"), column(rows), 0xE8F4,
        QStringLiteral("admin-user-views"));
}

} // namespace orvex

#include "moc_admin_user_detail_screen.cpp"
