/*
 * Declares the plain value records that hold one company's quality grade, with QualityData as the
 * root that owns the rest by value. Apart from QualityForensicFinding, which is filled along with
 * QualityForensics, each record is built by its own static fromJson. Missing numbers are empty
 * optionals or zero counts, and display texts are kept as the server formatted them. The fields
 * are public, so the guarantees noted here hold as read and not after later edits.
 */
#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <boost/json.hpp>

#include <optional>

// The quality grade of one company as the server computed it. Reading never fails: a text of
// another JSON type reads as empty.
namespace orvex {

// fromJson fills this by position, so reordering the two texts or the two numbers would swap their
// values without a compile error.
struct ORVEX_APP_EXPORT QualitySubMetric {
    QString label;
    QString displayValue;
    std::optional<double> weightWithinPillar;
    std::optional<double> percentile;

    static QualitySubMetric fromJson(const boost::json::object &json);
};

struct ORVEX_APP_EXPORT QualityPillar {
    QString key;
    // Takes the value of `key` when the server sends no label.
    QString label;
    QString letter;
    std::optional<double> score;
    std::optional<double> weight; // percent
    QString note;
    QList<QualitySubMetric> subMetrics;

    static QualityPillar fromJson(const boost::json::object &json);
    // "25% wt", "12.5% wt", or empty without a weight.
    QString weightLabel() const;
};

struct ORVEX_APP_EXPORT QualityMoatSpread {
    QString roic5yDisplay;
    QString hurdleRateDisplay;
    QString moatSpreadDisplay;
    QString rating;
    // Lower case; "neutral" when the whole grade is unavailable.
    QString statusTone;

    static QualityMoatSpread fromJson(const boost::json::object &json);
};

struct ORVEX_APP_EXPORT QualityAccruals {
    // Holds the dash when the server sent no ratio, which hasData compares against.
    QString ratioDisplay;
    QString label;
    QString statusTone;

    static QualityAccruals fromJson(const boost::json::object &json);
    bool hasData() const;
};

struct ORVEX_APP_EXPORT QualitySectorBenchmark {
    QString sector;
    qint64 peerCount = 0;
    std::optional<qint64> rankInSector;
    std::optional<double> percentile;
    // Left empty rather than dashed when missing, because isRanked tests for that.
    QString percentileDisplay;
    QString sectorMedianDisplay;
    QString spreadVsMedianDisplay;

    static QualitySectorBenchmark fromJson(const boost::json::object &json);
    bool isRanked() const;
};

struct ORVEX_APP_EXPORT QualitySolvency {
    QString altmanZDisplay;
    QString altmanZZone;
    QString piotroskiFDisplay;
    QString piotroskiFLabel;
    QString interestCoverageDisplay;
    QString netDebtToEbitdaDisplay;

    static QualitySolvency fromJson(const boost::json::object &json);
};

struct ORVEX_APP_EXPORT QualityForensicFinding {
    QString label;
    QString status;
    QString summary;
    QString evidenceSource;
};

struct ORVEX_APP_EXPORT QualityForensics {
    // Lower case, as isModelDerived expects.
    QString status;
    QString thesisProse;
    QString accountingIntegrityVerdict;
    QString governanceAlignmentVerdict;
    QString concentrationLegalVerdict;
    QList<QualityForensicFinding> findings;
    QStringList redFlags;

    static QualityForensics fromJson(const boost::json::object &json);
    bool isModelDerived() const;
    bool hasContent() const;
};

struct ORVEX_APP_EXPORT QualityData {
    // When false, `error` holds the server's message if it sent one, and the grade fields keep
    // defaults or placeholders.
    bool available = false;
    QString error;
    QString companyName;
    QString archetypeLabel;
    QString archetypeDescription;
    std::optional<double> compositeScore;
    QString letterGrade;
    QString tier;
    QString tierKey;
    // From 0 to 5 after fromJson; 0 also stands for a missing count.
    int starsCount = 0;
    bool isUngradable = false;
    QString ungradableReason;
    QString autoFailReason;
    QList<QualityPillar> pillars;
    QualityMoatSpread moat;
    QualityAccruals accruals;
    QualitySectorBenchmark sectorBenchmark;
    QualitySolvency solvency;
    // Unset when the answer has no forensics object; check it before use.
    std::optional<QualityForensics> forensics;
    QString narrative;
    QStringList dataQualityIssues;
    QString modelVersion;

    static QualityData fromJson(const boost::json::object &json);
    QString letterGradeDisplay() const;
    bool hasUsableData() const;
};

} // namespace orvex
