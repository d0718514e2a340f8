#include "host/article_window.h"

#include "host/runtime_library.h"

#include <QCoreApplication>
#include <QOpenGLContext>

#include <memory>

// Exported by Qt's GUI library for the modules that share contexts; not in its public headers.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace orvex::host {

namespace {

// The web engine shares what it draws through one global context. Qt makes that context while it
// starts only when asked to, and making it loads the whole graphics stack, which would double the
// memory of a start-up that opens no article: so it is made here, just before the web engine
// first loads, the way Qt itself would have made it.
void prepareGraphicsForWebEngine()
{
    if (QOpenGLContext::globalShareContext())
        return;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    auto *context = new QOpenGLContext(qApp);
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
}

} // namespace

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
                prepareGraphicsForWebEngine();
                loaded->create = resolveRuntimeEntry<CreateArticleWindow>(
                    path, kCreateArticleWindowSymbol, "Article windows are not available");
            }
            return loaded->create ? loaded->create(request) : nullptr;
        };
}

} // namespace orvex::host
