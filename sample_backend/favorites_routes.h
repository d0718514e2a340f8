#pragma once

#include "sample_backend/per_user.h"

#include <QObject>
#include <QStringList>

#include <vector>

namespace orvex::sample {

class SampleBackend;
struct SampleCompany;

// Each user's followed symbols, which the favourites, dashboard and wall answers share.
class SampleFavorites : public QObject {
    Q_OBJECT
public:
    static SampleFavorites &of(SampleBackend &backend);

    QStringList &symbols(const QString &userId) { return _symbols[userId]; }
    // The followed companies in order; funds are left out.
    std::vector<const SampleCompany *> companies(const QString &userId);

private:
    explicit SampleFavorites(QObject *parent);

    PerUser<QStringList> _symbols;
};

// The signed-in user's favourites (companies and funds of the sample universe) and their quotes.
void installFavoritesRoutes(SampleBackend &backend);

} // namespace orvex::sample
