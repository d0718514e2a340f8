/*
 * Builds the preferences dialog and keeps its widgets in step with `AccountPreferencesController`.
 * Widgets send user actions to the controller as spawned coroutines, the controller changes its
 * state and emits `changed`, and `refresh` copies that state back into the widgets. `_checks` and
 * `_errors` map the controller's item keys to check rows and message labels, so the strings used
 * while building must equal the keys the controller uses. The sections are built once, before the
 * first `refresh`, and shown when loading has succeeded. Opening the dialog puts it in a modal
 * overlay, whose answer ends the wait.
 */
#include "app/settings/account_preferences_dialog.h"

#include "app/core/json_read.h"
#include "app/core/orvex_api.h"
#include "app/settings/account_preferences_controller.h"
#include "app/settings/account_preferences_rules.h"
#include "app/settings/user_avatar.h"
#include "app/ui/box_painting.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/kit_toggles.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kCloseGlyph = 0xE5CD;
constexpr int kMaxWidth = 520;
constexpr int kMaxHeight = 640;
constexpr int kWindowMargin = 24;

// `value` is what the rule stores and what ends the button's object name; `label` is what the user
// reads.
struct Direction {
    const char *value;
    const char *label;
};
// `refresh` pairs this table with `_directions` by index, so the buttons must be created in this
// order.
constexpr Direction kDirections[] = {{"all", "All moves"}, {"up", "Gains"}, {"down", "Losses"}};

// One part of the direction choice.
class SegmentButton : public QAbstractButton {
public:
    explicit SegmentButton(const QString &label)
    {
        setText(label);
        setCheckable(true);
        // Buttons under the same parent exclude each other, so a click unchecks the former choice
        // without further code.
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(24);
    }
    QSize sizeHint() const override
    {
        // The width is measured in the font that `paintEvent` draws with, plus 20 pixels for the
        // sides. Changing one font without the other would crowd or clip the label.
        return {QFontMetrics(textFont({12, 500})).horizontalAdvance(text()) + 20, 24};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintBox(painter, QRectF(rect()), isChecked() ? faintTeal() : surface(),
            isChecked() ? accent() : line(), 3);
        QColor color = isChecked() ? accent() : ink();
        if (!isEnabled())
            color.setAlphaF(0.45);
        painter.setPen(color);
        painter.setFont(textFont({12, 500}));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

// The field has no parent until a layout takes it in. Its placeholder doubles as the accessible
// name, so the field keeps a name for screen readers even when it holds text.
QLineEdit *field(const QString &key, const QString &placeholder)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(key);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(placeholder);
    edit->setFont(textFont({13}));
    edit->setStyleSheet(kitLineEditStyle(false));
    return edit;
}

} // namespace

