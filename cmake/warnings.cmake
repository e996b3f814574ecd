# Compiler warnings for every target of the project (the program, the tests, the tools, the
# benchmarks and the stand-alone Windows test project of tests/windows, which includes this file).
# ORBHAVEN_WARNINGS_AS_ERRORS makes them fail the build, as the release check does.
option(ORBHAVEN_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options(
    -Wall -Wextra -Wpedantic
    -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual -Wformat=2 -Wimplicit-fallthrough
    -Wmissing-declarations -Wundef)
  if(ORBHAVEN_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
  endif()
elseif(MSVC)
  add_compile_options(/W4 /permissive-)
  if(ORBHAVEN_WARNINGS_AS_ERRORS)
    add_compile_options(/WX)
  endif()
endif()
