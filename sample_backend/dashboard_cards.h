#pragma once

#include "sample_backend/sample_universe.h"

#include <QDateTime>
#include <QString>
#include <boost/json.hpp>

#include <vector>

// The cards of the sample dashboard, one builder file per family. Every card tells the story of
// the sample day `today`, so its figures agree with the quote, news and wall routes.
namespace orvex::sample {

// Days between a dividend's ex-date and its payment in the sample calendar.
inline constexpr int kPaymentLagDays = 14;

using Companies = std::vector<const SampleCompany *>;

// The fields a card may carry besides its id, kind, title and payload.
struct CardFields {
    QString symbol;
    QString link;
    QString body;
    QString webUrl;
    QDateTime occurredAt; // the day's close when not set
};

boost::json::object dashboardCard(const QString &id, const char *kind, const QString &title,
    boost::json::object payload, const CardFields &fields = {});

// What the dashboard says about: the user's favourites, or without any the largest companies.
Companies dashboardSubjects(const Companies &favorites, QDate today);
// The position of a company in the universe.
std::size_t companyIndex(const SampleCompany &company);
// "YYYY-MM-DD".
std::string dateText(QDate day);
// "orvex-technology-100": a name as a part of a card id.
QString idPart(const QString &name);

// The pinned band.
boost::json::object marketPulseCard(QDate today, bool marketOpen);
boost::json::object favoritesStripCard(const Companies &favorites, QDate today);
// Favourites' big moves and the day's movers.
boost::json::array marketCards(const Companies &favorites, QDate today);
// Favourites' coming reports, fresh results and a transcript to analyse.
boost::json::array earningsCards(const Companies &favorites, QDate today);
// Dividends, current reports and index changes of the followed companies.
boost::json::array corporateEventCards(const Companies &subjects, QDate today);
// Analysts, fund managers, members of Congress and insiders, and a quality stock on sale.
boost::json::array smartMoneyCards(
    const Companies &subjects, const Companies &favorites, QDate today);
// The newswire's closing briefing, headlines, a news digest and a note's anniversary.
boost::json::array readingCards(
    const Companies &favorites, const Companies &subjects, bool briefingRead, QDate today);
// The rail: reports, ex-dividend days and economic releases of the coming days.
boost::json::array upcomingCards(const Companies &favorites, QDate today);

} // namespace orvex::sample
