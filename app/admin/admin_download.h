#pragma once

#include "app/app_export.h"

#include <QString>

namespace orvex {

// A file that an administration export offers for saving.
struct ORVEX_APP_EXPORT AdminDownload {
    QString fileName;
    QString content;

    // The "filename" of a content-disposition header, reduced to a bare file name so that the
    // server cannot choose a folder: no directory parts, no "..", no control characters.
    // `fallback` when the header names none or nothing is left.
    static QString fileNameFrom(const QString &contentDisposition, const QString &fallback);
};

} // namespace orvex
