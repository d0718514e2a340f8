/*
 * Shows the prompt-gaps section and passes what the administrator does on to its controller. The
 * constructor builds a fixed column once; after that, each changed() signal runs refresh(), which
 * rebuilds the filter row and replaces the body from the controller's current state. Widgets keep
 * no state of their own that matters: a click calls the controller, and the result comes back
 * through changed(). Table cells look their row up in the controller's report by index. The save
 * panel and the two dialogs stand apart from this cycle.
 */
#include "app/admin/prompt_gaps/prompt_gaps_screen.h"

#include "app/admin/admin_scope.h"
#include "app/admin/admin_users.h"
#include "app/admin/kit/admin_data_table.h"
#include "app/admin/ops/admin_ops_columns.h"
#include "app/admin/ops/admin_ops_frame.h"
#include "app/admin/prompt_gaps/prompt_gaps_view.h"
#include "app/ui/compact_dropdown.h"
#include "app/ui/confirmation_dialog.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_button.h"
#include "app/ui/kit_toggles.h"
#include "app/ui/metric_tile.h"
#include "app/ui/modal_overlay.h"
#include "app/ui/notice.h"
#include "app/ui/plain_scroll_area.h"
#include "app/ui/progress_ring.h"
#include "app/ui/section_card.h"
#include "app/ui/styled_text.h"
#include "app/ui/text_style.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>

namespace orvex {

namespace {

QWidget *gapsDropdown(const QString &id, const QString &label,
    const QList<QPair<QVariant, QString>> &items, const QVariant &selected,
    std::function<void(const QVariant &)> onChanged)
{
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new StyledText(label, {12, 400}, &muted));
    QList<CompactDropdownItem> entries;
    // Entry ids join the filter's id and the value, so the 30-day entry of "days" becomes
    // "days-30" and the dropdown itself "gaps-filter-days".
    for (const auto &[value, text] : items)
        entries.append({id + u'-' + value.toString(), text, value});
    auto *dropdown = new CompactDropdown(
        entries, selected, std::move(onChanged), {.style = TextStyle {13, 400}});
    dropdown->setObjectName(QStringLiteral("gaps-filter-") + id);
    row->addWidget(dropdown);
    return box;
}

// Starts hidden and empty; showGapsError() reveals it when the controller has a message.
StyledText *gapsError(const QString &key)
{
    auto *text = new StyledText(QString(), {13, 400}, &negative);
    text->setObjectName(key);
    text->setMaxLines(4);
    text->hide();
    return text;
}

void showGapsError(StyledText *text, const std::optional<QString> &error)
{
    // Text and visibility change together, so a cleared error leaves neither an old message nor an
    // empty line in the column.
    text->setText(error.value_or(QString()));
    text->setVisible(error.has_value());
}

QWidget *gapsLine(const QString &text, const TextStyle &style = {13, 400}, ColorGetter color = &ink)
{
    auto *cell = new StyledText(text, style, color);
    // Lets the text take the width its column offers instead of only its own size hint.
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return cell;
}

} // namespace

std::optional<QString> saveAdminDownload(const QString &fileName, const QString &text)
{
    QFileDialog panel(nullptr, QString(), adminSaveFileName(fileName));
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setNameFilter(QStringLiteral("CSV (*.csv)"));
    panel.setDefaultSuffix(QStringLiteral("csv"));
    // The suggested name passes through adminSaveFileName(), so "gaps 1.csv" is offered as
    // "gaps_1.csv"; the administrator can still type another.
    panel.selectFile(adminSaveFileName(fileName));
    // exec() blocks in its own event loop until the panel closes. A cancelled panel is not an
    // error and returns nothing.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    const QString path = panel.selectedFiles().first();
    QFile file(path);
    // Truncate drops the old content of an existing file. The flush pushes buffered bytes out
    // here, so that a failure such as a full disk is noticed; left to the destructor's close, it
    // would pass silently. PromptGapsController::runExport() turns an exception from its save
    // function into the export error text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0
        || !file.flush())
        throw std::runtime_error("The file could not be written.");
    return path;
}

