#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

namespace orvex {

class Clock;
class OrvexResearchPageState;
class UiPreferences;

// The comparison of the two runs the page state compares, in a scrolling area, and the way back
// to the research screen. A run opens in the research page; evidence opens over it.
class ORVEX_APP_EXPORT OrvexResearchComparePage : public QWidget {
    Q_OBJECT
public:
    OrvexResearchComparePage(OrvexResearchPageState &state, Clock &clock,
        UiPreferences &preferences, QWidget *parent = nullptr);

private:
    void openEvidence(const QString &runId, const QString &reference);

    QPointer<OrvexResearchPageState> _state;
    UiPreferences &_preferences;
};

} // namespace orvex
