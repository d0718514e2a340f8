/*
 * Puts a right-aligned share button in a row that hides itself while the run controller has no
 * selected run. The controller's changed signal drives refresh(), and a click goes straight to the
 * caller's handler.
 */
#include "app/research/page/orvex_research_share_action.h"

#include "app/research/orvex_research_controller.h"
#include "app/ui/kit_button.h"

#include <QHBoxLayout>

namespace orvex {

namespace {

constexpr char32_t kShareGlyph = 0xE80D;

} // namespace

OrvexResearchShareAction::OrvexResearchShareAction(
    OrvexResearchController &run, std::function<void()> onShare, QWidget *parent)
    : QWidget(parent), _run(&run)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 0);
    row->addStretch(1);
    auto *share = new KitButton(KitButton::Kind::text, QStringLiteral("Share…"));
    share->setObjectName(QStringLiteral("orvex-research-share-open"));
    share->setGlyph(kShareGlyph);
    row->addWidget(share);
    connect(share, &KitButton::clicked, this, std::move(onShare));
    connect(&run, &OrvexResearchController::changed, this, &OrvexResearchShareAction::refresh);
    // The signal reports later changes only, so the starting visibility is set here.
    refresh();
}

void OrvexResearchShareAction::refresh()
{
    // _run reads null once the controller is destroyed, hence the test before the call.
    setVisible(_run && _run->selectedRunId().has_value());
}

} // namespace orvex

#include "moc_orvex_research_share_action.cpp"
