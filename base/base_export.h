/*
 * Exports the base library's symbols while ORVEX_BASE_BUILD is defined, and imports them
 * otherwise.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ORVEX_BASE_BUILD)
#define ORVEX_BASE_EXPORT Q_DECL_EXPORT
#else
#define ORVEX_BASE_EXPORT Q_DECL_IMPORT
#endif
