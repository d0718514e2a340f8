#pragma once

#include "app/shared/page_host.h"
#include "app/ui/notice.h"

namespace orvex {

// A page this version does not have, or cannot show without a service it lacks.
class UnavailablePage : public EmptyState, public PageHost {
public:
    UnavailablePage(char32_t icon, const QString &title, const QString &message)
        : EmptyState(icon, title, message)
    {
    }

    QWidget *widget() override { return this; }
};

} // namespace orvex
