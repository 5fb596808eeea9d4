# Builds for another Debian architecture, MERO_CROSS_ARCH (s390x, i386, arm64,
# armhf, ppc64el), with Debian's cross compiler and that architecture's
# multiarch libraries; what the build runs goes through qemu-user.
#
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/debian-cross.cmake -DMERO_CROSS_ARCH=s390x

# Each architecture: its Debian name, the cross compiler's prefix, its
# multiarch folder, the processor, and the qemu-user that runs it (none where
# the machine runs it itself: i386 on an x86-64 kernel).
set(_mero_cross_architectures
  "s390x   s390x-linux-gnu       s390x-linux-gnu       s390x       s390x"
  "i386    i686-linux-gnu        i386-linux-gnu        i686        -"
  "arm64   aarch64-linux-gnu     aarch64-linux-gnu     aarch64     aarch64"
  "armhf   arm-linux-gnueabihf   arm-linux-gnueabihf   armv7l      arm"
  "ppc64el powerpc64le-linux-gnu powerpc64le-linux-gnu ppc64le     ppc64le")

# try_compile reads this file again in a project of its own: it gets the
# architecture from here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MERO_CROSS_ARCH)

set(_mero_cross_row "")
foreach(row IN LISTS _mero_cross_architectures)
  string(REGEX REPLACE " +" ";" fields "${row}")
  list(GET fields 0 name)
  if(name STREQUAL "${MERO_CROSS_ARCH}")
    set(_mero_cross_row "${fields}")
  endif()
endforeach()
if(NOT _mero_cross_row)
  message(FATAL_ERROR "MERO_CROSS_ARCH must be one of s390x, i386, arm64, armhf, ppc64el "
                      "(it is \"${MERO_CROSS_ARCH}\")")
endif()
list(GET _mero_cross_row 1 _mero_cross_gnu_type)
list(GET _mero_cross_row 2 _mero_cross_multiarch)
list(GET _mero_cross_row 3 _mero_cross_processor)
list(GET _mero_cross_row 4 _mero_cross_qemu)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${_mero_cross_processor})
set(CMAKE_CXX_COMPILER ${_mero_cross_gnu_type}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${_mero_cross_multiarch})

# Libraries, headers and CMake packages only of the target architecture
# (its multiarch folder, and the cross compiler's own); programs of the machine.
set(CMAKE_FIND_ROOT_PATH /usr/${_mero_cross_gnu_type})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/${_mero_cross_multiarch}/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

if(NOT _mero_cross_qemu STREQUAL "-")
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-${_mero_cross_qemu}-static)
endif()

# As a script (cmake -DMERO_CROSS_ARCH=... -P cmake/debian-cross.cmake) it
# prints the cross compiler's prefix and the qemu-user name, for tests/cross/run.
if(CMAKE_SCRIPT_MODE_FILE)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${_mero_cross_gnu_type} ${_mero_cross_qemu}")
endif()
