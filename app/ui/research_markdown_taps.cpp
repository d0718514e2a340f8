/*
 * Stock and source targets go straight to the owner's callbacks, web addresses pass a confirmation
 * and then an opener, and pictures are fetched when asked for. A tap in a table is first resolved
 * to the run under it, whose link then takes the same path as a link in running text. The stage of
 * each picture is kept in `_images` by address, and each change made to it here is followed by a
 * rebuild, which brings the new stage into the text.
 */
#include "app/ui/network_image.h"
#include "app/ui/research_markdown.h"
#include "app/ui/research_markdown_objects.h"
#include "app/ui/research_markdown_policy.h"
#include "app/ui/research_markdown_table.h"
#include "base/task_runner.h"

// What taps on a research text's links, chips, picture buttons and table cells do.

namespace orvex {

namespace {

// Agrees at once, so `confirmAndOpen` goes straight on to the opener given to `webLinksThrough`.
QCoro::Task<bool> confirmedByTheOpener(QWidget *, QString)
{
    co_return true;
}

} // namespace

// An empty `open` sets neither service; `confirmAndOpen` needs both and otherwise returns without
// opening anything.
ResearchMarkdownServices webLinksThrough(std::function<void(QString)> open)
{
    ResearchMarkdownServices services;
    if (open) {
        services.confirmExternalUrl = confirmedByTheOpener;
        services.openExternal
            = [open = std::move(open)](const QUrl &address) { open(address.toString()); };
    }
    return services;
}

void ResearchMarkdown::tapLink(const QString &target)
{
    const ResearchLinkAction action = researchLinkAction(target);
    switch (action.kind) {
    case ResearchLinkAction::Kind::stock:
        if (_onStockTap)
            _onStockTap(action.value);
        break;
    case ResearchLinkAction::Kind::source:
        if (_onSourceTap)
            _onSourceTap(action.value);
        break;
    case ResearchLinkAction::Kind::web:
        // The empty handler drops an exception from the confirmation or the opener, so such a tap
        // ends silently.
        spawn(this, confirmAndOpen(action.value), [](std::exception_ptr) {});
        break;
    case ResearchLinkAction::Kind::ignore:
        break;
    }
}

QCoro::Task<> ResearchMarkdown::confirmAndOpen(QString address)
{
    if (!_services.confirmExternalUrl || !_services.openExternal)
        co_return;
    // Copied before the wait: after it only this copy and `address`, itself taken by value, are
    // used, so nothing is read from a widget that may have changed or gone meanwhile.
    const ExternalUrlOpener opener = _services.openExternal;
    const bool open = co_await _services.confirmExternalUrl(this, address);
    // StrictMode keeps a malformed address from being repaired into a different one.
    if (open && opener)
        opener(QUrl(address, QUrl::StrictMode));
}

void ResearchMarkdown::tapObjectAt(int position)
{
    const auto format = researchObjectAt(document(), position);
    if (!format)
        return;
    const QString value = format->stringProperty(researchObjectValueProperty);
    switch (ResearchObject(format->intProperty(researchObjectProperty))) {
    case ResearchObject::stockChip:
        if (_onStockTap)
            _onStockTap(value);
        break;
    case ResearchObject::imageButton:
        requestImage(QUrl(value));
        break;
    default:
        break;
    }
}

void ResearchMarkdown::tapTableAt(int position, QPointF point)
{
    const auto run = researchTableRunAt(*document(), position, point);
    if (!run)
        return;
    switch (run->kind) {
    case MarkdownInline::Kind::stock:
        if (_onStockTap)
            _onStockTap(run->text);
        break;
    case MarkdownInline::Kind::image:
        // A picture that is loading, loaded or failed is not requested again from a table.
        if (imageState(QUrl(*run->link)).stage == ResearchImageState::Stage::notRequested)
            requestImage(QUrl(*run->link));
        break;
    default:
        if (run->link)
            tapLink(*run->link);
    }
}

void ResearchMarkdown::requestImage(const QUrl &address)
{
    if (!isSafeResearchImage(address))
        return;
    if (!_services.loadImage) {
        _images[address] = {ResearchImageState::Stage::failed, {}};
        rebuild();
        return;
    }
    // Set before the loader is called: a loader that answers at once would otherwise have its
    // result overwritten by `loading`.
    _images[address] = {ResearchImageState::Stage::loading, {}};
    rebuild();
    _services.loadImage(address, this, [this, address](QImage image) {
        _images[address] = {
            image.isNull() ? ResearchImageState::Stage::failed : ResearchImageState::Stage::loaded,
            image};
        rebuild();
    });
}

void loadResearchImageFromNetwork(
    const QUrl &address, QWidget *context, std::function<void(QImage)> done)
{
    // The callback's second argument is dropped, as `requestImage` tells failure by a null picture
    // alone.
    deliverNetworkImage(context, CachedNetworkImage(address.toString()),
        [done = std::move(done)](QImage picture, QString) { done(std::move(picture)); });
}

} // namespace orvex