AccountPreferencesDialog::AccountPreferencesDialog(
    AccountPreferencesController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    // The dialog takes ownership, so the controller lives exactly as long as the dialog unless it
    // is deleted elsewhere.
    _controller->setParent(this);
    setObjectName(QStringLiteral("account-preferences"));
    auto *column = new QVBoxLayout(this);
    // One pixel on each side leaves room for the outline that `paintEvent` draws.
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(14, 10, 8, 10);
    header->setSpacing(8);
    header->addWidget(new StyledText(QStringLiteral("Preferences"), {14, 600}, &ink));
    _savingText = new StyledText(QStringLiteral("Saving…"), {11}, &muted);
    _savingText->setObjectName(QStringLiteral("pref-saving"));
    header->addWidget(_savingText);
    header->addStretch(1);
    auto *close = new KitIconButton(kCloseGlyph, &muted);
    close->setObjectName(QStringLiteral("pref-close"));
    close->setToolTip(QStringLiteral("Close"));
    header->addWidget(close);
    column->addLayout(header);

    _loadingView = new StyledText(QStringLiteral("Loading preferences…"), {13}, &muted);
    _loadingView->setObjectName(QStringLiteral("pref-loading"));
    _loadingView->setContentsMargins(14, 8, 14, 8);
    column->addWidget(_loadingView);

    _failedView = new QWidget;
    auto *failed = new QHBoxLayout(_failedView);
    failed->setContentsMargins(14, 8, 14, 8);
    failed->addWidget(
        new StyledText(QStringLiteral("Preferences could not be loaded."), {13}, &ink));
    auto *retry = new KitButton(KitButton::Kind::text, QStringLiteral("Retry"));
    retry->setObjectName(QStringLiteral("pref-retry"));
    failed->addWidget(retry);
    failed->addStretch(1);
    column->addWidget(_failedView);

    auto *content = new QWidget;
    auto *sections = new QVBoxLayout(content);
    sections->setContentsMargins(12, 12, 12, 12);
    sections->setSpacing(16);
    sections->addWidget(buildAccountSection());
    sections->addWidget(section(QStringLiteral("News"),
        {checkItem(QStringLiteral("filter_law_firm_news"),
            QString::fromLatin1(preferenceFlag(QStringLiteral("filter_law_firm_news")).label))}));
    // These names serve both as flag names for the controller and as keys for the rows, and each
    // label comes from the flag's own entry.
    QList<QWidget *> wire;
    for (const char *name : {"market_news_morning", "market_news_closing", "market_news_email"})
        wire << checkItem(QString::fromLatin1(name),
            QString::fromLatin1(preferenceFlag(QString::fromLatin1(name)).label));
    sections->addWidget(section(QStringLiteral("OrvexWire"), wire));
    sections->addWidget(buildAlertsSection());
    sections->addStretch(1);
    _list = new QScrollArea;
    _list->setObjectName(QStringLiteral("pref-list"));
    _list->setWidget(content);
    _list->setWidgetResizable(true);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->viewport()->setAutoFillBackground(false);
    // This has to follow `setWidget`, which turns background filling on for the widget it
    // receives. With both fills off, the surface painted by the dialog shows through.
    content->setAutoFillBackground(false);
    column->addWidget(_list, 1);

    connect(close, &QAbstractButton::clicked, this, &AccountPreferencesDialog::closeRequested);
    connect(
        retry, &QAbstractButton::clicked, this, [this] { spawn(this, _controller->load(), {}); });
    // Connected before the first load, because `load` emits `changed` before it waits for
    // anything.
    connect(_controller, &AccountPreferencesController::changed, this,
        &AccountPreferencesDialog::refresh);
    connect(_controller, &AccountPreferencesController::namesReset, this,
        [this](const AccountPreferencesController::Names &names) {
            // The texts are set with signals blocked, so no listener takes them for a change. The
            // explicit `refresh` below then updates the Save button, which depends on the
            // difference between typed and loaded names.
            const QSignalBlocker given(_givenName);
            const QSignalBlocker family(_familyName);
            _givenName->setText(names.given);
            _familyName->setText(names.family);
            refresh();
        });
    // The controller starts out as loading, so this first pass shows the loading text and hides
    // the list before any request is made.
    refresh();
    spawn(this, _controller->load(), {});
}

AccountPreferencesDialog::~AccountPreferencesDialog()
{
    // Child objects are deleted after this body has run, so the controller still exists here.
    // Closing it first makes late answers drop out.
    _controller->close();
}

// The height leaves a margin above and below within the parent. A parent 600 high gives 552, one
// 1000 high gives the maximum of 640, and one 200 high gives 160 instead of 152.
QSize AccountPreferencesDialog::sizeHint() const
{
    int height = kMaxHeight;
    if (parentWidget())
        height = qMin(height, parentWidget()->height() - 2 * kWindowMargin);
    return {kMaxWidth, qMax(160, height)};
}

void AccountPreferencesDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintBox(painter, QRectF(rect()), surface(), line(), 4);
}

QWidget *AccountPreferencesDialog::section(const QString &title, const QList<QWidget *> &items)
{
    auto *block = new QWidget;
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new StyledText(title.toUpper(), {11, 600}, &muted));
    column->addSpacing(6);
    for (QWidget *item : items)
        column->addWidget(item);
    return block;
}

// Registers the label under its item key; `refresh` fills it with the controller's message for
// that key and hides it when there is none. Creating a second label for the same key would replace
// the first in the map.
StyledText *AccountPreferencesDialog::errorLabel(const QString &key)
{
    auto *error = new StyledText({}, {11}, &negative);
    error->setObjectName(QStringLiteral("pref-error-") + key);
    error->setMaxLines(3);
    error->setContentsMargins(12, 0, 0, 4);
    _errors.insert(key, error);
    return error;
}

