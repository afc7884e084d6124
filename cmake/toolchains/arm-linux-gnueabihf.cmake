# SPDX-License-Identifier: MIT
# Linux on armhf, a 32-bit machine (32-bit long and size_t; time_t of 32
# bits unless built for 64), with Debian's cross compiler
# (g++-arm-linux-gnueabihf) and the armhf packages of the multiarch tree
# (libjansson-dev:armhf, libgtest-dev:armhf).  The tests run under
# qemu-user; tests/cross/armhf.sh sets all of it up.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

# GCC notes where the passing of a type changed in GCC 7.1 for this ABI:
# nothing of this project's interface depends on it.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)

# The emulator loads the multiarch C library (-L /), not the cross
# toolchain's own under /usr/arm-linux-gnueabihf.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm;-L;/)

# pkg-config finds the armhf jansson, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig)
