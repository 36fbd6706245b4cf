# Cross-build for 64-bit ARM Debian 12 (arm64) on an amd64 Debian 12 machine.
#
#   scripts/sysroot arm64 build-arm64/sysroot
#   cmake -S . -B build-arm64 -G Ninja --toolchain cmake/aarch64-linux-gnu.cmake
#
# The compiler is Debian's cross g++ (g++-aarch64-linux-gnu); the libraries and
# headers come from the arm64 packages unpacked under VESPIN_SYSROOT (by default
# the build tree's sysroot/, as scripts/sysroot lays it out). Qt's host tools
# (moc, rcc, uic) are the machine's amd64 ones. The arm64 programs run under
# qemu-aarch64-static, which CTest uses as the emulator.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The checks CMake compiles in a scratch project see the same sysroot.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VESPIN_SYSROOT)
if(NOT VESPIN_SYSROOT)
  set(VESPIN_SYSROOT "${CMAKE_BINARY_DIR}/sysroot")
endif()
set(VESPIN_SYSROOT "${VESPIN_SYSROOT}" CACHE PATH "Unpacked arm64 packages (scripts/sysroot)")
if(NOT EXISTS "${VESPIN_SYSROOT}/usr/include/aarch64-linux-gnu")
  message(FATAL_ERROR "No arm64 sysroot in ${VESPIN_SYSROOT}: run scripts/sysroot arm64 ${VESPIN_SYSROOT}")
endif()

set(CMAKE_SYSROOT "${VESPIN_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${VESPIN_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the arm64 .pc files and prefixes their paths with the sysroot.
set(ENV{PKG_CONFIG_LIBDIR}
    "${VESPIN_SYSROOT}/usr/lib/aarch64-linux-gnu/pkgconfig:${VESPIN_SYSROOT}/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${VESPIN_SYSROOT}")
set(ENV{PKG_CONFIG_PATH} "")

# Qt's build tools run on this machine: the amd64 Qt is the host Qt.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Programs built here run under emulation with the sysroot's loader and libraries.
find_program(VESPIN_QEMU qemu-aarch64-static)
if(VESPIN_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VESPIN_QEMU};-L;${VESPIN_SYSROOT}")
endif()

# The Debian package's architecture.
set(VESPIN_DEB_ARCHITECTURE arm64)
