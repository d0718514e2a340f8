#pragma once

#include "app/app_export.h"
#include "app/models/market_status.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace orvex {

// What the market chip shows for a status (or none yet) and the saved-data time.
struct MarketChipTexts {
    bool open = false;
    QString label;
    QString summary;
    bool savedData = false;
    QString tooltip;
};

ORVEX_APP_EXPORT MarketChipTexts marketChipTexts(const std::optional<bool> &open,
    const QString &summary, const std::optional<QDateTime> &servingSavedSince);

// The US market chip: a dot (pulsing while open), "US Market Open" or "US Market Closed", the
// session summary and "· Saved data" while the client serves saved answers. It shows what it is
// handed.
class ORVEX_APP_EXPORT MarketStatusChip : public QWidget {
    Q_OBJECT
public:
    explicit MarketStatusChip(QWidget *parent = nullptr);

    void setStatus(const std::optional<MarketStatus> &status, const QDateTime &now);
    void setServingSavedSince(const std::optional<QDateTime> &since);
    const MarketChipTexts &texts() const { return _texts; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    std::optional<bool> _open;
    QString _summary;
    std::optional<QDateTime> _savedSince;
    MarketChipTexts _texts;
    QVariantAnimation *_pulse;
};

// "Updated 3/7 at 10:05" in local time; "Update time unavailable" for no or bad input.
ORVEX_APP_EXPORT QString updatedTime(const std::optional<QString> &isoTimestamp);

} // namespace orvex
