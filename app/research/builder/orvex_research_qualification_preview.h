#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"

#include <QWidget>

class QVBoxLayout;

namespace orvex {

// How far the evidence behind a preflight or a preparation is qualified: the counts, the cutoff,
// whether gaps block the run, and the required items on demand.
class ORVEX_APP_EXPORT OrvexResearchQualificationPreview : public QWidget {
    Q_OBJECT
public:
    explicit OrvexResearchQualificationPreview(
        const json::Object &qualification = {}, QWidget *parent = nullptr);

    // Rebuilds only when the qualification differs from the one shown.
    void setQualification(const json::Object &qualification);

    // Items listed at most, however many the server sends.
    static constexpr int maxListedItems = 25;

private:
    void rebuild();

    json::Object _qualification;
    QVBoxLayout *_column;
    QWidget *_content = nullptr;
};

} // namespace orvex
