# Cross-build for 64-bit Windows with Debian's MinGW-w64 (POSIX threads).
# The dependency prefix (Qt, SQLite, OpenSSL, curl, qrencode, zlib, minizip, libcsv, libxlsxwriter
# built by scripts/windows.sh) comes from QENTA_WIN64_PREFIX (cache variable or environment).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QENTA_MINGW x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${QENTA_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QENTA_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QENTA_MINGW}-windres)
set(CMAKE_AR ${QENTA_MINGW}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${QENTA_MINGW}-ranlib CACHE FILEPATH "")

if(NOT QENTA_WIN64_PREFIX AND DEFINED ENV{QENTA_WIN64_PREFIX})
  set(QENTA_WIN64_PREFIX $ENV{QENTA_WIN64_PREFIX})
endif()
set(QENTA_WIN64_PREFIX "${QENTA_WIN64_PREFIX}" CACHE PATH "Prefix of the Windows dependencies")
# try_compile projects see the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QENTA_WIN64_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${QENTA_MINGW})
if(QENTA_WIN64_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH ${QENTA_WIN64_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${QENTA_WIN64_PREFIX})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must look only at the Windows prefix.
if(QENTA_WIN64_PREFIX)
  set(ENV{PKG_CONFIG_LIBDIR} "${QENTA_WIN64_PREFIX}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()
