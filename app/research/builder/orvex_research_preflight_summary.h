#pragma once

#include "app/app_export.h"
#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/orvex_research_preflight.h"

#include <QDateTime>
#include <QMap>
#include <QStringList>

#include <optional>

class QVBoxLayout;

namespace orvex {

class KitButton;

// What the preflight card shows; the builder hands in a new one on every change.
struct OrvexResearchPreflightSummaryInput {
    std::optional<OrvexResearchPreflightPreview> preview;
    bool checking = false;
    std::optional<QString> readinessError;
    bool stale = false;
    bool expired = false;
    std::optional<QDateTime> expiresAt;
    // Extra primary bound of each optional analyst, by analyst key; none when it is unknown.
    QMap<QString, std::optional<qint64>> optionalAnalystDeltas;
    QStringList selectedAnalysts;
    // Offers the readiness check; pressing it emits runPreflightRequested.
    bool canRunPreflight = false;

    bool operator==(const OrvexResearchPreflightSummaryInput &) const = default;
};

// The server preflight of the configuration: readiness, call bounds, budget policy, optional
// analysts' bounds, evidence qualification and cached coverage. An unchanged input costs one
// comparison; only the parts whose values changed are made again.
class ORVEX_APP_EXPORT OrvexResearchPreflightSummary : public TintedBox {
    Q_OBJECT
public:
    explicit OrvexResearchPreflightSummary(QWidget *parent = nullptr);

    void setInput(const OrvexResearchPreflightSummaryInput &input);

signals:
    void runPreflightRequested();

private:
    void rebuildButton();
    void rebuildBanner();
    void rebuildBody();

    OrvexResearchPreflightSummaryInput _input;
    QVBoxLayout *_column;
    QWidget *_header;
    KitButton *_button = nullptr;
    QWidget *_checkingRow;
    QWidget *_banner = nullptr;
    QWidget *_body = nullptr;
};

} // namespace orvex
