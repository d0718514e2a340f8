#pragma once

#include "app/app_export.h"

#include <QDateTime>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <string>

namespace orvex {

// One answer as the disk keeps it.
struct StoredResponse {
    std::string json; // the answer's JSON text
    std::optional<QString> etag;
    QDateTime storedAt;
    QDateTime expiresAt;
};

// Where cached answers outlive the program, one area per account (scope).
class ORVEX_APP_EXPORT ResponseStore {
public:
    using KeyTest = std::function<bool(const QString &key)>;

    virtual ~ResponseStore() = default;
    virtual QCoro::Task<std::optional<StoredResponse>> read(QString scope, QString key) = 0;
    virtual QCoro::Task<> write(QString scope, QString key, StoredResponse response) = 0;
    virtual QCoro::Task<> deleteWhere(QString scope, KeyTest test) = 0;
    virtual QCoro::Task<> clearAll() = 0;
};

} // namespace orvex
