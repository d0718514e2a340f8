/*
 * Puts off loading the article-window library until a window is first requested, then keeps the
 * function it found for later requests.
 */
#include "host/article_window.h"

#include "engine/web_engine_graphics.h"
#include "host/runtime_library.h"

#include <memory>

namespace orvex::host {

ArticleWindowFactory articleWindowLibrary(QString path)
{
    struct Loaded {
        bool tried = false;
        CreateArticleWindow create = nullptr;
    };
    // Shared, so that copies of the returned factory use one load result.
    auto loaded = std::make_shared<Loaded>();
    return
        [path = std::move(path), loaded](const ArticleWindowRequest &request) -> ArticleWindow * {
            if (!loaded->tried) {
                // Set before the attempt, so a failure is remembered too and later calls return
                // null without retrying.
                loaded->tried = true;
                engine::prepareGraphicsForWebEngine();
                loaded->create = resolveRuntimeEntry<CreateArticleWindow>(
                    path, kCreateArticleWindowSymbol, "Article windows are not available");
            }
            return loaded->create ? loaded->create(request) : nullptr;
        };
}

} // namespace orvex::host
