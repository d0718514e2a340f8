#pragma once

#include "app/app_export.h"
#include "app/panels/templates/new_panel_draft.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace orvex {

class ModalOverlay;

// The sheet that starts a panel from a built-in template. It sends nothing: it ends with the
// operations of the panel to create, which its opener runs as one command.
class ORVEX_APP_EXPORT NewPanelSheet : public QWidget {
    Q_OBJECT
public:
    NewPanelSheet(Clock &clock, PanelTickerSearch search, PanelTemplateKind initialKind,
        QWidget *parent = nullptr);

    NewPanelDraft &draft() const { return *_draft; }
    QLineEdit *tickerInput() const { return _input; }
    // Set once "Create panel" was taken; shared so that it outlives the sheet.
    std::shared_ptr<const std::optional<boost::json::array>> result() const { return _result; }
    void create();

Q_SIGNALS:
    void finished(bool created);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildKinds();
    QWidget *buildFooter();
    void refresh();
    void refreshScreen();
    void refreshCompare();

    NewPanelDraft *_draft;
    QWidget *_screenBody;
    QWidget *_compareBody;
    QWidget *_blankBody;
    QVBoxLayout *_presets;
    QWidget *_compareDetails = nullptr;
    QVBoxLayout *_compareLayout;
    QLineEdit *_input;
    QWidget *_searchRing;
    QWidget *_createButton = nullptr;
    std::shared_ptr<std::optional<boost::json::array>> _result
        = std::make_shared<std::optional<boost::json::array>>();
};

// Shows the sheet over `context`'s window; the overlay is returned so tests can reach it.
ORVEX_APP_EXPORT ModalOverlay *openNewPanelSheet(QWidget *context, Clock &clock,
    PanelTickerSearch search, PanelTemplateKind initialKind = PanelTemplateKind::screen);
// The operations of the panel to create, or none when the sheet closed otherwise.
ORVEX_APP_EXPORT QCoro::Task<std::optional<boost::json::array>> showNewPanelSheet(QWidget *context,
    Clock &clock, PanelTickerSearch search,
    PanelTemplateKind initialKind = PanelTemplateKind::screen);

} // namespace orvex
