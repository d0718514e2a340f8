#pragma once

#include "app/app_export.h"
#include "app/models/stock.h"
#include "app/ui/network_image.h"
#include "app/ui/shaped_line.h"

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <functional>
#include <optional>

namespace orvex {

// A percentage chip: "+1.25%" on the gain colours, "-0.40%" on the loss colours, "—" without
// a value.
class ORVEX_APP_EXPORT ChangeLabel : public QWidget {
    Q_OBJECT
public:
    ChangeLabel(std::optional<double> percent, int decimals, QWidget *parent = nullptr);

    static QString textFor(std::optional<double> percent, int decimals);
    const QString &text() const { return _text; }
    // Shows another value in place; repaints only when the text changes.
    void setPercent(std::optional<double> percent, int decimals);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<double> _percent;
    QString _text;
    // Shaped once per text: measured for the layouts, drawn as it is.
    ShapedLine _shaped;
};

ORVEX_APP_EXPORT QString listingKindLabel(StockKind kind);

// "ETF", "FUND" ... in the accent on the faint teal tint.
class ORVEX_APP_EXPORT ListingKindTag : public QWidget {
    Q_OBJECT
public:
    explicit ListingKindTag(StockKind kind, QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _text;
};

// True when an image would not show on a pale tile: no pixel with opacity 24 or more, or
// pale pixels (red, green and blue above 235) making up at least 95 % of the visible ones.
ORVEX_APP_EXPORT bool logoInvisibleOnPale(const QImage &image);

// The first two characters of the symbol.
ORVEX_APP_EXPORT QString monogramText(const QString &symbol);

// A security's logo on a pale tile, or its monogram while no usable logo is there: while the
// logo loads, when it fails and, for good, once it turns out invisible on the pale tile. The logo
// loads through the network image when the mark is first shown.
class ORVEX_APP_EXPORT StockMark : public QWidget {
    Q_OBJECT
public:
    StockMark(const QString &symbol, bool large, const std::optional<QString> &logoUrl,
        QWidget *parent = nullptr);

    // The symbol whose monogram stands in for the logo.
    void setSymbol(const QString &symbol);
    // The address to load, trimmed; nothing when blank.
    const std::optional<QString> &logoUrl() const { return _logoUrl; }
    void setLogoUrl(const std::optional<QString> &logoUrl);
    bool showsMonogram() const;
    const NetworkImageWatch &logo() const { return *_watch; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void takeLogo();

    QString _symbol;
    bool _large;
    std::optional<QString> _logoUrl;
    NetworkImageWatch *_watch;
    QPixmap _logo;
    bool _invisible = false;
};

// The 28-high list row of one security, keyed "stock-<symbol>".
class ORVEX_APP_EXPORT StockRow : public QWidget {
    Q_OBJECT
public:
    StockRow(const Stock &stock, std::function<void()> onTap, QWidget *parent = nullptr);

    StockMark *mark() const { return _mark; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> _onTap;
    StockMark *_mark;
};

} // namespace orvex
