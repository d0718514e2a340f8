#pragma once

#include "app/app_export.h"
#include "app/panels/templates/panel_recipes.h"

#include <QWidget>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QGridLayout;

namespace orvex {

class KitTextField;
class ModalOverlay;
class PanelChoiceButton;

// One ticker as the Add analysis sheet takes it: an optional "$", then up to 32 characters.
ORVEX_APP_EXPORT bool isAnalysisTicker(const QString &text);

// The sheet that adds one company's analysis to the active panel. It sends nothing: it ends
// with the one create operation.
class ORVEX_APP_EXPORT AddAnalysisSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTwoColumnWidth = 470;

    explicit AddAnalysisSheet(QList<AnalysisEntry> entries, QWidget *parent = nullptr);

    std::shared_ptr<const std::optional<boost::json::array>> result() const { return _result; }
    const std::optional<QString> &selectedKind() const { return _selected; }
    void select(const QString &kind);
    void add();

Q_SIGNALS:
    void finished(bool added);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeOptions();

    QList<AnalysisEntry> _entries;
    std::optional<QString> _selected;
    KitTextField *_ticker;
    QWidget *_options;
    QGridLayout *_grid = nullptr;
    QList<PanelChoiceButton *> _buttons;
    int _columns = 0;
    std::shared_ptr<std::optional<boost::json::array>> _result
        = std::make_shared<std::optional<boost::json::array>>();
};

ORVEX_APP_EXPORT ModalOverlay *openAddAnalysisSheet(
    QWidget *context, const boost::json::object &capabilities);
// The operations to run into the active panel, or none when the sheet closed otherwise.
ORVEX_APP_EXPORT QCoro::Task<std::optional<boost::json::array>> showAddAnalysisSheet(
    QWidget *context, boost::json::object capabilities);

} // namespace orvex
