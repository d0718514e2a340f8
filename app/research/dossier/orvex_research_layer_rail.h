#pragma once

#include "app/app_export.h"
#include "app/research/orvex_research_stages.h"
#include "app/research/report/orvex_research_layers.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>

namespace orvex {

enum class OrvexResearchLayerRailForm { side, stacked };

// One layer of the rail: a row with its state and detail beside the content, or a chip above
// it. Enter, Space and a click choose it.
class ORVEX_APP_EXPORT OrvexResearchLayerRailEntry : public QAbstractButton {
    Q_OBJECT
public:
    OrvexResearchLayerRailEntry(const OrvexResearchLayerSummary &summary, bool selected,
        OrvexResearchLayerRailForm form, QWidget *parent = nullptr);

    bool isHighlighted() const { return _highlighted; }
    bool isSelected() const { return isChecked(); }
    // The border colour as painted now.
    QColor borderColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void setHighlighted(bool highlighted);

    OrvexResearchLayerRailForm _form;
    bool _highlighted = false;
};

// The eight report layers with how far each has got; choosing one calls `onSelect`.
class ORVEX_APP_EXPORT OrvexResearchLayerRail : public QWidget {
    Q_OBJECT
public:
    using Select = std::function<void(OrvexResearchLayerSlug slug)>;

    OrvexResearchLayerRail(const QList<OrvexResearchStageView> &stages,
        OrvexResearchLayerSlug selected, Select onSelect, bool runEndedWithoutSuccess,
        OrvexResearchLayerRailForm form, QWidget *parent = nullptr);
};

} // namespace orvex
