# Compiler cache, fast linker, warnings and sanitizers for every target of the project.

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

find_program(MOLD_PROGRAM mold)
if(MOLD_PROGRAM)
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra -Wno-missing-field-initializers)
if("$ENV{CI}" STREQUAL "true")
  add_compile_options(-Werror)
endif()
# GCC 12 at -O3 reports string concatenation as overlapping copies (its bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-Wno-restrict>)
endif()

if(ORVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Precompiled headers shared by the heavy targets.
set(ORVEX_PCH_HEADERS
    <QObject> <QString> <QList> <QHash> <QVariant> <QDateTime> <QPointer> <QByteArray>
    <QWidget> <boost/json.hpp> <qcoro/qcorotask.h>
    <functional> <memory> <optional> <vector>)
