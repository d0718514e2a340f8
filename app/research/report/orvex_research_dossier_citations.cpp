/*
 * Paints short texts as bordered badges and arranges numbered citation chips in a wrapping row.
 * The evidence row builds one badge per reference, picks its colour and enabled state from the run
 * id and the reference, and connects a usable chip's click to the caller's handler. Badges store
 * the functions of their tone rather than finished colours, so a repaint takes whatever those
 * functions return at that moment.
 */
#include "app/research/report/orvex_research_dossier_citations.h"

#include "app/research/orvex_research_validation.h"
#include "app/ui/box_painting.h"
#include "app/ui/flow_layout.h"
#include "app/ui/research_markdown_objects.h"
#include "app/ui/styled_text.h"

#include <QPainter>

namespace orvex {
namespace {

constexpr QMargins kDossierBadgePadding {6, 2, 6, 2};

// Long references (UUIDs) show their first eight characters.
QString dossierChipReference(const QString &reference)
{
    // A 36-character UUID is cut to 8 characters, while a 12-character reference stays whole.
    return reference.size() > 12 ? reference.left(8) : reference;
}

} // namespace

OrvexResearchBadge::OrvexResearchBadge(
    const QString &text, const QFont &font, const CardTone &tone, QWidget *parent)
    : QAbstractButton(parent), _tone(tone)
{
    setText(text);
    setFont(font);
    setFocusPolicy(Qt::NoFocus);
}

QSize OrvexResearchBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The margins add 12 to the width and 4 to the height, so a text measuring 40 by 14 asks for
    // 52 by 18.
    return QSize(metrics.horizontalAdvance(text()), metrics.height()).grownBy(kDossierBadgePadding);
}

void OrvexResearchBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The border and text functions are called unchecked, so a tone must supply both; the
    // background alone may be null.
    paintBox(painter, QRectF(rect()),
        _tone.background ? _tone.background() : QColor(Qt::transparent), _tone.border(), 4);
    painter.setPen(_tone.text());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

OrvexResearchEvidenceLinks::OrvexResearchEvidenceLinks(const QString &runId,
    const QStringList &references, const QString &label, const OrvexResearchEvidenceHandler &open,
    QWidget *parent)
    : QWidget(parent)
{
    // Returning here leaves the widget without a layout, so code that uses this class can't count
    // on layout() being set.
    if (references.isEmpty()) {
        hide();
        return;
    }
    setContentsMargins(0, 6, 0, 0);
    auto *wrap = new FlowLayout(this, 6, 6);
    wrap->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(new StyledText(label, {12, 600}, &ink));
    const bool validRun = isValidOrvexResearchUuid(runId);
    const QFont chipFont = researchFont(11, 600, true);
    for (qsizetype index = 0; index < references.size(); ++index) {
        const QString &reference = references[index];
        const QString number = QString::number(index + 1);
        const QString trimmed = reference.trimmed();
        // A blank reference still gets its chip and its number, but the chip is muted and
        // disabled.
        const bool tappable = validRun && !trimmed.isEmpty();
        auto *chip = new OrvexResearchBadge(
            u'[' + number + QStringLiteral("] ") + dossierChipReference(reference), chipFont,
            {tappable ? &accent : &muted, nullptr, &line});
        // The number keeps object names distinct when the same reference is cited twice.
        chip->setObjectName(QStringLiteral("orvex-research-citation-") + reference + u'-' + number);
        chip->setAccessibleName(label + u' ' + number + QStringLiteral(", ") + reference);
        chip->setEnabled(tappable);
        if (tappable) {
            chip->setCursor(Qt::PointingHandCursor);
            // The handler and the id are captured by value because the click comes long after the
            // constructor's arguments are gone. The handler receives the full trimmed reference,
            // not the shortened text on the chip.
            connect(chip, &QAbstractButton::clicked, chip, [open, trimmed] {
                if (open)
                    open(trimmed);
            });
        }
        wrap->addWidget(chip);
    }
}

OrvexResearchArtifactRefButton::OrvexResearchArtifactRefButton(
    const QString &, const QString &artifactId, const QString &label, QWidget *parent)
    : OrvexResearchBadge(label, textFont({11, 600}), {&ink, nullptr, &line}, parent)
{
    setObjectName(QStringLiteral("orvex-research-artifact-ref-") + artifactId);
}

} // namespace orvex

#include "moc_orvex_research_dossier_citations.cpp"
