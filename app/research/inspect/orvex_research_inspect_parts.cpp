/*
 * Provides the small widgets that the inspect sections are put together from. Colours are handed
 * on as getter functions rather than fixed values, starting with the mapping from a tone. Texts go
 * through the builder's selectable label, fact rows arrange such labels in a grid, and a
 * disclosure wraps any widget in a part that opens and closes. The technical code widget is a
 * disclosure around one label.
 */
#include "app/research/inspect/orvex_research_inspect_parts.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvex {

ColorGetter orvexResearchToneColor(OrvexResearchTone tone)
{
    // There is no default case, so a compiler that checks enum switches can report a newly added
    // tone; a value outside the enum gets the ink colour.
    switch (tone) {
    case OrvexResearchTone::positive:
        return &positive;
    case OrvexResearchTone::warning:
        return &warningAmber;
    case OrvexResearchTone::negative:
        return &negative;
    case OrvexResearchTone::neutral:
        break;
    }
    return &ink;
}

QLabel *inspectText(
    const QString &text, ColorGetter color, const TextStyle &style, const QString &key)
{
    QLabel *label = selectableBuilderText(text, style, color);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

OrvexResearchFactRows::OrvexResearchFactRows(const QList<OrvexResearchFact> &facts, QWidget *parent)
    : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    // Column and labels share one fixed width, so values line up between separate blocks of rows
    // too.
    grid->setColumnMinimumWidth(0, kLabelWidth);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const OrvexResearchFact &fact : facts) {
        auto *label = new StyledText(fact.label, {12}, &muted);
        label->setMaxLines(3);
        label->setFixedWidth(kLabelWidth);
        // Only the exact text counts, and it overrides the tone: "Unknown" with a negative tone is
        // still muted, while "unknown" keeps its tone.
        const bool unknown = fact.value == u"Unknown";
        TextStyle valueStyle {12};
        valueStyle.italic = unknown;
        QLabel *value = selectableBuilderText(
            fact.value, valueStyle, unknown ? &muted : orvexResearchToneColor(fact.tone));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignTop);
        ++row;
    }
}

OrvexResearchDisclosure::OrvexResearchDisclosure(
    const QString &title, QWidget *body, const QString &key, QWidget *parent)
    : QWidget(parent), _body(body)
{
    if (!key.isEmpty())
        setObjectName(key);
    QVBoxLayout *column = builderColumn(this, 2);
    _toggle = new KitButton(KitButton::Kind::text, title, this);
    _toggle->setForeground(&muted);
    _toggle->setGlyph(kBuilderExpandMoreGlyph);
    column->addWidget(_toggle, 0, Qt::AlignLeft);
    body->setParent(this);
    // Hidden explicitly before it joins the layout, so showing the disclosure later does not open
    // the body with it.
    body->hide();
    column->addWidget(body);
    connect(_toggle, &QAbstractButton::clicked, this, [this] { setExpanded(!isExpanded()); });
}

bool OrvexResearchDisclosure::isExpanded() const
{
    // The body's own hidden flag is the only record of the state. isVisible() would not do, as it
    // is false for an open body whenever the page around it is hidden.
    return !_body->isHidden();
}

void OrvexResearchDisclosure::setExpanded(bool expanded)
{
    _body->setVisible(expanded);
    _toggle->setGlyph(expanded ? kBuilderExpandLessGlyph : kBuilderExpandMoreGlyph);
}

QWidget *orvexResearchTechnicalCode(const QString &code)
{
    auto *text = new QLabel(code);
    // Otherwise QLabel could take a code containing tags for rich text and show it altered.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(12);
    text->setFont(mono);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, ink());
    text->setPalette(palette);
    text->setContentsMargins(8, 0, 0, 4);
    // The disclosure becomes the label's parent, but has none itself until the caller puts it into
    // a layout.
    return new OrvexResearchDisclosure(QStringLiteral("Technical code"), text);
}

} // namespace orvex

#include "moc_orvex_research_inspect_parts.cpp"
