/*
 * Lets a page pass a load failure to its enclosing admin scope; without one, the failure is
 * dropped silently.
 */
#include "app/admin/admin_scope.h"

#include "app/ui/scope.h"

namespace orvex {

AdminScope *AdminScope::maybeOf(const QWidget *widget)
{
    return findScope<AdminScope>(widget);
}

void AdminScope::reportFrom(const QWidget *widget, std::exception_ptr failure)
{
    if (AdminScope *scope = maybeOf(widget))
        scope->report(failure);
}

} // namespace orvex

#include "moc_admin_scope.cpp"