QWidget *AccountPreferencesDialog::checkItem(const QString &key, const QString &label)
{
    auto *item = new QWidget;
    auto *column = new QVBoxLayout(item);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *check = new CheckRow(label);
    check->setObjectName(QStringLiteral("pref-") + key);
    _checks.insert(key, check);
    column->addWidget(check);
    column->addWidget(errorLabel(key));
    // `clicked` comes from the user, whereas `setChecked` emits just `toggled`. Listening to
    // `toggled` here would make each `refresh` that moves a check mark start a save.
    connect(check, &QAbstractButton::clicked, this, [this, key](bool on) {
        // The in-app key also begins with "alert:", so it must be tested before the general
        // prefix. Other alert keys lose their six leading characters, as in "alert:enabled" to
        // "enabled", and the rest are flags.
        if (key == QLatin1String("alert:in_app"))
            spawn(this, _controller->setInApp(on), {});
        else if (key.startsWith(QLatin1String("alert:")))
            spawn(this, _controller->setRule(key.mid(6), on), {});
        else
            spawn(this, _controller->setFlag(key, on), {});
    });
    return item;
}

// The picture, name and email are read once, while building. The two name fields stay empty until
// `namesReset` delivers the loaded names.
QWidget *AccountPreferencesDialog::buildAccountSection()
{
    auto *identity = new QWidget;
    auto *row = new QHBoxLayout(identity);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(10);
    row->addWidget(new UserAvatar(_controller->userText("picture"), _controller->signedIn(), 22));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new StyledText(_controller->userText("name"), {14, 600}, &ink);
    name->setObjectName(QStringLiteral("pref-account-name"));
    texts->addWidget(name);
    texts->addWidget(new StyledText(_controller->userText("email"), {12}, &muted));
    row->addLayout(texts, 1);

    // This text and the form below exclude each other: `refresh` shows one or the other depending
    // on whether the names were loaded.
    _namesMissing = new StyledText(
        QStringLiteral("Your name could not be loaded. Reopen Preferences to edit it."), {12},
        &muted);
    _namesMissing->setObjectName(QStringLiteral("pref-name-missing"));
    _namesMissing->setMaxLines(2);

    _nameForm = new QWidget;
    auto *form = new QVBoxLayout(_nameForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(4);
    auto *fields = new QHBoxLayout;
    fields->setSpacing(8);
    _givenName = field(QStringLiteral("pref-given-name"), QStringLiteral("First name"));
    _familyName = field(QStringLiteral("pref-family-name"), QStringLiteral("Last name"));
    _saveName = new KitButton(KitButton::Kind::filled, QStringLiteral("Save"));
    _saveName->setObjectName(QStringLiteral("pref-name-save"));
    fields->addWidget(_givenName, 1);
    fields->addWidget(_familyName, 1);
    fields->addWidget(_saveName);
    form->addLayout(fields);
    // Both fields share this label, as the controller keeps one message under "name".
    form->addWidget(errorLabel(QStringLiteral("name")));
    _nameSaved = new StyledText(QStringLiteral("Name saved."), {11}, &positive);
    _nameSaved->setObjectName(QStringLiteral("pref-name-saved"));
    form->addWidget(_nameSaved);

    for (QLineEdit *edit : {_givenName, _familyName}) {
        // `textEdited` reports typing but not `setText`, so names filled in by the program do not
        // clear the saved mark. The extra `refresh` is needed because `nameEdited` often emits
        // nothing, while the Save button must follow each keystroke.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            _controller->nameEdited();
            refresh();
        });
        connect(edit, &QLineEdit::returnPressed, this, &AccountPreferencesDialog::saveName);
    }
    connect(_saveName, &QAbstractButton::clicked, this, &AccountPreferencesDialog::saveName);
    return section(QStringLiteral("Account"), {identity, _namesMissing, _nameForm});
}

