/*
 * Shows a strip with the waiting version and two buttons while the controller holds a staged build
 * and wants the prompt visible. The banner keeps no state of its own: every change signal leads to
 * refresh, which reads the controller again. "Later" goes to the controller, while "Restart now"
 * runs the callback given at construction.
 */
#include "app/update/update_ready_banner.h"

#include "app/ui/kit_button.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"
#include "app/update/update_controller.h"

#include <QHBoxLayout>
#include <QPainter>

namespace orvex {

namespace {

constexpr char32_t kUpdateIcon = 0xE923; // system_update_alt

} // namespace

UpdateReadyBanner::UpdateReadyBanner(
    UpdateController &controller, std::function<void()> restart, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    setObjectName(QStringLiteral("update-ready-banner"));
    setAccessibleName(QStringLiteral("Software update"));
    auto *row = new QHBoxLayout(this);
    // The bottom margin is one pixel larger than the top one because paintEvent draws its line in
    // the lowest pixel row.
    row->setContentsMargins(16, 4, 16, 5);
    row->setSpacing(8);
    row->addWidget(new IconGlyph(kUpdateIcon, 14, &accent));
    _text = new StyledText({}, {12, 600}, &ink);
    // With its width hint ignored, a long version text cannot force a minimum width on the banner.
    _text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row->addWidget(_text, 1);
    _later = new KitButton(KitButton::Kind::text, QStringLiteral("Later"));
    _later->setObjectName(QStringLiteral("update-later"));
    auto *restartButton = new KitButton(KitButton::Kind::filled, QStringLiteral("Restart now"));
    restartButton->setObjectName(QStringLiteral("update-restart-now"));
    row->addWidget(_later);
    row->addWidget(restartButton);
    connect(_later, &QAbstractButton::clicked, this, [this] { _controller.postpone(); });
    connect(restartButton, &QAbstractButton::clicked, this, [restart = std::move(restart)] {
        if (restart)
            restart();
    });
    connect(&controller, &UpdateController::changed, this, &UpdateReadyBanner::refresh);
    // The signal only reports later changes, so the state at construction has to be read once by
    // hand.
    refresh();
}

void UpdateReadyBanner::refresh()
{
    const auto *ready = std::get_if<UpdateReadyToInstall>(&_controller.state());
    const bool shown = ready && _controller.readyPromptVisible();
    setVisible(shown);
    if (!shown)
        return;
    const UpdateCandidate &candidate = ready->candidate;
    _text->setText(
        (candidate.required ? QStringLiteral("Required update %1 ready — Restart to update")
                            : QStringLiteral("Update %1 ready — Restart to update"))
            .arg(candidate.version));
    // A required update cannot be put off. This is set on each refresh, as a later candidate may
    // differ.
    _later->setVisible(!candidate.required);
}

void UpdateReadyBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), faintTeal());
    painter.fillRect(QRect(0, height() - 1, width(), 1), line());
}

} // namespace orvex

#include "moc_update_ready_banner.cpp"
