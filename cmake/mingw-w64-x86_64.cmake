# Toolchain file: cross-compiling for 64-bit Windows with Debian's MinGW-w64 GCC (posix threads).
#
#   prefix=$(tools/windows/build-deps.sh --print-prefix | tail -1)
#   cmake -B build-win64 --toolchain cmake/mingw-w64-x86_64.cmake -DQX_WIN_DEPS_PREFIX="$prefix"
#
# QX_WIN_DEPS_PREFIX (a cache variable, or else the environment variable of that name) is the
# folder that tools/windows/build-deps.sh filled with the Windows builds of zlib, libpng and SDL2.
# Libraries, headers, CMake packages and pkg-config files are looked up there (and in MinGW's own
# folder) only; programs are the build machine's.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QX_MINGW_TRIPLET}-windres)

if(NOT QX_WIN_DEPS_PREFIX AND DEFINED ENV{QX_WIN_DEPS_PREFIX})
  set(QX_WIN_DEPS_PREFIX "$ENV{QX_WIN_DEPS_PREFIX}")
endif()
set(QX_WIN_DEPS_PREFIX "${QX_WIN_DEPS_PREFIX}"
    CACHE PATH "Folder holding the Windows builds of zlib, libpng and SDL2")
if(NOT QX_WIN_DEPS_PREFIX OR NOT IS_DIRECTORY "${QX_WIN_DEPS_PREFIX}")
  message(FATAL_ERROR
    "QX_WIN_DEPS_PREFIX is not set or not a folder ('${QX_WIN_DEPS_PREFIX}'). Build the "
    "libraries and pass their folder: -DQX_WIN_DEPS_PREFIX=\"$(tools/windows/build-deps.sh "
    "--print-prefix | tail -1)\"")
endif()
# try_compile() projects read this file again: hand them the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES QX_WIN_DEPS_PREFIX)

set(CMAKE_FIND_ROOT_PATH "${QX_WIN_DEPS_PREFIX}" /usr/${QX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config: the cross wrapper from mingw-w64-tools, told to read the prefix's .pc files and no
# others (not the build machine's), and to take the paths in them as they are.
set(ENV{PKG_CONFIG} ${QX_MINGW_TRIPLET}-pkg-config)
set(ENV{PKG_CONFIG_LIBDIR} "${QX_WIN_DEPS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Link GCC's own runtime in, so that a program needs no DLL but the libraries' (SDL2.dll,
# libpng16.dll, zlib1.dll) and Windows' own: programs link -static, which takes libgcc,
# libstdc++ and libwinpthread (which the posix-threads libstdc++ calls) from their static
# archives; SDL2, libpng and zlib are linked by the full paths of their import libraries, which
# -static leaves as they are. Only the archive members a program uses are linked, so none of
# winpthreads' own version information comes along. DLLs get only static libgcc and libstdc++
# (a second copy of libwinpthread in each DLL would be worse); the C libraries built here need
# no libwinpthread.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