QWidget *AccountPreferencesDialog::buildAlertsSection()
{
    QList<QWidget *> items;
    items << checkItem(QStringLiteral("alert:in_app"), QStringLiteral("Show in OrvexTolvin"));
    _inAppNote = new StyledText({}, {11}, &muted);
    _inAppNote->setObjectName(QStringLiteral("pref-alert-in-app-note"));
    _inAppNote->setMaxLines(3);
    _inAppNote->setContentsMargins(0, 0, 0, 6);
    items << _inAppNote;
    items << checkItem(QStringLiteral("alert:enabled"), QStringLiteral("Email me"));

    auto *thresholdRow = new QWidget;
    auto *row = new QHBoxLayout(thresholdRow);
    row->setContentsMargins(0, 4, 0, 4);
    row->addWidget(new StyledText(QStringLiteral("Alert threshold (%)"), {13}, &ink));
    _threshold = field(QStringLiteral("pref-threshold"), QStringLiteral("Alert threshold (%)"));
    _threshold->setFixedWidth(72);
    // Leaving the field commits it too, and `eventFilter` is where that is noticed.
    _threshold->installEventFilter(this);
    row->addWidget(_threshold);
    row->addStretch(1);
    // The threshold has no check row, so its message label is made separately, under the key that
    // `commitThreshold` in the controller uses.
    items << thresholdRow << errorLabel(QStringLiteral("alert:threshold"));
    connect(
        _threshold, &QLineEdit::returnPressed, this, &AccountPreferencesDialog::commitThreshold);

    auto *directions = new QWidget;
    directions->setObjectName(QStringLiteral("pref-direction"));
    auto *segments = new QHBoxLayout(directions);
    segments->setContentsMargins(0, 4, 0, 4);
    segments->setSpacing(0);
    for (const Direction &direction : kDirections) {
        auto *button = new SegmentButton(QString::fromLatin1(direction.label));
        button->setObjectName(QStringLiteral("pref-direction-") + direction.value);
        segments->addWidget(button);
        _directions << button;
        // The captured pointer refers to a text in `kDirections`, which lasts for the whole
        // program, so it is still valid whenever the button is clicked.
        connect(button, &QAbstractButton::clicked, this, [this, value = direction.value] {
            spawn(this, _controller->setRule(QStringLiteral("direction"), value), {});
        });
    }
    segments->addStretch(1);
    items << directions << errorLabel(QStringLiteral("alert:direction"));
    items << checkItem(
        QStringLiteral("alert:milestone_52_week_high"), QStringLiteral("52-week high"));
    items << checkItem(
        QStringLiteral("alert:milestone_52_week_low"), QStringLiteral("52-week low"));
    items << checkItem(
        QStringLiteral("alert:milestone_all_time_high"), QStringLiteral("All-time high"));
    return section(QStringLiteral("Favorites alerts"), items);
}

bool AccountPreferencesDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _threshold && event->type() == QEvent::FocusOut)
        commitThreshold();
    // The event is passed on rather than consumed, so the field still handles its own loss of
    // focus.
    return QWidget::eventFilter(watched, event);
}

// Runs on Return and when focus leaves the field. Text outside the allowed range stays for the
// user to correct, while a failed save brings the stored number back.
void AccountPreferencesDialog::commitThreshold()
{
    const AccountPreferencesController &c = *_controller;
    if (c.loading() || c.failed())
        return;
    QPointer<AccountPreferencesDialog> self(this);
    // The dialog can be destroyed while the save is pending. The guarded pointer and the text are
    // parameters, so they stay in the coroutine's frame, and the pointer is tested again after the
    // await.
    spawn(this,
        [](QPointer<AccountPreferencesDialog> dialog, QString text) -> QCoro::Task<> {
            QCoro::Task<> committing = dialog->_controller->commitThreshold(text);
            co_await std::move(committing);
            // A failed save shows the stored value again.
            if (dialog && !dialog->_controller->error(QStringLiteral("alert:threshold")).isEmpty()
                && dialog->_controller->error(QStringLiteral("alert:threshold"))
                    != QLatin1String(AccountPreferencesController::kThresholdProblem))
                dialog->_threshold->setText(dialog->_controller->thresholdText());
        }(self, _threshold->text()),
        {});
}

void AccountPreferencesDialog::saveName()
{
    // Return reaches this even when the Save button is disabled; the controller itself ignores
    // unchanged names and a second save during the first.
    spawn(this, _controller->saveName({_givenName->text(), _familyName->text()}), {});
}

