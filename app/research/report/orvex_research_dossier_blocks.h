#pragma once

#include "app/app_export.h"
#include "app/core/json_read.h"
#include "app/ui/research_markdown.h"

#include <QStringList>
#include <QWidget>

#include <functional>

// The pieces every layer of a research report is built from. They keep no state: each is built
// from values and rebuilt when the report changes.
namespace orvex {

class Clock;

// Receives an evidence reference: an evidence id, optionally "#" and a pointer into the item.
using OrvexResearchEvidenceHandler = std::function<void(const QString &reference)>;
// Receives a stock symbol.
using OrvexResearchStockLinkHandler = std::function<void(const QString &symbol)>;

// What report prose needs beside its text: where its links go and what renders it.
struct OrvexResearchProseContext {
    Clock &clock;
    // Without it a source link does nothing.
    OrvexResearchEvidenceHandler openEvidence;
    OrvexResearchStockLinkHandler openStock;
    ResearchMarkdownServices markdown;
};

// The widest a column of report text grows.
inline constexpr int kOrvexResearchTextWidth = 680;

// The titled card that frames each section of a layer.
class ORVEX_APP_EXPORT OrvexResearchSectionCard : public QWidget {
    Q_OBJECT

public:
    OrvexResearchSectionCard(const QString &title, const QString &subtitle, QWidget *child,
        const QString &key = {}, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Markdown with its {{number:/pointer}} figures resolved against `payload`; hidden when the text
// is empty.
class ORVEX_APP_EXPORT OrvexResearchProse : public QWidget {
    Q_OBJECT

public:
    OrvexResearchProse(const QString &text, const json::Object &payload,
        const OrvexResearchProseContext &context, QWidget *parent = nullptr);

    // The Markdown as rendered, figures resolved; empty when nothing is shown.
    const QString &markdown() const { return _markdown; }

private:
    QString _markdown;
};

// One bulleted prose row per item; hidden when there are none.
class ORVEX_APP_EXPORT OrvexResearchBulletList : public QWidget {
    Q_OBJECT

public:
    OrvexResearchBulletList(const QStringList &items, const json::Object &payload,
        const OrvexResearchProseContext &context, QWidget *parent = nullptr);
};

} // namespace orvex
