#pragma once

#include "app/app_export.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <utility>

class QHBoxLayout;

namespace orvex {

class OrvexResearchPageState;

// The two runs picked for comparison, each with the way to open it, and the way back to the
// research screen. It follows the page state's pair.
class ORVEX_APP_EXPORT OrvexResearchComparePage : public QWidget {
    Q_OBJECT
public:
    explicit OrvexResearchComparePage(OrvexResearchPageState &state, QWidget *parent = nullptr);

    void refresh();

private:
    QWidget *buildRunCard(int index, const QString &runId);

    QPointer<OrvexResearchPageState> _state;
    QHBoxLayout *_cards;
    QWidget *_cardsBox;
    std::optional<std::pair<QString, QString>> _shownPair;
};

} // namespace orvex
