#include "app/shell/ui_preferences.h"

#include "app/core/json_read.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace orvex {

namespace {

constexpr std::string_view kDisplayModeKey = "display_mode";

std::optional<json::Object> readObject(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    auto value = json::parse(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!value || !value->is_object())
        return std::nullopt;
    return value->as_object();
}

} // namespace

UiPreferences::UiPreferences(QString filePath, QObject *parent)
    : QObject(parent), _filePath(std::move(filePath))
{
}

QString UiPreferences::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
        + QStringLiteral("/ui_preferences.json");
}

std::optional<QString> UiPreferences::getDisplayModeName(bool refresh)
{
    if (_displayModeRead && !refresh)
        return _displayMode;
    _displayModeRead = true;
    _displayMode.reset();
    if (auto object = readObject(_filePath)) {
        if (const auto *value = json::find(*object, kDisplayModeKey); value && value->is_string())
            _displayMode = json::toQString(value->as_string());
    }
    return _displayMode;
}

void UiPreferences::setDisplayModeName(const QString &name)
{
    _displayModeRead = true;
    _displayMode = name;
    json::Object object = readObject(_filePath).value_or(json::Object {});
    object[kDisplayModeKey] = json::toStdString(name);
    QDir().mkpath(QFileInfo(_filePath).absolutePath());
    QSaveFile file(_filePath);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray::fromStdString(boost::json::serialize(object)));
    file.commit();
}

} // namespace orvex
