#pragma once

#include "app/app_export.h"

#include <QList>
#include <QString>
#include <QTextBlock>

#include <utility>

namespace orvex {

// What a text block held before an edit: its text and the formats of its runs.
struct ORVEX_APP_EXPORT TextBlockContent {
    explicit TextBlockContent(const QTextBlock &block);

    QString text;
    int blockFormat = -1;
    int charFormat = -1;
    // Each run's start in the block and its character format.
    QList<std::pair<int, int>> runs;
};

// The first position in `block` from which its lines may differ from those it had when it held
// `before`: the start of the word holding its first changed character, as that word, longer or
// shorter before, may have sat on the line above. 0 when its format changed.
ORVEX_APP_EXPORT int firstChangedWord(const QTextBlock &block, const TextBlockContent &before);

} // namespace orvex
