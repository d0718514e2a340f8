#pragma once

#include "app/app_export.h"
#include "app/core/shared_result.h"
#include "base/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <boost/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvex {

class OrvexApi;

// The "id" of a signed-in user record; none without one.
ORVEX_APP_EXPORT std::optional<QString> thesisAccountId(
    const std::shared_ptr<const boost::json::object> &user);

// The path of a company's private note.
ORVEX_APP_EXPORT QString thesisNotePath(const QString &symbol);

// One company's private note for the account signed in when it was made: loads it, takes
// edits, saves the whole text 650 ms after the last one (last save wins) and deletes the note
// when it is emptied. Once the account changes it is no longer current and nothing of it
// reaches the server or its listeners.
class ORVEX_APP_EXPORT ThesisNoteController : public QObject {
    Q_OBJECT
public:
    static constexpr Millis kSaveDelay {650};
    static constexpr qsizetype kMaxBytes = 20000;

    ThesisNoteController(OrvexApi &api, QString symbol, QObject *parent = nullptr);

    const QString &symbol() const { return _symbol; }
    const QString &text() const { return _text; }
    const QString &saved() const { return _saved; }
    const std::optional<QString> &error() const { return _error; }
    bool loaded() const { return _loaded; }
    bool saving() const { return _saving; }
    bool current() const;
    bool unsaved() const { return _text != _saved; }
    bool watched() const;

    // Never fails: a failure is kept in error().
    QCoro::Task<> load(bool force = false);
    void edit(const QString &text);
    // Saves now; ends once nothing is left to save or the save stopped. Never fails.
    QCoro::Task<> flush();
    // Adds `text` after a blank line and saves; fails with the sentence to show.
    QCoro::Task<> append(QString text, std::function<bool()> stillWanted);
    void invalidate();
    // Born invalid, carrying `message`, for a registry with no room.
    void refuse(const QString &message);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> readNote(SharedResult<> done);
    QCoro::Task<> saveLoop(SharedResult<> done);
    QCoro::Task<> send(QString sent);
    void notify();

    QPointer<OrvexApi> _api;
    QString _symbol;
    std::shared_ptr<const boost::json::object> _user;
    std::optional<QString> _userId;
    QString _text;
    QString _saved;
    std::optional<QString> _error;
    bool _loaded = false;
    bool _saving = false;
    bool _invalidated = false;
    quint64 _editRevision = 0;
    std::unique_ptr<ClockTimer> _saveTimer;
    std::optional<SharedResult<>> _load;
    std::optional<SharedResult<>> _saveRun;
};

// The private notes of one backend client: one controller per symbol, at most 32, all dropped
// when the signed-in account changes. It lives as long as the client.
class ORVEX_APP_EXPORT NativeNotes : public QObject {
    Q_OBJECT
public:
    static constexpr int kCapacity = 32;

    static NativeNotes &forApi(OrvexApi &api);

    // Never null; with no room left the controller is invalid and says why.
    ThesisNoteController *forSymbol(const QString &symbol);
    // The symbols, oldest first, whose notes hold text not saved yet.
    QStringList unsavedSymbols() const;

private:
    explicit NativeNotes(OrvexApi &api);
    void checkAccount();

    OrvexApi &_api;
    std::vector<std::pair<QString, QPointer<ThesisNoteController>>> _notes;
    std::shared_ptr<const boost::json::object> _user;
    std::optional<QString> _userId;
    QPointer<ThesisNoteController> _refused;
};

} // namespace orvex
