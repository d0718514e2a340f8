#pragma once

#include "app/app_export.h"
#include "app/core/page_loader.h"
#include "app/models/quality.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class OrvexApi;
struct StockCardContext;

// The quality grade of one company: every fetch starts from a clean spinner, and an answer for
// an earlier fetch (another symbol, or before a retry) is dropped.
class ORVEX_APP_EXPORT OrvexQualityController : public QObject {
    Q_OBJECT
public:
    OrvexQualityController(OrvexApi &api, QString symbol, QObject *parent = nullptr);

    void fetch();
    // Fetches again only when the trimmed, upper-cased symbol differs.
    void setSymbol(const QString &symbol);
    void toggleSubMetrics();

    const QString &symbol() const { return _symbol; }
    bool loading() const { return _load.loading(); }
    bool failed() const { return _load.error().has_value(); }
    // The backend's sentence when the failure came from the backend, else empty.
    const QString &failureMessage() const;
    const std::optional<QualityData> &data() const { return _load.data(); }
    bool showSubMetrics() const { return _showSubMetrics; }

Q_SIGNALS:
    void changed();

private:
    QPointer<OrvexApi> _api;
    QString _symbol;
    PageLoader<QualityData> _load;
    bool _showSubMetrics = true;
};

// "OrvexQuality": the six-pillar business quality grade.
class ORVEX_APP_EXPORT OrvexQualityCard : public QWidget {
    Q_OBJECT
public:
    OrvexQualityCard(
        const StockCardContext &context, const QString &symbol, QWidget *parent = nullptr);
    OrvexQualityController &controller() const { return *_quality; }
    void setSymbol(const QString &symbol) { _quality->setSymbol(symbol); }

    // Tiles per row: 5 from 840 px, 3 from 540 px, else 2.
    static int tileColumns(int width);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    int bodyWidth() const;
    QWidget *body(int width);
    QWidget *headerTrailing() const;
    QWidget *gradedView(const QualityData &data, int width);
    QWidget *pillars(const QualityData &data);
    QWidget *retryButton();

    OrvexQualityController *_quality;
    QWidget *_card = nullptr;
    int _builtColumns = 0;
};

} // namespace orvex
