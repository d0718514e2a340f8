/*
 * Wraps the raw JSON object of one widget and reads its properties on demand. Only id, type and
 * label are stored as fields; the other getters go through the shared object at each call, and a
 * property that is absent or of the wrong kind gives an empty or default result. Returned
 * references and pointers lead into that object's tree, so they need the widget, or another owner
 * of the tree, to stay alive.
 */
#include "app/panels/panel_widget.h"

namespace orvex {

using namespace panel_json;

PanelWidget::PanelWidget(QString id, QString type, QString label, ObjectRef json)
    : _id(std::move(id)),
      _type(std::move(type)),
      _label(std::move(label)),
      _raw(orEmpty(std::move(json)))
{
}

PanelWidget PanelWidget::fromJson(ObjectRef json, QString label)
{
    json = orEmpty(std::move(json));
    // Id and type are read before the pointer is handed over, since the constructor takes it away.
    QString id = text(*json, "id");
    QString type = text(*json, "type");
    return PanelWidget(std::move(id), std::move(type), std::move(label), std::move(json));
}

PanelWidget PanelWidget::fromJson(const Object &json, QString label)
{
    return fromJson(std::make_shared<const Object>(json), std::move(label));
}

const Value *PanelWidget::value(std::string_view key) const
{
    return at(*_raw, key);
}

QString PanelWidget::title() const
{
    return text(*_raw, "title");
}

QString PanelWidget::question() const
{
    return text(*_raw, "question");
}

std::optional<QString> PanelWidget::symbol() const
{
    return textOrNull(*_raw, "symbol");
}

QStringList PanelWidget::symbols() const
{
    return _strings(value("symbols"));
}

std::optional<QString> PanelWidget::section() const
{
    return textOrNull(*_raw, "section");
}

std::vector<const Object *> PanelWidget::columns() const
{
    return _jsonList(value("columns"));
}

// Gives the shared empty object when "rows" is a number, as gridRows gives 0 when it is an object.
const Object &PanelWidget::rowSource() const
{
    return _json(value("rows"));
}

qint64 PanelWidget::gridRows() const
{
    return _int(value("rows"));
}

// The same key holds the column list that columns() reads; an array gives 0 here.
qint64 PanelWidget::gridColumns() const
{
    return _int(value("columns"));
}

QStringList PanelWidget::metrics() const
{
    return _strings(value("metrics"));
}

std::vector<const Object *> PanelWidget::cells() const
{
    return _jsonList(value("cells"));
}

bool PanelWidget::newsExpanded() const
{
    return flag(*_raw, "news_expanded");
}

bool PanelWidget::showEarnings() const
{
    return flag(*_raw, "show_earnings");
}

std::vector<PanelWidget> PanelWidget::children() const
{
    std::vector<PanelWidget> found;
    if (!isAnswerBoard())
        return found;
    // Children alias this widget's tree, so they can outlive the widget itself. They carry no
    // label, and their own children are not collected.
    if (const Value *narrative = value("narrative"); narrative && narrative->is_object())
        found.push_back(fromJson(alias(_raw, narrative->get_object())));
    for (const std::string_view key : {"cells", "candidate_cells"}) {
        for (const Object *cell : _jsonList(value(key))) {
            // The child sits one level down, under the cell's "widget" key; a cell without such an
            // object is skipped.
            const Value *widget = at(*cell, "widget");
            if (widget && widget->is_object())
                found.push_back(fromJson(alias(_raw, widget->get_object())));
        }
    }
    return found;
}

} // namespace orvex
