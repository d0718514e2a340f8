#pragma once

#include "app/app_export.h"

#include <QString>

#include <optional>

namespace orvex {

// A run's dossier as the server renders it in Markdown, with the file name it offers. The name
// is not cleaned here: whoever saves the file decides the name it is saved under.
struct ORVEX_APP_EXPORT OrvexResearchMarkdownExport {
    QString runId;
    QString markdown;
    std::optional<QString> fileName;
};

// The file name of a "content-disposition" value: the first filename="..." (between the
// quotes), else the first unquoted filename= up to a semicolon or white space, else none.
ORVEX_APP_EXPORT std::optional<QString> orvexResearchDispositionFilename(
    const std::optional<QString> &header);

} // namespace orvex
