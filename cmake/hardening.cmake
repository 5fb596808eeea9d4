# The hardening every build of mero gets, the same as a Debian package build
# asks for: a stack protector, stack-clash probes, control-flow protection,
# checked libc calls, a position-independent program and a symbol table made
# read-only at start. A flag the compiler or the target does not take (the
# control-flow protection exists on x86 alone) is left out, never an error.

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckPIESupported)

# Warnings as errors while probing: a compiler that only warns that a flag
# does nothing on this target has not taken it.
set(CMAKE_REQUIRED_FLAGS -Werror)
foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
  string(MAKE_C_IDENTIFIER "MERO_HAS${flag}" known)
  check_cxx_compiler_flag(${flag} ${known})
  if(${known})
    add_compile_options(${flag})
  endif()
endforeach()

# Checked libc calls need the optimiser's view of buffer sizes, so a Debug
# build goes without. A level set already (by the compiler itself, as on
# Ubuntu, or by the flags of a package build) is kept as it is: defining it
# again would only warn. Ubuntu's compiler sets it only when optimising.
set(CMAKE_REQUIRED_FLAGS "-Werror -O2")
check_cxx_source_compiles("
#ifdef _FORTIFY_SOURCE
#error set already
#endif
int main() { return 0; }" MERO_FORTIFY_UNSET)
if(MERO_FORTIFY_UNSET)
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endif()
unset(CMAKE_REQUIRED_FLAGS)

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_link_options(-Wl,-z,relro,-z,now)
