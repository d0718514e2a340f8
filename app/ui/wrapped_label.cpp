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
