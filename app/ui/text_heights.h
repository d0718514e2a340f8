#pragma once

#include "app/app_export.h"
#include "app/ui/layout_memo.h"

#include <optional>

class QTextDocument;

namespace orvex {

// A text's height by width, each width laid out once. A text whose lines were all laid out
// unwrapped keeps that height at every width they fit in: those are not laid out at all.
class TextHeights {
public:
    // The height at `width` when it is known without a layout.
    std::optional<int> find(int width)
    {
        if (const int *known = _heights.find(width))
            return *known;
        if (_unwrapped && width >= _unwrapped->width)
            return _heights.insert(width, _unwrapped->height);
        return std::nullopt;
    }
    // A layout's height at `width`; `unwrappedFrom` is the narrowest width its lines fit in when
    // none of them was wrapped.
    int insert(int width, int height, std::optional<int> unwrappedFrom)
    {
        if (unwrappedFrom)
            _unwrapped = Unwrapped {*unwrappedFrom, height};
        return _heights.insert(width, height);
    }
    void clear()
    {
        _heights.clear();
        _unwrapped.reset();
    }

private:
    struct Unwrapped {
        int width = 0;
        int height = 0;
    };
    // The latest widths asked for since the text last changed.
    static constexpr qsizetype kRememberedWidths = 64;
    LayoutMemo<int, int> _heights {kRememberedWidths};
    std::optional<Unwrapped> _unwrapped;
};

// The narrowest width at which `document`, laid out to its end, keeps its lines: none when a line
// was wrapped, or when it holds objects or frames, whose size may follow the width.
ORVEX_APP_EXPORT std::optional<int> unwrappedTextWidth(const QTextDocument &document);

} // namespace orvex