AdminPromptGapsScreen::AdminPromptGapsScreen(
    OrvexApi &api, SaveDownload saveDownload, QWidget *parent)
    : QWidget(parent), _controller(new PromptGapsController(api, std::move(saveDownload), this))
{
    setObjectName(QStringLiteral("admin-prompt-gaps"));
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(12, 12, 12, 12);
    _column->setSpacing(0);
    _column->addWidget(new StyledText(QStringLiteral("Unfulfilled prompts"), {15, 600}, &ink));
    _column->addSpacing(4);
    _column->addWidget(new StyledText(QStringLiteral("Requests Panels could not fulfill. "
                                                     "Classification is model suggested; voice "
                                                     "rows are text only."),
        {12, 400}, &muted));
    _column->addSpacing(14);
    // An empty container that stays in the column for good; rebuildFilters() only swaps what is
    // inside it.
    _filters = new QWidget;
    _column->addWidget(_filters);
    _doneError = gapsError(QStringLiteral("gaps-done-error"));
    _exportError = gapsError(QStringLiteral("gaps-export-error"));
    _column->addWidget(_doneError);
    _column->addWidget(_exportError);
    _column->addSpacing(4);
    _refreshing = new QWidget;
    _refreshing->setObjectName(QStringLiteral("gaps-refreshing"));
    // The strip keeps its two pixels whether or not a load is running. refresh() changes only its
    // colour, so the content below does not jump.
    _refreshing->setFixedHeight(2);
    _refreshing->setAutoFillBackground(true);
    _column->addWidget(_refreshing);
    _column->addSpacing(12);
    // A placeholder, so that the first refresh() already has a widget to replace.
    _content = new QWidget;
    _column->addWidget(_content, 1);
    // Set before the first reload(), along with the connections below, so that neither a failure
    // nor a change from that load is missed.
    _controller->onLoadFailure
        = [this](std::exception_ptr failure) { AdminScope::reportFrom(this, failure); };
    connect(_controller, &AdminOpsController::changed, this, &AdminPromptGapsScreen::refresh);
    connect(_controller, &PromptGapsController::exported, this, &AdminPromptGapsScreen::showSaved);
    _controller->reload();
    // Fills the filters and the body at once, without relying on reload() to have emitted
    // changed() by now.
    refresh();
}

