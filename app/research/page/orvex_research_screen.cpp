/*
 * Lays out a header with actions above a workspace that receives the history, the run and the
 * detail widget. Clicks in the header go out through callbacks, and refreshActions decides what
 * the header shows from the runs picked in the history and the account's availability. It runs at
 * construction, after each change of the history and when a new availability is set. The first
 * show of the widget also starts the history's first load, unless that has been done or begun
 * elsewhere.
 */
#include "app/research/page/orvex_research_screen.h"

#include "app/research/history/orvex_research_history_controller.h"
#include "app/ui/filled_box.h"
#include "app/ui/framed_group.h"
#include "app/ui/hairline.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"
#include "base/task_runner.h"

#include <QHBoxLayout>
#include <QTimer>

#include <QVBoxLayout>
#include <utility>

namespace orvex {

namespace {

constexpr char32_t kAddIcon = 0xe145;
constexpr char32_t kCompareIcon = 0xe8d4; // compare_arrows
constexpr char32_t kBlockedIcon = 0xe897; // lock

QCoro::Task<> loadHistoryFirstTime(QPointer<OrvexResearchHistoryController> history)
{
    co_await history->loadInitial(true);
}

} // namespace

OrvexResearchScreen::OrvexResearchScreen(OrvexResearchHistoryController &history,
    OrvexResearchController &run, OrvexResearchGenerationAvailability availability,
    Callbacks callbacks, QWidget *detail, QWidget *parent)
    : QWidget(parent), _history(&history), _availability(availability), _callbacks(callbacks)
{
    setObjectName(QStringLiteral("orvex-research-screen"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header comes first because it creates the widgets that refreshActions later uses without
    // a null test.
    column->addWidget(buildHeader());
    column->addWidget(new Hairline);
    // The members already hold copies of the availability and the callbacks, so the arguments can
    // be moved into the workspace.
    _workspace = new OrvexResearchWorkspace(
        history, run, std::move(availability), std::move(callbacks), detail);
    column->addWidget(_workspace, 1);
    connect(&history, &OrvexResearchHistoryController::changed, this,
        &OrvexResearchScreen::refreshActions);
    refreshActions();
}

void OrvexResearchScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The exchange returns the former value: the first show gets false and schedules the load,
    // later ones get true and do nothing.
    if (!std::exchange(_shownOnce, true))
        scheduleInitialLoad();
}

QWidget *OrvexResearchScreen::buildHeader()
{
    auto *header = new FilledBox(&canvas);
    header->setObjectName(QStringLiteral("orvex-research-screen-header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(12, 14, 12, 14);
    row->setSpacing(12);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new StyledText(QStringLiteral("OrvexResearch"), {15, 700}, &ink);
    title->setObjectName(QStringLiteral("orvex-research-screen-title"));
    titles->addWidget(title);
    titles->addWidget(new StyledText(
        QStringLiteral("Multi-analyst company research dossiers with auditable evidence"),
        {12, 400}, &muted));
    row->addLayout(titles, 1);

    _compare = new KitButton(KitButton::Kind::outlined, QStringLiteral("Compare (2)"));
    _compare->setObjectName(QStringLiteral("orvex-research-header-compare-button"));
    _compare->setAccessibleName(QStringLiteral("Compare 2 selected research runs"));
    _compare->setGlyph(kCompareIcon);
    connect(_compare, &QAbstractButton::clicked, this, [this] {
        // The picked runs are read at the click, not when the button was shown, and are counted
        // again because both indexes below need an entry.
        const QStringList picked = _history ? _history->compareRunIds() : QStringList();
        if (picked.size() == 2 && _callbacks.onCompare)
            _callbacks.onCompare(picked[0], picked[1]);
    });
    row->addWidget(_compare);

    _newResearch = new KitButton(KitButton::Kind::filled, QStringLiteral("New research"));
    _newResearch->setObjectName(QStringLiteral("orvex-research-header-new-run-button"));
    _newResearch->setAccessibleName(QStringLiteral("Start new research run"));
    _newResearch->setGlyph(kAddIcon);
    connect(_newResearch, &QAbstractButton::clicked, this, [this] {
        if (_callbacks.onNewResearch)
            _callbacks.onNewResearch();
    });
    row->addWidget(_newResearch);

    // Not a button: the account cannot start research, and says why in the history pane.
    _unavailable = new FramedGroup(&surface, 3);
    _unavailable->setObjectName(QStringLiteral("orvex-research-header-generation-disabled"));
    auto *chip = new QHBoxLayout(_unavailable);
    chip->setContentsMargins(8, 4, 10, 4);
    chip->setSpacing(6);
    chip->addWidget(new IconGlyph(kBlockedIcon, 14, &muted));
    // Left empty here; refreshActions sets the text from the current availability.
    _unavailableTitle = new StyledText(QString(), {12, 600}, &muted);
    chip->addWidget(_unavailableTitle);
    row->addWidget(_unavailable);
    return header;
}

void OrvexResearchScreen::setAvailability(OrvexResearchGenerationAvailability availability)
{
    // Copied before the argument is moved into the workspace, since refreshActions reads the
    // member.
    _availability = availability;
    _workspace->setAvailability(std::move(availability));
    refreshActions();
}

void OrvexResearchScreen::refreshActions()
{
    // Exactly two picked runs show the button; one or three hide it, as the comparison takes a
    // pair.
    _compare->setVisible(_history && _history->compareRunIds().size() == 2);
    // The button and the notice depend on opposite conditions, so exactly one of them is meant for
    // display at a time.
    _newResearch->setVisible(_availability.allowed);
    _unavailable->setVisible(!_availability.allowed);
    _unavailableTitle->setText(_availability.titleOrFallback());
    _unavailable->setAccessibleName(_availability.titleOrFallback());
}

void OrvexResearchScreen::scheduleInitialLoad()
{
    // The history is held by a guarded pointer, so a deleted one simply needs no load.
    const auto needsLoad
        = [this] { return _history && !_history->hasLoaded() && !_history->isLoading(); };
    if (!needsLoad())
        return;
    // The zero timer lets the show event finish before loading starts. The condition is tested
    // again when it fires, because a load may have begun or the history may have been deleted
    // since. With the screen as context, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this, needsLoad] {
        if (needsLoad())
            spawn(_history, loadHistoryFirstTime(_history), ignoreFailure);
    });
}

} // namespace orvex

#include "moc_orvex_research_screen.cpp"
