#pragma once

#include "app/app_export.h"
#include "app/ui/filled_box.h"

class QVBoxLayout;

namespace orvex {

class EarningsCoverageLoader;
class OrvexApi;

// The strip above the research body naming the event's sources with their states and dates,
// whether they agree on the fiscal period, and why a source is not usable.
class ORVEX_APP_EXPORT EarningsCoverageHeader : public FilledBox {
    Q_OBJECT
public:
    EarningsCoverageHeader(
        OrvexApi &api, const QString &symbol, int year, int quarter, QWidget *parent = nullptr);

    EarningsCoverageLoader &loader() const { return *_loader; }
    void setEvent(const QString &symbol, int year, int quarter);

private:
    void refresh();

    EarningsCoverageLoader *_loader;
    QVBoxLayout *_column;
};

} // namespace orvex
