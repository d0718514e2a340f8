#pragma once

#include "app/alerts/alert_channels.h"
#include "app/app_export.h"

#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <optional>

namespace orvex {

class OrvexApi;

// What the account preferences dialog edits, loaded together and saved item by item as it
// changes. A failed save puts the old value back with a message under the item. Results that
// arrive after a newer load or after `close` are dropped.
class ORVEX_APP_EXPORT AccountPreferencesController : public QObject {
    Q_OBJECT
public:
    static constexpr const char *kSaveFailed = "Could not save this setting. Try again.";
    static constexpr const char *kNameSaveFailed = "Could not save your name. Try again.";
    static constexpr const char *kThresholdProblem = "Enter a number from 1 to 50.";

    struct Names {
        QString given;
        QString family;
        bool operator==(const Names &) const = default;
    };

    explicit AccountPreferencesController(OrvexApi &api, QObject *parent = nullptr);

    bool signedIn() const;
    // A text field of the signed-in user's record; empty when absent.
    QString userText(std::string_view key) const;
    bool loading() const { return _loading; }
    bool failed() const { return _failed; }
    bool flag(const QString &name) const { return _flags.value(name); }
    const boost::json::object &rules() const { return _rules; }
    const std::optional<AlertChannels> &channels() const { return _channels; }
    bool inApp() const;
    bool saving(const QString &key) const { return _saving.contains(key); }
    bool anySaving() const { return !_saving.isEmpty(); }
    QString error(const QString &key) const { return _errors.value(key); }
    const std::optional<Names> &loadedNames() const { return _loadedNames; }
    bool nameSaved() const { return _nameSaved; }
    // The stored threshold as the field shows it.
    QString thresholdText() const;

    QCoro::Task<> load();
    QCoro::Task<> setFlag(QString name, bool on);
    // `key` is a rule's key ("enabled", "direction", …).
    QCoro::Task<> setRule(QString key, boost::json::value value);
    QCoro::Task<> setInApp(bool on);
    // The typed threshold, on Return or when the field loses focus.
    QCoro::Task<> commitThreshold(QString text);
    // Whether the typed names differ from the loaded ones once trimmed.
    bool namesDirty(const Names &typed) const;
    QCoro::Task<> saveName(Names typed);
    // Editing a name field clears the name's message and "Name saved.".
    void nameEdited();
    // The dialog is gone: later results are dropped.
    void close();

Q_SIGNALS:
    void changed();
    // The names the fields must show after a load or a save.
    void namesReset(const Names &names);

private:
    // What one optimistic change is about: a news or briefing flag, a favourites rule, or the
    // in-app alert channels.
    enum class ItemKind { flag, rule, inApp };
    static QString itemKey(ItemKind kind, const QString &key);
    // Shows the new value at once; a failed save puts the old one back with a message.
    QCoro::Task<> change(
        ItemKind kind, QString key, boost::json::value oldValue, boost::json::value newValue);
    void applyValue(ItemKind kind, const QString &key, const boost::json::value &value);
    QCoro::Task<> sendValue(ItemKind kind, QString key, boost::json::value value);

    OrvexApi &_api;
    bool _loading = true;
    bool _failed = false;
    QMap<QString, bool> _flags;
    boost::json::object _rules;
    std::optional<AlertChannels> _channels;
    QSet<QString> _saving;
    QMap<QString, QString> _errors;
    std::optional<Names> _loadedNames;
    bool _nameSaved = false;
    int _generation = 0;
};

} // namespace orvex
