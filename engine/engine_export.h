/*
 * Exports classes while the engine itself is built and imports them everywhere else.
 */
#pragma once

#include <QtCore/qglobal.h>

#if defined(ORVEX_ENGINE_BUILD)
#define ORVEX_ENGINE_EXPORT Q_DECL_EXPORT
#else
#define ORVEX_ENGINE_EXPORT Q_DECL_IMPORT
#endif
