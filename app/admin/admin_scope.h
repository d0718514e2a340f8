#pragma once

#include "app/app_export.h"

#include <QObject>

#include <exception>
#include <functional>

class QWidget;

namespace orvex {

// What the admin console offers every page inside it: a place to report a failed load. The
// console holds one as a direct child; pages find it by walking up from themselves.
class ORVEX_APP_EXPORT AdminScope : public QObject {
    Q_OBJECT
public:
    using Report = std::function<void(std::exception_ptr failure)>;

    AdminScope(Report report, QObject *parent) : QObject(parent), _report(std::move(report)) { }

    void report(std::exception_ptr failure) const
    {
        if (_report)
            _report(failure);
    }

    // The nearest scope around `widget`; none outside the console.
    static AdminScope *maybeOf(const QWidget *widget);
    // Hands `failure` to the scope around `widget`, if any.
    static void reportFrom(const QWidget *widget, std::exception_ptr failure);

private:
    Report _report;
};

} // namespace orvex
