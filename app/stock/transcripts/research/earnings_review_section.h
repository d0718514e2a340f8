#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace orvex {

// The earnings review of a finished run: results against guidance, what changed and why, the
// Q&A, thesis triggers, the computed comparison and the evidence gaps, with citations that open
// their frozen source.
class ORVEX_APP_EXPORT EarningsReviewSection : public QWidget {
    Q_OBJECT
public:
    using SourceOpener = std::function<void(const json::Object &citation)>;

    EarningsReviewSection(const json::Object &review, const json::Array &sources,
        SourceOpener onSource, QWidget *parent = nullptr);

    bool guidanceWide() const { return _guidanceWide; }

private:
    QWidget *buildBody();
    QWidget *guidanceTable();
    QWidget *guidanceRow(const json::Object &item, int index);
    QWidget *resultCell(const json::Object &item);
    QWidget *evidenceCell(const json::Object &item);
    QWidget *claims(const QString &title, const json::Array &list);
    QWidget *claim(const json::Object &claim);
    // The claims one below the other, or the empty text.
    void addClaims(QVBoxLayout *column, const json::Array &list);
    QWidget *citationList(const json::Array &citations);
    QWidget *citation(const json::Object &citation);
    QWidget *references(const QStringList &ids);
    QWidget *thesis();
    QWidget *comparisonTile();
    QWidget *gaps();

    json::Object _review;
    json::Array _sources;
    SourceOpener _onSource;
    QWidget *_guidance = nullptr;
    bool _guidanceWide = false;
};

} // namespace orvex
