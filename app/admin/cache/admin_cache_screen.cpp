/*
 * Builds the admin page for the shared cache from the state its controller holds. The controller,
 * a child of the screen, keeps the loaded summary, the busy flags and the notice; refresh() reads
 * them, updates the refresh button and swaps in a body made by buildContent(). Clicks and the
 * Enter key go to the controller, and their outcome shows through a later refresh, not by editing
 * widgets in place. Whatever must outlive a rebuild therefore sits in the controller or in the two
 * prefix members.
 */
#include "app/admin/cache/admin_cache_screen.h"

#include "app/admin/ops/admin_ops_columns.h"
#include "app/admin/ops/admin_ops_view.h"
#include "app/ui/flow_layout.h"
#include "app/ui/kit_text_field.h"
#include "app/ui/section_card.h"
#include "app/ui/text_style.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvex {

namespace {

// Makes a button without a parent, so the caller has to put it in a layout or cell that takes it
// over. The key becomes the object name.
KitButton *cacheButton(KitButton::Kind kind, const QString &label, const QString &key, bool enabled)
{
    auto *button = new KitButton(kind, label);
    button->setObjectName(key);
    button->setEnabled(enabled);
    return button;
}

QWidget *cacheActionRow(const QList<QWidget *> &items)
{
    auto *row = new QWidget;
    auto *flow = new FlowLayout(row, 12, 12);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget *item : items)
        flow->addWidget(item);
    return row;
}

} // namespace

AdminCacheScreen::AdminCacheScreen(OrvexApi &api, QWidget *parent)
    : AdminOpsPage(QStringLiteral("Cache"),
        QStringLiteral("Inspect the shared cache and expire what is stale."), parent),
      _controller(new AdminCacheController(api, this))
{
    // refresh() dereferences _refresh, so attach() has to return the button before the first
    // direct call. That call shows the controller's starting state.
    _refresh = attach(_controller, [this] { refresh(); });
    refresh();
}

// Makes a field that starts with the given text. Callers pass the remembered prefix, so a rebuilt
// field shows what was typed before.
QLineEdit *AdminCacheScreen::prefixField(
    const QString &key, const QString &hint, const QString &text)
{
    auto *field = new QLineEdit(text);
    field->setObjectName(key);
    field->setPlaceholderText(hint);
    field->setFixedWidth(300);
    field->setFont(textFont({13, 400}));
    field->setStyleSheet(kitLineEditStyle(false));
    return field;
}

void AdminCacheScreen::refresh()
{
    // Loading and acting are separate states of the controller; either one marks the button busy.
    _refresh->setBusyState(_controller->loading() || _controller->acting());
    // The builder dereferences the optional data, so it may run only when the has_value() argument
    // is true.
    setBody(adminLoadedBody(
        _controller->error(), _controller->data().has_value(), [this] { _controller->reload(); },
        QStringLiteral("admin-cache-loading"),
        [this] { return buildContent(*_controller->data()); }));
}