// Widgets are set from the controller's state, never the other way round, so this may run at any
// time and repeatedly. A rollback needs no code of its own here: the restored value simply comes
// back with the next `changed`.
void AccountPreferencesDialog::refresh()
{
    const AccountPreferencesController &c = *_controller;
    const bool ready = !c.loading() && !c.failed();
    _savingText->setVisible(c.anySaving());
    _loadingView->setVisible(c.loading());
    _failedView->setVisible(!c.loading() && c.failed());
    _list->setVisible(ready);
    // Until a load has succeeded the flags, rules and names are not meaningful, so the hidden list
    // is left untouched.
    if (!ready)
        return;

    for (auto it = _checks.cbegin(); it != _checks.cend(); ++it) {
        const QString &key = it.key();
        bool on = false;
        // Just the row being saved is locked; the others can still be changed meanwhile.
        bool enabled = !c.saving(key);
        if (key == QLatin1String("alert:in_app")) {
            on = c.inApp();
            // Without loaded channels there is nothing to switch, so the row stays disabled and
            // the note below explains why.
            enabled = enabled && c.channels().has_value();
        } else if (key.startsWith(QLatin1String("alert:"))) {
            // A rule that is missing or not a boolean shows as off.
            const auto *rule = c.rules().if_contains(json::toStdString(key.mid(6)));
            on = rule && rule->is_bool() && rule->get_bool();
        } else {
            on = c.flag(key);
        }
        it.value()->setChecked(on);
        it.value()->setEnabled(enabled);
    }
    for (auto it = _errors.cbegin(); it != _errors.cend(); ++it) {
        it.value()->setText(c.error(it.key()));
        it.value()->setVisible(!c.error(it.key()).isEmpty());
    }

    const bool names = c.loadedNames().has_value();
    _namesMissing->setVisible(!names);
    _nameForm->setVisible(names);
    const bool savingName = c.saving(QStringLiteral("name"));
    // A successful save replaces both texts with the server's names. Read-only fields keep the
    // user from typing something meanwhile that this would overwrite.
    _givenName->setReadOnly(savingName);
    _familyName->setReadOnly(savingName);
    // Compared afresh on each pass, so typing the loaded name back in, or adding just a trailing
    // blank to it, does not enable Save.
    const bool dirty = c.namesDirty({_givenName->text(), _familyName->text()});
    _saveName->setEnabled(dirty && !savingName);
    _saveName->setColors(
        dirty && !savingName ? &accent : &line, dirty && !savingName ? &onAccent : &muted);
    _nameSaved->setVisible(c.nameSaved());

    _inAppNote->setText(c.channels()
            ? QStringLiteral("The app shows big moves and new all-time highs. 52-week highs and "
                             "lows also need their boxes ticked below.")
            : QStringLiteral("This setting could not be loaded. Reopen Preferences to change it."));
    const QString thresholdKey = QStringLiteral("alert:threshold");
    // Any saved item triggers a pass through here. Skipping a focused field protects a half-typed
    // number, and skipping one with a message keeps the rejected text beside its explanation.
    if (!_threshold->hasFocus() && c.error(thresholdKey).isEmpty())
        _threshold->setText(c.thresholdText());
    _threshold->setEnabled(!c.saving(thresholdKey));

    const auto *stored = c.rules().if_contains("direction");
    // A missing direction, or one that is not text, is shown as "All moves".
    const QString direction = stored && stored->is_string() ? json::toQString(stored->get_string())
                                                            : QStringLiteral("all");
    for (qsizetype i = 0; i < _directions.size(); ++i) {
        // Qt ignores unchecking the checked button of an exclusive group. Going from "all" to
        // "up", the first step therefore does nothing, and checking "up" in the second clears
        // "all".
        _directions[i]->setChecked(direction == QLatin1String(kDirections[i].value));
        _directions[i]->setEnabled(!c.saving(QStringLiteral("alert:direction")));
    }
}

ModalOverlay *openAccountPreferences(QWidget *context, OrvexApi &api)
{
    // The controller is created without a parent because the dialog's constructor adopts it.
    auto *dialog = new AccountPreferencesDialog(new AccountPreferencesController(api));
    auto *overlay = new ModalOverlay(context, dialog, kMaxWidth);
    overlay->setObjectName(QStringLiteral("account-preferences-overlay"));
    overlay->setAccessibleName(QStringLiteral("Dismiss"));
    // The close button ends the overlay with the dismissed result. Using the overlay as context
    // drops the connection once it is destroyed.
    QObject::connect(dialog, &AccountPreferencesDialog::closeRequested, overlay,
        [overlay] { overlay->finish(ModalOverlay::dismissed); });
    return overlay;
}

QCoro::Task<> showAccountPreferences(QWidget *context, OrvexApi &api)
{
    // Waits until the overlay has its answer and discards it, as each setting was saved when it
    // was changed.
    co_await openAccountPreferences(context, api)->answer();
}

} // namespace orvex

#include "moc_account_preferences_dialog.cpp"
