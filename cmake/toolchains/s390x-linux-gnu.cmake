# SPDX-License-Identifier: MIT
# Linux on s390x, a big-endian machine, with Debian's cross compiler
# (g++-s390x-linux-gnu) and the s390x packages of the multiarch tree
# (libjansson-dev:s390x, libgtest-dev:s390x).  The tests run under
# qemu-user; tests/cross/s390x.sh sets all of it up.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE s390x-linux-gnu)

# The emulator loads the multiarch C library (-L /).  The cross toolchain's
# own, older one under /usr/s390x-linux-gnu makes every dynamically linked
# program abort with "stack smashing detected".
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x;-L;/)

# pkg-config finds the s390x jansson, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/s390x-linux-gnu/pkgconfig:/usr/share/pkgconfig)
