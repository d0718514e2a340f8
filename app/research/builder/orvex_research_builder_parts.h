#pragma once

#include "app/ui/kit_chip.h"
#include "app/ui/palette.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace orvex {

class OrvexResearchBuilderController;
class StyledText;

// Runs one configuration edit of the builder; the sheet asks first when the edit would discard
// a submission whose outcome is unclear.
using OrvexResearchBuilderEdit = std::function<void(std::function<void()>)>;

// A numbered step of the builder: a titled card on the subtle surface.
class OrvexResearchBuilderStep : public QWidget {
    Q_OBJECT
public:
    OrvexResearchBuilderStep(
        const QString &title, const QString &subtitle = {}, QWidget *parent = nullptr);

    // Brings every control in line with the builder; cheap when nothing changed.
    virtual void refresh(const OrvexResearchBuilderController &builder) = 0;

protected:
    QVBoxLayout *body() const { return _body; }
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *_body;
};

// A choice chip of the builder: a bordered caption, filled with the accent surface when chosen.
KitChip *orvexResearchChoiceChip(const QString &text, const QString &key);

// A card the user picks by clicking it: accent surface and border when selected.
class OrvexResearchPickCard : public QAbstractButton {
    Q_OBJECT
public:
    // Laid out `preferredWidth` wide, so that a row of cards fits the sheet.
    OrvexResearchPickCard(
        int minimumWidth, int preferredWidth, int maximumWidth, QWidget *parent = nullptr);

    void setSelected(bool selected, ColorGetter selectedBorder, qreal selectedBorderWidth);
    QVBoxLayout *column() const { return _column; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *_column;
    int _preferredWidth;
    bool _selected = false;
    ColorGetter _selectedBorder = &accent;
    qreal _selectedBorderWidth = 1;
};

} // namespace orvex
