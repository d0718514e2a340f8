#pragma once

#include "app/app_export.h"
#include "app/research/share/orvex_research_shares.h"

#include <QWidget>

class QVBoxLayout;

namespace orvex {

// A column without margins whose items take its whole width and the height they need at it,
// so wrapped texts show whole.
ORVEX_APP_EXPORT QVBoxLayout *orvexResearchShareColumn(QWidget *widget, int spacing);

// "Exactly what will be shared": the projection of a preview as a public link would show it,
// with its evidence grade and check results, what the server withholds, and the reviewed view's
// hash and size.
ORVEX_APP_EXPORT QWidget *buildOrvexResearchSharePreviewPanel(
    const OrvexResearchSharePreview &preview);

} // namespace orvex
