/*
 * Exports marked symbols when ORVEX_APP_BUILD is defined and imports them otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ORVEX_APP_BUILD)
#define ORVEX_APP_EXPORT Q_DECL_EXPORT
#else
#define ORVEX_APP_EXPORT Q_DECL_IMPORT
#endif
