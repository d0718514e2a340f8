#pragma once

#include "app/app_export.h"

#include <QObject>
#include <QString>

#include <optional>

namespace orvex {

// The local preferences file, one JSON object ("ui_preferences.json" in the application data
// folder). Only the display mode is kept here so far.
class ORVEX_APP_EXPORT UiPreferences : public QObject {
    Q_OBJECT
public:
    explicit UiPreferences(QString filePath = defaultFilePath(), QObject *parent = nullptr);

    static QString defaultFilePath();

    // The stored "display_mode" text; read from the file once, again only with `refresh`.
    std::optional<QString> getDisplayModeName(bool refresh = false);
    // Keeps the name and writes it into the file at once; a failed write is swallowed.
    void setDisplayModeName(const QString &name);

private:
    QString _filePath;
    bool _displayModeRead = false;
    std::optional<QString> _displayMode;
};

} // namespace orvex
