#include "app/core/application_support.h"

#include <QStandardPaths>

namespace orvex {

std::optional<QString> applicationSupportFolder()
{
    if (qEnvironmentVariableIsEmpty("HOME"))
        return std::nullopt;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return std::nullopt;
    return folder;
}

} // namespace orvex
