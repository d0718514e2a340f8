#pragma once

#include "app/app_export.h"
#include "base/clock.h"

#include <QWidget>
#include <boost/json.hpp>

namespace orvex {

// How one evidence value is drawn.
enum class EvidenceShape {
    // Nested past the deepest level: its plain text.
    deep,
    group,
    records,
    // A list of maps that hold no keys: a one-line count.
    emptyRecords,
    list,
    markdown,
    row,
};

inline constexpr int kEvidenceMaxDepth = 6;
inline constexpr int kEvidenceMaxRecords = 50;
inline constexpr qsizetype kEvidenceMaxRowText = 160;

ORVEX_APP_EXPORT EvidenceShape evidenceShape(const boost::json::value &value, int depth);
// The columns of a record list: the keys of its first rows in order of first appearance.
ORVEX_APP_EXPORT QStringList evidenceRecordColumns(const boost::json::array &records);
// The kind, as of and status of evidence joined by " · ".
ORVEX_APP_EXPORT QString provenanceText(const boost::json::object &evidence);

// The one-line provenance of evidence, muted and small.
class ORVEX_APP_EXPORT ProvenanceHeader : public QWidget {
    Q_OBJECT
public:
    explicit ProvenanceHeader(const boost::json::object &evidence, QWidget *parent = nullptr);
};

// Any evidence object as labelled rows, nested groups, record tables and Markdown, labelled by
// the table of its kind, in the answer's key order.
class ORVEX_APP_EXPORT GenericEvidenceView : public QWidget {
    Q_OBJECT
public:
    GenericEvidenceView(
        QString kind, const boost::json::object &evidence, Clock &clock, QWidget *parent = nullptr);

private:
    QWidget *valueWidget(const QString &key, const boost::json::value &value, int depth);
    QWidget *section(const QString &key, QWidget *body);
    QWidget *recordTable(const QString &key, const boost::json::array &records);

    QString _kind;
    Clock &_clock;
};

} // namespace orvex