QWidget *AdminCacheScreen::buildContent(const AdminCacheSummary &summary)
{
    AdminCacheController *cache = _controller;
    // A snapshot taken for this build: the buttons keep it until the next refresh builds new ones.
    const bool idle = !cache->acting();
    QVBoxLayout *column = nullptr;
    QWidget *scroll = adminScrollColumn(QStringLiteral("admin-cache-body"), &column);
    if (cache->notice()) {
        auto *notice = new AdminNotice(
            *cache->notice(), cache->noticeIsError(), [cache] { cache->dismissNotice(); });
        notice->setObjectName(QStringLiteral("cache-notice"));
        column->addWidget(notice);
    }

    // Looks the row up in the controller's data at call time instead of holding on to the summary
    // argument, because cells may be asked for after this method has returned. The index must be
    // below the number of stats.
    const auto stat
        = [cache](int i) -> const AdminCacheStat & { return cache->data()->stats.at(i); };
    const AdminColumn expire {QString(), {0, 110, std::nullopt},
        [this, cache, stat, idle](int i) -> QWidget * {
            auto *button = cacheButton(KitButton::Kind::text, QStringLiteral("Expire"),
                QStringLiteral("cache-expire-") + stat(i).cacheType, idle);
            button->setForeground(&negative);
            // The click can come much later, when a reload may have replaced the data behind
            // stat(i), so the handler carries its own copy of the row.
            const AdminCacheStat row = stat(i);
            connect(button, &QAbstractButton::clicked, cache,
                [this, cache, row] { cache->expireType(row, this); });
            return button;
        },
        Qt::AlignRight | Qt::AlignVCenter};
    // One count sets both the number of rows and the table height, so the two agree.
    const int rows = int(summary.stats.size());
    QWidget *table = adminCardTable(adminCacheColumns(stat, expire), rows, 0xE1DB,
        QStringLiteral("Cache is empty"), QStringLiteral("Nothing is cached right now."),
        adminCardTableHeight(rows));
    table->setObjectName(QStringLiteral("cache-table"));
    column->addWidget(new SectionCard(QStringLiteral("Shared cache"), table,
        {.subtitle = adminCount(summary.cacheTotal)
                + QStringLiteral(" rows, Postgres-backed and shared by every API process."),
            .padding = {}}));

    QLineEdit *prefix = prefixField(
        QStringLiteral("cache-prefix"), QStringLiteral("key prefix (e.g. quote:)"), _prefix);
    // textEdited fires for the user's edits but not for text set by code, so refilling the field
    // does not write back. Saving at every keystroke means a rebuild in the middle of typing loses
    // no characters.
    connect(prefix, &QLineEdit::textEdited, this, [this](const QString &text) { _prefix = text; });
    // Enter and the button below read _prefix when they fire, so both send the latest text and not
    // the text of build time.
    connect(prefix, &QLineEdit::returnPressed, cache,
        [this, cache] { cache->expirePrefix(_prefix, this); });
    KitButton *byPrefix = cacheButton(KitButton::Kind::outlined, QStringLiteral("Expire prefix"),
        QStringLiteral("cache-expire-prefix"), idle);
    connect(byPrefix, &QAbstractButton::clicked, cache,
        [this, cache] { cache->expirePrefix(_prefix, this); });
    KitButton *expired = cacheButton(KitButton::Kind::outlined,
        QStringLiteral("Delete expired rows"), QStringLiteral("cache-delete-expired"), idle);
    connect(
        expired, &QAbstractButton::clicked, cache, [this, cache] { cache->deleteExpired(this); });
    KitButton *all = cacheButton(KitButton::Kind::filled, QStringLiteral("Delete ALL shared cache"),
        QStringLiteral("cache-delete-all"), idle);
    // Colors are handed over as functions, hence the lambda around plain white.
    all->setColors(&negative, [] { return QColor(Qt::white); });
    connect(all, &QAbstractButton::clicked, cache, [this, cache] { cache->deleteAll(this); });
    column->addWidget(new SectionCard(QStringLiteral("Bulk actions"),
        cacheActionRow({prefix, byPrefix, expired, all}), {.padding = {10, 10, 10, 10}}));

    // The controller decides whether this card exists. Its field keeps a prefix of its own, so
    // typing here leaves the shared cache prefix alone.
    if (cache->memClearAvailable()) {
        QLineEdit *memPrefix = prefixField(QStringLiteral("cache-mem-prefix"),
            QStringLiteral("prefix (e.g. user_by_id_)"), _memPrefix);
        connect(memPrefix, &QLineEdit::textEdited, this,
            [this](const QString &text) { _memPrefix = text; });
        connect(memPrefix, &QLineEdit::returnPressed, cache,
            [this, cache] { cache->clearMemory(_memPrefix, this); });
        KitButton *clear = cacheButton(KitButton::Kind::outlined,
            QStringLiteral("Clear prefix (this process)"), QStringLiteral("cache-mem-clear"), idle);
        connect(clear, &QAbstractButton::clicked, cache,
            [this, cache] { cache->clearMemory(_memPrefix, this); });
        auto *memory
            = new SectionCard(QStringLiteral("In-memory cache"), cacheActionRow({memPrefix, clear}),
                {.subtitle = QStringLiteral("Only the API process that answers is cleared. Other "
                                            "processes keep their own copies."),
                    .padding = {10, 10, 10, 10}});
        memory->setObjectName(QStringLiteral("cache-mem-card"));
        column->addWidget(memory);
    }
    // The stretch takes the spare height, which keeps the cards at the top when the content is
    // short.
    column->addStretch(1);
    return scroll;
}

} // namespace orvex

#include "moc_admin_cache_screen.cpp"
