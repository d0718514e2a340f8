#pragma once

#include "sample_backend/sample_universe.h"

#include <QDateTime>
#include <QString>
#include <boost/json.hpp>

#include <vector>

// The cards of the sample dashboard, one builder file per family. Every card tells the content
// day's story of the sample universe, so its figures agree with the quote, news and wall routes.
namespace orvex::sample {

using Companies = std::vector<const SampleCompany *>;

// The fields a card may carry besides its id, kind, title and payload.
struct CardFields {
    QString symbol;
    QString link;
    QString body;
    QString webUrl;
    QDateTime occurredAt; // the content day's close when not set
};

boost::json::object dashboardCard(const QString &id, const char *kind, const QString &title,
    boost::json::object payload, const CardFields &fields = {});

// What the dashboard says about: the user's favourites, or without any the largest companies.
Companies dashboardSubjects(const Companies &favorites);
// The position of a company in the universe.
std::size_t companyIndex(const SampleCompany &company);
// "YYYY-MM-DD".
std::string dateText(QDate day);
// "orvex-technology-100": a name as a part of a card id.
QString idPart(const QString &name);

// The pinned band.
boost::json::object marketPulseCard();
boost::json::object favoritesStripCard(const Companies &favorites);
// Favourites' big moves and the day's movers.
boost::json::array marketCards(const Companies &favorites);
// Favourites' coming reports, fresh results and a transcript to analyse.
boost::json::array earningsCards(const Companies &favorites);
// Dividends, current reports and index changes of the followed companies.
boost::json::array corporateEventCards(const Companies &subjects);
// Analysts, fund managers, members of Congress and insiders, and a quality stock on sale.
boost::json::array smartMoneyCards(const Companies &subjects, const Companies &favorites);
// The newswire's closing briefing, headlines, a news digest and a note's anniversary.
boost::json::array readingCards(
    const Companies &favorites, const Companies &subjects, bool briefingRead);
// The rail: reports, ex-dividend days and economic releases of the coming days.
boost::json::array upcomingCards(const Companies &favorites);

} // namespace orvex::sample
