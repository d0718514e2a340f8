/*
 * Lets callers that want the same tab data at the same time wait on one request.
 * readPanelCompanyBatch builds a key from the account, the tab and the fields, then joins the
 * request running under that key or starts one through fetchBatch. fetchBatch takes its entry out
 * when it ends, by answer or by exception, so the table holds no finished answers and a later call
 * asks again.
 */
#include "app/panels/widgets/panel_company_batch.h"

#include "app/core/orvex_api.h"
#include "app/core/shared_result.h"
#include "app/panels/panels_api.h"
#include "app/panels/widgets/panel_company_view.h"

#include <QHash>

namespace orvex {

namespace {

// The running batch requests of one client, kept beside it and gone with it.
class PanelCompanyBatches : public QObject {
public:
    explicit PanelCompanyBatches(OrvexApi &api) : QObject(&api)
    {
        setObjectName(QStringLiteral("panel-company-batches"));
    }

    static PanelCompanyBatches &of(OrvexApi &api)
    {
        auto *table = api.findChild<PanelCompanyBatches *>(
            QStringLiteral("panel-company-batches"), Qt::FindDirectChildrenOnly);
        return table ? *table : *new PanelCompanyBatches(api);
    }

    QHash<QString, SharedResult<boost::json::object>> running;
};

// Who is signed in, so that a request never serves another account.
QString userKey(const OrvexApi &api)
{
    const std::shared_ptr<const boost::json::object> user = api.user();
    if (!user)
        return QStringLiteral("signed-out");
    // The first key present and not null wins: {"id": null, "user_id": 42} gives "42".
    for (const char *key : {"id", "user_id", "email"})
        if (const boost::json::value *found = user->if_contains(key); found && !found->is_null())
            return found->is_string() ? QString::fromUtf8(
                       found->get_string().data(), qsizetype(found->get_string().size()))
                                      : QString::fromStdString(boost::json::serialize(*found));
    // With none of the three, the record's address in hex stands for the account.
    return QStringLiteral("record-%1").arg(quintptr(user.get()), 0, 16);
}

// The table is a child of the client and may go while the request is awaited, hence the QPointer
// and the checks before removing.
QCoro::Task<boost::json::object> fetchBatch(OrvexApi &api, QString tabId, QStringList fields,
    QPointer<PanelCompanyBatches> table, QString key)
{
    PanelsApi panels(api);
    QCoro::Task<boost::json::object> reading
        = panels.panelsTabData(std::move(tabId), std::move(fields));
    try {
        boost::json::object answer = co_await std::move(reading);
        if (table)
            table->running.remove(key);
        co_return answer;
    } catch (...) {
        if (table)
            table->running.remove(key);
        throw;
    }
}

} // namespace

QCoro::Task<boost::json::object> readPanelCompanyBatch(
    OrvexApi &api, PanelTabRef tab, QStringList fields)
{
    const QStringList normal = normalizedPanelFields(fields);
    const QString key
        = QStringList {userKey(api), tab->id(), QString::number(tab->revision()), normal.join(u',')}
              .join(u'\n');
    PanelCompanyBatches &table = PanelCompanyBatches::of(api);
    auto found = table.running.constFind(key);
    SharedResult<boost::json::object> shared;
    if (found != table.running.cend()) {
        shared = *found;
    } else {
        // Inserting a finished request would leave it there for good, since its removal has
        // already run.
        shared = SharedResult<boost::json::object>::fromTask(
            fetchBatch(api, tab->id(), normal, &table, key));
        // A request that finished at once has already left the table.
        if (!shared.isDone())
            table.running.insert(key, shared);
    }
    co_return co_await shared;
}

} // namespace orvex
