# SPDX-License-Identifier: MIT
# Linux on i386, where long, size_t and (by default) time_t have 32 bits,
# with Debian's compiler for it (g++-i686-linux-gnu) and the i386 packages
# of the multiarch tree (libjansson-dev:i386, libgtest-dev:i386).  An amd64
# machine runs i386 programs itself, so no emulator is set and every test
# runs, those that start the tool included; tests/cross/i386.sh sets all of
# it up.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# pkg-config finds the i386 jansson, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
