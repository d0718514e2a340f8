#pragma once

#include "app/app_export.h"
#include "app/research/report/orvex_research_dossier_blocks.h"
#include "app/shared/card_tone.h"

#include <QAbstractButton>
#include <QStringList>

namespace orvex {

// A short text in a bordered, rounded box; the colours are read when it paints, and a tone
// without a background leaves the box unfilled.
class ORVEX_APP_EXPORT OrvexResearchBadge : public QAbstractButton {
    Q_OBJECT

public:
    OrvexResearchBadge(
        const QString &text, const QFont &font, const CardTone &tone, QWidget *parent = nullptr);

    const CardTone &tone() const { return _tone; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CardTone _tone;
};

// Numbered citation chips after a label; hidden when there are no references. A chip opens its
// reference only while the run id is a research UUID.
class ORVEX_APP_EXPORT OrvexResearchEvidenceLinks : public QWidget {
    Q_OBJECT

public:
    OrvexResearchEvidenceLinks(const QString &runId, const QStringList &references,
        const QString &label, const OrvexResearchEvidenceHandler &open, QWidget *parent = nullptr);
};

// A badge naming an artifact; it has no action.
class ORVEX_APP_EXPORT OrvexResearchArtifactRefButton : public OrvexResearchBadge {
    Q_OBJECT

public:
    OrvexResearchArtifactRefButton(const QString &runId, const QString &artifactId,
        const QString &label, QWidget *parent = nullptr);
};

} // namespace orvex
