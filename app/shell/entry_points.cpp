#include "engine/entry_points.h"
#include "app/app_export.h"
#include "engine/engine.h"

namespace orvex {

namespace {

// The main window's program. Until the shell is in place it shows an empty root.
void mainEntryPoint(engine::Engine &engine)
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("app-root"));
    engine.setRootWidget(root);
}

const engine::EntryPointEntry kEntries[] = {
    {"main", &mainEntryPoint},
};

const engine::EntryPointTable kTable {kEntries, std::size(kEntries)};

} // namespace

} // namespace orvex

extern "C" ORVEX_APP_EXPORT const orvex::engine::EntryPointTable *orvex_entry_points()
{
    return &orvex::kTable;
}
