/*
 * Reads the offered file name out of a header value by trying two patterns in turn.
 */
#include "app/research/orvex_research_export.h"

#include <QRegularExpression>

namespace orvex {

std::optional<QString> orvexResearchDispositionFilename(const std::optional<QString> &header)
{
    if (!header || header->isEmpty())
        return std::nullopt;
    static const QRegularExpression quoted(QStringLiteral("filename=\"([^\"]+)\""));
    static const QRegularExpression bare(QStringLiteral("filename=([^;\\s]+)"));
    // Quoted goes first: on filename="a b.md" the bare pattern would match too and capture only "a
    // with its opening quote.
    for (const QRegularExpression *pattern : {&quoted, &bare}) {
        const QRegularExpressionMatch match = pattern->match(*header);
        if (match.hasMatch())
            return match.captured(1);
    }
    return std::nullopt;
}

} // namespace orvex
