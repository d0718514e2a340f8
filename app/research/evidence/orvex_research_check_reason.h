#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QList>
#include <QString>

// One check result of an evidence assessment, and the order in which results are read: blocking
// first, grouped by source family. A code the catalogue does not know stays visible and blocks.
namespace orvex {

class ORVEX_APP_EXPORT OrvexResearchEvidenceReason {
public:
    // Each field is the JSON string trimmed, "" for anything else.
    static OrvexResearchEvidenceReason fromJson(const json::Object &object);
    static OrvexResearchEvidenceReason withCode(const QString &code);

    QString code;
    QString requirementId;
    QString memberKey;
    QString severity;
    QString declaredTitle;
    QString declaredExplanation;
    QString sourceFamily;
    QString declaredSourceLabel;
    QString declaredImpact;

    QString title() const;
    QString explanation() const;
    // "blocking" or "qualifying".
    QString impact() const;
    // "Blocking" or "Qualifying".
    QString impactLabel() const;
    bool isBlocking() const;
    bool isRecognised() const;
    QString sourceLabel() const;
    // The family the reason is grouped under.
    QString family() const;

    bool operator==(const OrvexResearchEvidenceReason &) const = default;
};

struct ORVEX_APP_EXPORT OrvexResearchReasonGroup {
    QString family;
    QList<OrvexResearchEvidenceReason> reasons;

    bool hasBlocking() const;
    bool operator==(const OrvexResearchReasonGroup &) const = default;
};

// Groups with a blocking reason first, then the others; within each part the ten known families
// in their fixed order, then unknown families in plain string order. Blocking reasons lead
// inside a group; otherwise the input order is kept.
ORVEX_APP_EXPORT QList<OrvexResearchReasonGroup> groupOrvexResearchReasons(
    const QList<OrvexResearchEvidenceReason> &reasons);
// The reasons of all groups, concatenated.
ORVEX_APP_EXPORT QList<OrvexResearchEvidenceReason> sortOrvexResearchReasons(
    const QList<OrvexResearchEvidenceReason> &reasons);

// The source family a check belongs to, from its requirement id and member key first, then the
// catalogue, else "Evidence coverage".
ORVEX_APP_EXPORT QString orvexResearchSourceFamilyFor(
    const QString &code, const QString &memberKey, const QString &requirementId);

} // namespace orvex
