#pragma once

#include "app/ui/research_markdown_document.h"

#include <QList>
#include <QTextBlock>
#include <QTextDocument>

namespace orvex::test {

// Positions of a research document's inline objects (chips, image buttons), in document order.
inline QList<int> researchObjectPositions(QTextDocument *document)
{
    QList<int> positions;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().hasProperty(researchObjectProperty))
                positions << it.fragment().position();
    return positions;
}

} // namespace orvex::test
