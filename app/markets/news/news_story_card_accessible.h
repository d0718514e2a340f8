#pragma once

#include <QtGlobal>

namespace orvex {

class NewsStoryCard;

// A screen reader sees a story card with one button per ticker chip it paints.
void installNewsStoryCardAccessible();
// Tells a screen reader that the keyboard moved to the card's chip `index`.
void announceFocusedChip(NewsStoryCard *card, qsizetype index);

} // namespace orvex
