#include "host/article_window.h"

#include <QLibrary>

#include <memory>

namespace orvex::host {

ArticleWindowFactory articleWindowLibrary(QString path)
{
    struct Loaded {
        bool tried = false;
        CreateArticleWindow create = nullptr;
    };
    auto loaded = std::make_shared<Loaded>();
    return
        [path = std::move(path), loaded](const ArticleWindowRequest &request) -> ArticleWindow * {
            if (!loaded->tried) {
                loaded->tried = true;
                QLibrary library(path);
                loaded->create = reinterpret_cast<CreateArticleWindow>(
                    library.resolve(kCreateArticleWindowSymbol));
                // Stays loaded for the life of the process.
                if (!loaded->create)
                    qWarning(
                        "Article windows are not available: %s", qPrintable(library.errorString()));
            }
            return loaded->create ? loaded->create(request) : nullptr;
        };
}

} // namespace orvex::host
