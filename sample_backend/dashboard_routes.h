#pragma once

#include "sample_backend/per_user.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

namespace orvex::sample {

class SampleBackend;

// The dashboard's state in one backend: each user's dismissed cards, and the sections a test
// makes fail, which the answer then leaves out and names under "degraded".
class SampleDashboard : public QObject {
    Q_OBJECT
public:
    // "market_pulse", "favorites", "market", "earnings", "corporate_events", "smart_money",
    // "news" and "upcoming".
    static const QStringList &sections();

    static SampleDashboard &of(SampleBackend &backend);

    QSet<QString> &dismissed(const QString &userId) { return _dismissed[userId]; }

    void failSection(const QString &section) { _failing.insert(section); }
    void clearFailures() { _failing.clear(); }
    bool fails(const QString &section) const { return _failing.contains(section); }

private:
    explicit SampleDashboard(QObject *parent);

    PerUser<QSet<QString>> _dismissed;
    QSet<QString> _failing;
};

// The dashboard: the pinned market pulse and favourites strip, a feed of cards of every kind
// about the content day, the upcoming rail of the coming days and each user's dismissals.
void installDashboardRoutes(SampleBackend &backend);

} // namespace orvex::sample
