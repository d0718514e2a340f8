#pragma once

#include "app/app_export.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace orvex {

// Where editors announce edits not saved yet, so that a restart or a sign-out can name them.
class ORVEX_APP_EXPORT UnsavedWork {
public:
    // A label records or replaces the owner's entry (keeping its place); none removes it.
    static void set(const void *owner, std::optional<QString> label);
    // The distinct labels in the order their owners were first recorded.
    static QStringList labels();
};

} // namespace orvex
