#include "app/ui/wrapped_label.h"

#include <QEvent>

namespace orvex {

WrappedLabel::WrappedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setWordWrap(true);
}

int WrappedLabel::heightForWidth(int width) const
{
    if (text() != _measuredText) {
        _heights.clear();
        _measuredText = text();
    }
    if (const int *known = _heights.find(width))
        return *known;
    // The label keeps its hints: a text as tall at its hint's width as with no line wrapped keeps
    // that height at every wider width.
    const QSize hint = sizeHint();
    if (width >= hint.width() && minimumSizeHint().height() == hint.height())
        return _heights.insert(width, hint.height());
    return _heights.insert(width, QLabel::heightForWidth(width));
}

bool WrappedLabel::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::ContentsRectChange:
        _heights.clear();
        break;
    default:
        break;
    }
    return QLabel::event(event);
}

} // namespace orvex

#include "moc_wrapped_label.cpp"
