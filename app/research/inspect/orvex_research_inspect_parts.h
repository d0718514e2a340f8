#pragma once

#include "app/app_export.h"
#include "app/research/inspect/orvex_research_inspect_texts.h"
#include "app/ui/palette.h"
#include "app/ui/text_style.h"

#include <QWidget>

class QLabel;

// The pieces the Inspect layer and the call ledger are laid out with.
namespace orvex {

// The palette colour of a tone; neutral is the ink colour.
ORVEX_APP_EXPORT ColorGetter orvexResearchToneColor(OrvexResearchTone tone);

// A wrapping line of text in one colour.
ORVEX_APP_EXPORT QLabel *inspectText(
    const QString &text, ColorGetter color, const TextStyle &style = {12}, const QString &key = {});

// Label–value rows: the label in a fixed-width muted column, the value selectable; a value of
// exactly "Unknown" is italic and muted.
class ORVEX_APP_EXPORT OrvexResearchFactRows : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLabelWidth = 170;

    explicit OrvexResearchFactRows(
        const QList<OrvexResearchFact> &facts, QWidget *parent = nullptr);
};

// A tile closed until its title is pressed; no divider lines.
class ORVEX_APP_EXPORT OrvexResearchDisclosure : public QWidget {
    Q_OBJECT
public:
    OrvexResearchDisclosure(
        const QString &title, QWidget *body, const QString &key = {}, QWidget *parent = nullptr);

    bool isExpanded() const;
    void setExpanded(bool expanded);

private:
    class KitButton *_toggle;
    QWidget *_body;
};

// "Technical code", opening onto the code in a monospaced, selectable font.
ORVEX_APP_EXPORT QWidget *orvexResearchTechnicalCode(const QString &code);

} // namespace orvex
