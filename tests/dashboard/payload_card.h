#pragma once

#include "tests/dashboard/dashboard_card_fixture.h"

#include <QStringList>

namespace orvex::test {

// A card of `kind` titled "Title" whose payload is the JSON text `payload`.
inline DashboardCard payloadCard(
    const QString &kind, const QByteArray &payload = "{}", const QString &id = "c1")
{
    return dashboardCard(
        QStringLiteral(R"({"id": "%1", "kind": "%2", "title": "Title", "payload": )")
            .arg(id, kind)
            .toUtf8()
        + payload + '}');
}

// The texts of every StyledText below `root`, in creation order.
inline QStringList shownTexts(const QWidget &root)
{
    QStringList texts;
    for (const StyledText *text : root.findChildren<StyledText *>())
        texts.append(text->text());
    return texts;
}

} // namespace orvex::test
