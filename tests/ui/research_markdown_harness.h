/*
 * Builds research texts whose callbacks append to lists here, so a test can tap and then compare
 * what was reported. The callbacks hold this object's address, so it must stay in place and
 * outlive the views it makes.
 */
#pragma once

#include "app/ui/research_markdown.h"
#include "base/clock.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace orvex::test {

// Research texts made with their taps and outside links recorded, on a manual clock.
struct Harness {
    ManualClock clock;
    QStringList stockTaps;
    QStringList sourceTaps;
    QStringList confirmed;
    QList<QUrl> opened;
    // Reply to the question about leaving for an outside address; it is read when the question is
    // asked, so a test can change it between taps.
    bool answer = false;

    ResearchMarkdownServices services()
    {
        return {
            .confirmExternalUrl = [this](QWidget *, QString address) -> QCoro::Task<bool> {
                confirmed << address;
                co_return answer;
            },
            .openExternal = [this](const QUrl &address) { opened << address; },
            .loadImage = {},
        };
    }

    std::unique_ptr<ResearchMarkdown> make(
        const QString &data, bool streaming = false, bool withStockTap = true)
    {
        auto onStock = [this](QString symbol) { stockTaps << symbol; };
        return std::make_unique<ResearchMarkdown>(
            data, [this](QString source) { sourceTaps << source; },
            withStockTap ? std::function<void(QString)>(onStock) : nullptr, streaming, services(),
            clock);
    }
};

} // namespace orvex::test
