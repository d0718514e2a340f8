#pragma once

#include "app/dashboard/dashboard_card_scope.h"
#include "app/models/dashboard.h"
#include "app/ui/styled_text.h"

#include <QTest>
#include <QWidget>

#include <algorithm>

namespace orvex::test {

// A card from the JSON text of its object, as the dashboard answer carries it.
inline DashboardCard dashboardCard(const QByteArray &json)
{
    const std::optional<json::Value> value = json::parse(json.toStdString());
    if (!value)
        qFatal("bad card JSON: %s", json.constData());
    return *DashboardCard::tryParse(*value);
}

// Whether a text of the widget's tree reads `text`.
inline bool showsText(const QWidget &root, const QString &text)
{
    const auto texts = root.findChildren<StyledText *>();
    return std::any_of(texts.cbegin(), texts.cend(),
        [&](const StyledText *shown) { return shown->text() == text; });
}

// What the card's open and article actions were called with.
struct ScopeCalls {
    QList<std::pair<QString, std::optional<QString>>> opened;
    struct Article {
        QString address;
        std::optional<QString> title;
        std::optional<QString> source;
    };
    QList<Article> articles;

    DashboardCardScope scope()
    {
        return {[this](QString link, std::optional<QString> webUrl) -> QCoro::Task<bool> {
                    opened.append({link, webUrl});
                    co_return true;
                },
            [this](const QString &address, std::optional<QString> title,
                std::optional<QString> source) {
                articles.append({address, title, source});
            }};
    }
};

} // namespace orvex::test
