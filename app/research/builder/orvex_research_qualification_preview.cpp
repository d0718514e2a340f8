/*
 * Turns a qualification JSON object into a small block of texts: a line of counts, the cutoff, a
 * warning when gaps block, and a list of required items that opens on demand. The helpers build a
 * complete widget from the JSON alone, and the class keeps the last object and swaps the whole
 * widget when a different one arrives. Missing or oddly typed values become fallback words, so an
 * incomplete answer still gives a readable block.
 */
#include "app/research/builder/orvex_research_qualification_preview.h"

#include "app/research/builder/orvex_research_card_parts.h"
#include "app/research/orvex_research_json.h"
#include "app/ui/kit_button.h"
#include "app/ui/styled_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace orvex {

namespace {

using research::at;
using research::textForm;

// JSON integers may be held signed or unsigned, so both are tried. Anything else, a fraction or a
// string included, reads "unknown"; a real zero still shows as "0" and is not mixed up with a
// missing count.
QString countText(const json::Object &counts, std::string_view key)
{
    const json::Value *value = at(counts, key);
    if (value && value->is_int64())
        return QString::number(value->get_int64());
    if (value && value->is_uint64())
        return QString::number(value->get_uint64());
    return QStringLiteral("unknown");
}

// With expected 12, raw_observed 10, verified 7 and no claim_supported, this gives "12 expected ·
// 10 available · 7 verified · unknown claim-supportable".
QString countsLine(const json::Object &qualification)
{
    const json::Object &counts = research::asObject(at(qualification, "counts"));
    return countText(counts, "expected") + QStringLiteral(" expected · ")
        + countText(counts, "raw_observed") + QStringLiteral(" available · ")
        + countText(counts, "verified") + QStringLiteral(" verified · ")
        + countText(counts, "claim_supported") + QStringLiteral(" claim-supportable");
}

// The raw length of the array, used for the title when the object does not state its own total.
qsizetype listedCount(const json::Object &qualification)
{
    const json::Value *items = at(qualification, "items");
    return items && items->is_array() ? qsizetype(items->get_array().size()) : 0;
}

// Two lines per item: requirement and period, then state and reasons.
QString itemText(const json::Object &item)
{
    return textForm(at(item, "requirement_id"), QStringLiteral("Unknown requirement"))
        + QStringLiteral(" · ") + textForm(at(item, "member_key"), QStringLiteral("Unknown period"))
        + u'\n' + textForm(at(item, "state"), QStringLiteral("unknown")) + QStringLiteral(" · ")
        + textForm(at(item, "reasons"), QStringLiteral("No reason supplied"));
}

// The "Inspect required items (n)" section, closed until its title is pressed.
QWidget *requiredItems(
    const json::Object &qualification, const std::vector<const json::Object *> &items)
{
    auto *section = new QWidget;
    QVBoxLayout *column = builderColumn(section, 0);
    // The title prefers the stated total over the number of items sent. With items_total 140 and
    // 60 items in the array, it says 140 while the list below holds 25 rows.
    const QString total
        = textForm(at(qualification, "items_total"), QString::number(listedCount(qualification)));
    auto *toggle = new KitButton(
        KitButton::Kind::text, QStringLiteral("Inspect required items (") + total + u')', section);
    toggle->setObjectName(QStringLiteral("orvex-research-qualification-items-toggle"));
    column->addWidget(toggle, 0, Qt::AlignLeft);
    auto *list = new QWidget(section);
    list->setObjectName(QStringLiteral("orvex-research-qualification-items"));
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 4, 0, 0);
    rows->setSpacing(8);
    const auto shown
        = std::min<std::size_t>(items.size(), OrvexResearchQualificationPreview::maxListedItems);
    for (std::size_t i = 0; i < shown; ++i)
        rows->addWidget(selectableBuilderText(itemText(*items[i]), {11}, &muted), 0, Qt::AlignLeft);
    column->addWidget(list);
    builderDisclosure(toggle, list);
    return section;
}

// Builds the whole block without a parent; rebuild's addWidget gives it one. The item pointers are
// used only while the rows are made, so no widget depends on the JSON object afterwards.
QWidget *qualificationContent(const json::Object &qualification)
{
    auto *content = new QWidget;
    QVBoxLayout *column = builderColumn(content, 4);
    // Says outright that nothing is known, so that cached rows are not taken for verified ones.
    if (qualification.empty()) {
        column->addWidget(
            builderText(QStringLiteral("Source qualification: not available. Cached "
                                       "row presence does not establish verification."),
                {12}, &muted));
        return content;
    }
    column->addWidget(builderText(QStringLiteral("Source qualification"), {12, 700}, &ink));
    column->addWidget(builderText(countsLine(qualification), {12}, &ink));
    column->addWidget(builderText(QStringLiteral("Qualification cutoff: ")
            + textForm(at(qualification, "cutoff_instant"), QStringLiteral("unknown"))
            + QStringLiteral(". This is source readiness, not a published claim grade or "
                             "freshness today."),
        {11}, &muted));
    if (json::isTrue(qualification, "blocking")) {
        column->addWidget(builderText(
            QStringLiteral("Blocking source gaps or conflicts remain."), {12}, &negative));
    }
    const std::vector<const json::Object *> items = builderObjectsIn(qualification, "items");
    if (!items.empty())
        column->addWidget(requiredItems(qualification, items));
    return content;
}

} // namespace

OrvexResearchQualificationPreview::OrvexResearchQualificationPreview(
    const json::Object &qualification, QWidget *parent)
    : QWidget(parent), _qualification(qualification), _column(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("orvex-research-qualification-preview"));
    _column->setContentsMargins(0, 0, 0, 0);
    // Needed here because setQualification returns early for an equal object: an empty start
    // followed by an empty update would otherwise never draw the "not available" text.
    rebuild();
}

void OrvexResearchQualificationPreview::setQualification(const json::Object &qualification)
{
    // Returning early also keeps the item list open if the reader opened it; a rebuild makes a new
    // list, which starts closed.
    if (qualification == _qualification)
        return;
    _qualification = qualification;
    rebuild();
}

void OrvexResearchQualificationPreview::rebuild()
{
    // Deleting the old content also takes it out of the column, so there is one block at a time.
    // On the first call the pointer is null and the delete does nothing.
    delete _content;
    _content = qualificationContent(_qualification);
    _column->addWidget(_content);
}

} // namespace orvex

#include "moc_orvex_research_qualification_preview.cpp"
