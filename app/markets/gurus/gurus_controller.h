#pragma once

#include "app/app_export.h"
#include "app/models/gurus.h"

#include <QHash>
#include <QObject>

#include <optional>

#include <qcoro/qcorotask.h>

namespace orvex {

class OrvexApi;

// The gurus page's state: managers and consensus as last loaded, the tab, filter and sort, and
// the manager open in the detail view with the full records fetched so far. Loads run when
// asked; only the latest one lands.
class ORVEX_APP_EXPORT GurusController : public QObject {
    Q_OBJECT
public:
    enum class Tab { managers, consensus };

    explicit GurusController(OrvexApi &api, QObject *parent = nullptr);

    const QList<Guru> &gurus() const { return _gurus; }
    const std::optional<ConsensusPayload> &consensus() const { return _consensus; }
    bool loading() const { return _loading; }
    const std::optional<QString> &error() const { return _error; }
    Tab tab() const { return _tab; }
    const QString &filter() const { return _filter; }
    const QString &sort() const { return _sort; }
    const std::optional<Guru> &selected() const { return _selected; }
    bool detailLoading() const { return _detailLoading; }
    bool cached(const QString &slug) const { return _detailCache.contains(slug); }
    // The managers the grid shows, filtered and sorted.
    QList<Guru> shownGurus() const;

    void load();
    void setTab(Tab tab);
    void setFilter(const QString &filter);
    void setSort(const QString &sort);
    // Opens a manager: the list record at once, the full one when it arrives or from the cache.
    void selectGuru(const Guru &guru);
    void back();

Q_SIGNALS:
    void changed();
    // Only the filter or sort changed: the grid shows other cards, nothing else moves.
    void gridChanged();

private:
    QCoro::Task<> runLoad(int generation);
    QCoro::Task<> fetchDetail(QString slug);

    OrvexApi &_api;
    QList<Guru> _gurus;
    std::optional<ConsensusPayload> _consensus;
    bool _loading = true;
    std::optional<QString> _error;
    int _generation = 0;
    Tab _tab = Tab::managers;
    QString _filter;
    QString _sort = QStringLiteral("aum");
    std::optional<Guru> _selected;
    bool _detailLoading = false;
    QHash<QString, Guru> _detailCache;
};

} // namespace orvex