void AdminPromptGapsScreen::rebuildFilters()
{
    // A widget can have only one layout, so the old one must go before a new FlowLayout is
    // installed. Deleting a layout does not delete the widgets it arranged, hence the separate
    // removal of the direct children.
    delete _filters->layout();
    qDeleteAll(_filters->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    auto *flow = new FlowLayout(_filters, 12, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    PromptGapsController *gaps = _controller;
    const PromptGapsReport report = gaps->data().value_or(PromptGapsReport {});
    QList<QPair<QVariant, QString>> reasons;
    for (const auto &[code, label] : promptGapCategoryItems(report, gaps->category()))
        reasons.append({code, label});
    // Each dropdown passes its own value and nullopt for the other two, which leaves those filters
    // alone. Picking "All reasons" passes an empty string, which removes the reason filter.
    flow->addWidget(gapsDropdown(QStringLiteral("category"), QStringLiteral("Reason"), reasons,
        gaps->category(), [gaps](const QVariant &value) {
            gaps->changeFilters(value.toString(), std::nullopt, std::nullopt);
        }));
    QList<QPair<QVariant, QString>> windows;
    // The controller's starting value of 30 is among these, so the dropdown has a matching entry
    // from the start.
    for (const qint64 days : {7, 30, 90, 365})
        windows.append({days, QStringLiteral("Last %1 days").arg(days)});
    flow->addWidget(gapsDropdown(QStringLiteral("days"), QStringLiteral("Time window"), windows,
        gaps->days(), [gaps](const QVariant &value) {
            gaps->changeFilters(std::nullopt, value.toLongLong(), std::nullopt);
        }));
    // The first of each pair is the value the controller keeps and sends with its requests; the
    // second is only display text. "open" is the controller's default.
    const QList<QPair<QVariant, QString>> statuses {
        {QStringLiteral("open"), QStringLiteral("Not done")},
        {QStringLiteral("done"), QStringLiteral("Done")},
        {QStringLiteral("all"), QStringLiteral("All")}};
    flow->addWidget(gapsDropdown(QStringLiteral("status"), QStringLiteral("Status"), statuses,
        gaps->status(), [gaps](const QVariant &value) {
            gaps->changeFilters(std::nullopt, std::nullopt, value.toString());
        }));
    auto *exportButton = new KitButton(KitButton::Kind::outlined, QStringLiteral("Export CSV"));
    exportButton->setObjectName(QStringLiteral("gaps-export"));
    exportButton->setGlyph(0xE2C4, 16);
    // Read from the controller at each rebuild. The changed() at the start and end of an export is
    // what switches the button to busy and back.
    exportButton->setBusy(gaps->exporting());
    exportButton->setEnabled(!gaps->exporting());
    connect(exportButton, &QAbstractButton::clicked, gaps, &PromptGapsController::exportCsv);
    flow->addWidget(exportButton);
}

void AdminPromptGapsScreen::refresh()
{
    const PromptGapsController &gaps = *_controller;
    rebuildFilters();
    showGapsError(_doneError, gaps.doneError());
    showGapsError(_exportError, gaps.exportError());
    QPalette colors = _refreshing->palette();
    // Coloured only when a reload runs while older data is still on show. During the first load
    // the strip stays transparent, as there is no data yet.
    colors.setColor(
        QPalette::Window, gaps.loading() && gaps.data() ? accent() : QColor(Qt::transparent));
    _refreshing->setPalette(colors);
    // The builder dereferences data(), so it may run only when the second argument is true. The
    // new body is made before the old one is removed, so the column keeps its position for it.
    QWidget *next = adminLoadedBody(
        gaps.error(), gaps.data().has_value(), [this] { _controller->reload(); },
        QStringLiteral("gaps-loading"), [this] { return buildContent(*_controller->data()); });
    // replaceWidget() hands back the layout item of the old widget, which the caller then owns.
    // The old widget itself remains a child of this screen and has to be deleted separately.
    delete _column->replaceWidget(_content, next);
    delete _content;
    _content = next;
}

QWidget *AdminPromptGapsScreen::buildContent(const PromptGapsReport &report)
{
    QVBoxLayout *column = nullptr;
    QWidget *scroll = adminScrollColumn(QStringLiteral("gaps-body"), &column);
    auto *totals = new QHBoxLayout;
    totals->setSpacing(12);
    totals->addWidget(
        new MetricTile(QStringLiteral("Unfulfilled requests"), adminCount(report.total)), 1);
    totals->addWidget(
        new MetricTile(QStringLiteral("Affected users"), adminCount(report.users)), 1);
    column->addLayout(totals);
    // Without groups the whole card is left out, while the requests card is added in any case and
    // shows its own empty text.
    if (!report.groups.isEmpty())
        column->addWidget(buildGroupsCard(report));
    column->addWidget(buildRequestsCard());
    column->addStretch(1);
    return scroll;
}

QWidget *AdminPromptGapsScreen::buildGroupsCard(const PromptGapsReport &report)
{
    // Cells fetch their group from the controller's current report when they are built, rather
    // than capturing `report`, a reference that a reload may leave behind. The index must be below
    // that report's group count.
    const auto group
        = [this](int i) -> const PromptGapGroup & { return _controller->data()->groups.at(i); };
    const auto label = [this](const std::optional<QString> &code) {
        return promptGapCategoryLabel(*_controller->data(), code);
    };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    QList<AdminColumn> columns {
        {QStringLiteral("Done"), adminFixedWidth(70),
            [this, group](int i) -> QWidget * {
                const PromptGapGroup &shown = group(i);
                // A check-off is sent with both category and capability. A group lacking either
                // gets an empty cell, in line with setDone(), which would ignore it.
                if (!shown.category || !shown.capability)
                    return new QWidget;
                auto *box = new CheckRow(QString());
                box->setObjectName(QStringLiteral("gap-done-%1").arg(i));
                box->setChecked(shown.isDone());
                // Blocked while this group's save is running; the changed() after the save
                // rebuilds the box.
                box->setEnabled(!_controller->isPending(shown));
                // The click handler needs its own copy, since a reload can put another group at
                // this index or free the one `shown` refers to.
                const PromptGapGroup saved = shown;
                // The tick is not final. If the save fails, the rebuild sets the box from isDone()
                // again and the old state returns.
                connect(box, &QAbstractButton::clicked, this,
                    [this, saved](bool checked) { _controller->setDone(saved, checked, this); });
                return box;
            }},
        {QStringLiteral("Capability"), {4, std::nullopt, 200},
            [group](int i) -> QWidget * {
                auto *cell = new QWidget;
                auto *lines = new QVBoxLayout(cell);
                lines->setContentsMargins(0, 0, 0, 0);
                lines->setSpacing(2);
                lines->addWidget(gapsLine(group(i).capability.value_or(QStringLiteral("—"))));
                // The second line appears only for a group that was checked off and has had new
                // requests since.
                if (const std::optional<QString> note = promptGapDoneNote(group(i)))
                    lines->addWidget(gapsLine(*note, {11, 400}, &muted));
                cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
                return cell;
            }},
        {QStringLiteral("Reason"), {2, std::nullopt, 130},
            [group, label](int i) { return gapsLine(label(group(i).category)); }},
        {QStringLiteral("Requests"), adminFixedWidth(90),
            [group](int i) { return gapsLine(adminCount(group(i).requests)); }, right},
        {QStringLiteral("Users"), adminFixedWidth(70),
            [group](int i) { return gapsLine(adminCount(group(i).users)); }, right},
        {QStringLiteral("Last seen (UTC)"), adminFixedWidth(120),
            [group](int i) { return gapsLine(adminUtcDate(group(i).lastSeen)); }},
    };
    auto *table = new AdminDataTable(columns,
        {.rowHeight = 52,
            .emptyIcon = 0xE86C,
            .emptyTitle = QStringLiteral("Nothing to show"),
            .emptyMessage = QStringLiteral("No rows match.")});
    table->setObjectName(QStringLiteral("gaps-groups"));
    table->setState({.rowCount = int(report.groups.size())});
    // Sized to hold all the rows: three groups give 3 * 52 + 38 = 194 pixels. The 52 must stay
    // equal to rowHeight above.
    table->setFixedHeight(int(report.groups.size()) * 52 + 38);
    return new SectionCard(QStringLiteral("Most requested capabilities"), table,
        {.subtitle = QStringLiteral("Top 20 by request count. Check a group off once its GitHub "
                                    "task is done; requests are kept, and any that arrive later "
                                    "show up as not done again."),
            .icon = 0xE896,
            .padding = {}});
}

QWidget *AdminPromptGapsScreen::buildRequestsCard()
{
    // As in the groups table, rows are looked up in the controller's report by index, not in a
    // captured copy.
    const auto request
        = [this](int i) -> const PromptGapRequest & { return _controller->data()->requests.at(i); };
    const auto label = [this](const std::optional<QString> &code) {
        return promptGapCategoryLabel(*_controller->data(), code);
    };
    QList<AdminColumn> columns {
        {QStringLiteral("Reason"), {2, std::nullopt, 130},
            [request, label](int i) { return gapsLine(label(request(i).category)); }},
        {QStringLiteral("Capability"), {3, std::nullopt, 210},
            [request](
                int i) { return gapsLine(request(i).capability.value_or(QStringLiteral("—"))); }},
        {QStringLiteral("Prompt"), {5, std::nullopt, 180},
            [request](int i) { return gapsLine(request(i).prompt); }},
        {QStringLiteral("When (UTC)"), adminFixedWidth(160),
            [request](int i) { return gapsLine(adminUtcMinute(request(i).createdAt)); }},
        {QStringLiteral("Flags"), adminFixedWidth(100),
            [request](int i) {
                return gapsLine(promptGapFlags(request(i)), {12, 400}, &muted);
            }},
    };
    _requests = new AdminDataTable(columns,
        {.rowHeight = 44,
            .emptyIcon = 0xE86C,
            .emptyTitle = QStringLiteral("No unfulfilled requests"),
            .emptyMessage = QStringLiteral("No unfulfilled requests in this selection."),
            .rowsClickable = true,
            .pageable = true});
    _requests->setObjectName(QStringLiteral("gaps-requests"));
    const PromptGapsReport &report = *_controller->data();
    // Turns the offset back into a page number, the reverse of goToPage(): offset 100 gives 100 /
    // 50 + 1 = 3. The row count covers the loaded page only, whereas the pagination gets
    // report.total. Just one page size is offered because goToPage() always multiplies by
    // kPageSize.
    _requests->setState({.rowCount = int(report.requests.size()),
        .loading = _controller->loading(),
        .pagination = AdminPagination {_controller->offset() / PromptGapsController::kPageSize + 1,
            PromptGapsController::kPageSize, report.total, {PromptGapsController::kPageSize}}});
    // A page of 50 rows at 44 pixels would need 2200, so unlike the groups table this one has a
    // fixed height.
    _requests->setFixedHeight(520);
    connect(_requests, &AdminDataTable::rowClicked, this, &AdminPromptGapsScreen::showRequest);
    connect(
        _requests, &AdminDataTable::pageRequested, _controller, &PromptGapsController::goToPage);
    return new SectionCard(QStringLiteral("Original requests"), _requests,
        {.subtitle = QStringLiteral("Click a row for the full wording and why it could not run."),
            .icon = 0xF0B0,
            .padding = {}});
}

void AdminPromptGapsScreen::showRequest(int index)
{
    const PromptGapsReport &report = *_controller->data();
    // The row number is an index into the report on show, the same one the table's cells read
    // from.
    const PromptGapRequest &request = report.requests.at(index);
    // The text is put together once, so an open dialog keeps its wording when a reload replaces
    // the report. promptGapRequestHtml() escapes the report's strings, which means a prompt
    // containing "<b>" shows those characters instead of turning bold.
    auto *text = new QLabel(promptGapRequestHtml(report, request, muted().name()));
    text->setObjectName(QStringLiteral("gaps-request-text"));
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setFont(textFont({13, 400, 0, 1.5}));
    QPalette colors = text->palette();
    // Colours the text in general; the muted first lines carry their own colour in the markup.
    colors.setColor(QPalette::WindowText, ink());
    text->setPalette(colors);
    // Long prompts scroll inside the dialog instead of stretching it.
    QScrollArea *scroll = plainScrollArea(text);
    scroll->setMinimumSize(520, 200);
    ModalOverlay *dialog = openDialogFrame(this,
        {.title = request.capability.value_or(QStringLiteral("Request")),
            .body = scroll,
            .confirmLabel = QStringLiteral("Close"),
            .maxWidth = 560});
    dialog->setObjectName(QStringLiteral("gaps-request-dialog"));
}

void AdminPromptGapsScreen::showSaved(const QString &path, const QString &csv)
{
    auto *where = new QLabel(path);
    where->setObjectName(QStringLiteral("gaps-export-path"));
    where->setWordWrap(true);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ModalOverlay *dialog = openDialogFrame(this,
        {.title = QStringLiteral("CSV saved"),
            .body = where,
            .confirmLabel = QStringLiteral("Copy CSV"),
            .cancelLabel = QStringLiteral("Close"),
            .maxWidth = 480,
            .confirmKey = QStringLiteral("gaps-export-copy"),
            .cancelKey = QStringLiteral("gaps-export-close"),
            .accept = [csv] {
                // Uses the callback's own copy of the CSV, because the signal's reference need not
                // last until the button is pressed.
                QGuiApplication::clipboard()->setText(csv);
                return false;
            }});
    dialog->setObjectName(QStringLiteral("gaps-export-dialog"));
}

} // namespace orvex

#include "moc_prompt_gaps_screen.cpp"
