/*
 * Builds the rail of research layers a user chooses from, with one checkable button for each
 * summary that summarizeOrvexResearchLayers returns. The rail creates its entries once, in its
 * constructor, and each entry paints itself from two pieces of state, checked and highlighted. A
 * choice travels from the entry's clicked signal through a lambda in the rail to the caller's
 * callback, which receives the layer's slug. The rail stores no selection of its own.
 */
#include "app/research/dossier/orvex_research_layer_rail.h"

#include "app/research/dossier/orvex_research_dossier_rules.h"
#include "app/ui/flow_layout.h"
#include "app/ui/palette.h"
#include "app/ui/styled_text.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace orvex {

namespace {

constexpr int kGlyphColumn = 18;
constexpr qreal kRadius = 6;

} // namespace

OrvexResearchLayerRailEntry::OrvexResearchLayerRailEntry(const OrvexResearchLayerSummary &summary,
    bool selected, OrvexResearchLayerRailForm form, QWidget *parent)
    : QAbstractButton(parent), _form(form)
{
    setObjectName(
        QStringLiteral("orvex-research-layer-rail-") + orvexResearchLayerSlugText(summary.slug));
    setCheckable(true);
    setChecked(selected);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setText(summary.label);
    setAccessibleName(summary.label + QStringLiteral(": ") + summary.detail);
    auto *glyph = new StyledText(orvexResearchLayerStateGlyph(summary.state), {13, 700},
        orvexResearchLayerStateColor(summary.state));
    // The weight is fixed here from the selection at construction; a later setChecked changes only
    // the border and the fill.
    auto *label = new StyledText(summary.label, {13, selected ? 700 : 600}, &ink);
    // The child texts let mouse events through, so a press on the glyph or the label still lands
    // on the button beneath.
    for (QWidget *part : {static_cast<QWidget *>(glyph), static_cast<QWidget *>(label)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *row = new QHBoxLayout(this);
    if (form == OrvexResearchLayerRailForm::stacked) {
        row->setContentsMargins(10, 5, 10, 5);
        row->setSpacing(6);
        row->addWidget(glyph);
        row->addWidget(label);
        // A chip has no room for the detail, which stays reachable through the accessible name set
        // above.
        return;
    }
    row->setContentsMargins(8, 7, 10, 7);
    row->setSpacing(0);
    // A fixed glyph column makes the labels of all side entries start at the same x, however wide
    // their glyphs are.
    glyph->setFixedWidth(kGlyphColumn);
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(label);
    auto *detail = new StyledText(summary.detail, {11.5, 400}, &muted);
    detail->setMaxLines(3);
    detail->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(detail);
    row->addLayout(column, 1);
    // Only once it has a parent: a widget shown without one becomes a window of its own.
    detail->setVisible(!summary.detail.isEmpty());
}

// Highlight and selection share the accent border. An idle side entry takes the surface colour,
// the same as its unchecked fill, so its border cannot be seen, while an idle chip keeps a visible
// outline.
QColor OrvexResearchLayerRailEntry::borderColor() const
{
    if (_highlighted || isChecked())
        return accent();
    return _form == OrvexResearchLayerRailForm::stacked ? line() : surface();
}

// Both size hints rely on the layout that the constructor installs before its early return, so
// layout() is set in either form.
QSize OrvexResearchLayerRailEntry::sizeHint() const
{
    return layout()->sizeHint();
}

QSize OrvexResearchLayerRailEntry::minimumSizeHint() const
{
    return layout()->minimumSize();
}

void OrvexResearchLayerRailEntry::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(isChecked() ? faintTeal() : surface());
    // A one-pixel pen is centred on its path, so the half-pixel inset puts the left stroke from x
    // 0 to 1 instead of half outside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void OrvexResearchLayerRailEntry::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // click() takes the same route as a mouse click, clicked signal included. Returning here
        // keeps the base class from handling the key a second time.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void OrvexResearchLayerRailEntry::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    setHighlighted(true);
}

void OrvexResearchLayerRailEntry::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    setHighlighted(false);
}

void OrvexResearchLayerRailEntry::focusInEvent(QFocusEvent *event)
{
    QAbstractButton::focusInEvent(event);
    setHighlighted(true);
}

void OrvexResearchLayerRailEntry::focusOutEvent(QFocusEvent *event)
{
    QAbstractButton::focusOutEvent(event);
    setHighlighted(false);
}

// Hover and focus both end here and share one flag; the early return spares a repaint when an
// entry that is already highlighted gains the other.
void OrvexResearchLayerRailEntry::setHighlighted(bool highlighted)
{
    if (_highlighted == highlighted)
        return;
    _highlighted = highlighted;
    update();
}

OrvexResearchLayerRail::OrvexResearchLayerRail(const QList<OrvexResearchStageView> &stages,
    OrvexResearchLayerSlug selected, Select onSelect, bool runEndedWithoutSuccess,
    OrvexResearchLayerRailForm form, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("orvex-research-layer-rail"));
    setAccessibleName(QStringLiteral("Research layers"));
    QLayout *entries = nullptr;
    if (form == OrvexResearchLayerRailForm::stacked) {
        entries = new FlowLayout(this, 6, 6);
    } else {
        auto *column = new QVBoxLayout(this);
        column->setSpacing(4);
        entries = column;
    }
    entries->setContentsMargins(0, 0, 0, 0);
    for (const OrvexResearchLayerSummary &summary :
        summarizeOrvexResearchLayers(stages, runEndedWithoutSuccess)) {
        // If no summary carries the selected slug, no entry is checked.
        auto *entry
            = new OrvexResearchLayerRailEntry(summary, summary.slug == selected, form, this);
        // The caller owns the selection: the entry shows it only when handed back.
        connect(entry, &QAbstractButton::clicked, this, [entry, onSelect, slug = summary.slug] {
            // Qt toggles a checkable button before it emits clicked, so this undoes the toggle: an
            // unselected entry goes to checked and straight back. setChecked does not emit
            // clicked, so there is no recursion. It runs before the callback, after which the
            // entry is no longer touched.
            entry->setChecked(!entry->isChecked());
            if (onSelect)
                onSelect(slug);
        });
        entries->addWidget(entry);
    }
}

} // namespace orvex

#include "moc_orvex_research_layer_rail.cpp"
