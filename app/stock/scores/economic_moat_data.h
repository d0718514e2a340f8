#pragma once

#include "app/app_export.h"
#include "app/models/insertion_ordered_map.h"

#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>

namespace orvex {

struct ORVEX_APP_EXPORT MoatPillar {
    QString key;
    QString label;
    QString status;
    std::optional<double> score;
    QString summary;
    std::optional<QString> evidenceQuote;

    static MoatPillar fromJson(const QString &key, const boost::json::object &json);
    // The label of a known pillar key, else the key title-cased.
    static QString defaultLabel(const QString &key);
    bool operator==(const MoatPillar &) const = default;
};

// The server's structural moat analysis of one company; it may still be being built.
struct ORVEX_APP_EXPORT EconomicMoatData {
    QString symbol;
    QString status;
    bool canEnsure = false;
    QString moatRating;
    QString moatRatingLabel;
    std::optional<double> moatScore;
    QString moatTrajectory;
    std::optional<double> spreadPct;
    QString spreadDisplay;
    QString roic5yDisplay;
    QString waccDisplay;
    QStringList primarySources;
    QString thesisProse;
    std::optional<QString> pricingPowerVerdict;
    InsertionOrderedMap<MoatPillar> pillars;
    QStringList threatVectors;
    std::optional<QString> screeningStatus;

    static EconomicMoatData fromJson(const boost::json::object &json);
    bool isPending() const;
    bool hasUsableData() const { return !thesisProse.isEmpty(); }
    bool sameContent(const EconomicMoatData &other) const;
    // Known pillars first in their fixed order, then the others as the server listed them.
    QList<MoatPillar> orderedPillars() const;
};

} // namespace orvex
