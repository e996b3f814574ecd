# The Windows installer as one self-contained executable, OrbHaven-Installer.exe, cross-built with
# MinGW-w64 against static Qt, curl (Schannel), libarchive and zlib; tools/windows/build.sh builds
# those once and configures this project with the static Qt's qt-cmake. Included by the top-level
# CMakeLists.txt before the libraries are looked for.

# Static archives, never the import libraries of DLLs that would have to ship beside the program;
# the MinGW runtime (libstdc++, libgcc, winpthread) inside every program too.
set(ZLIB_USE_STATIC_LIBS ON)
add_link_options(-static)
find_library(LibArchive_LIBRARY NAMES archive_static)

function(orbhaven_windows_static_program)
  # libarchive's static archive wants its headers told so, and zlib after it.
  set_property(TARGET LibArchive::LibArchive APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS LIBARCHIVE_STATIC)
  set_property(TARGET LibArchive::LibArchive APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB advapi32)

  target_compile_definitions(orbhaven_core PUBLIC _WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE)

  # The one file a Windows player downloads, at the top of the build folder.
  set_target_properties(orbhaven-installer PROPERTIES OUTPUT_NAME OrbHaven-Installer
                        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  # The Windows platform plugin inside the executable, so that it imports only Windows' own DLLs.
  # Stripped unless built for debugging.
  qt_import_plugins(orbhaven-installer INCLUDE Qt6::QWindowsIntegrationPlugin)
  target_link_options(orbhaven-installer PRIVATE $<$<NOT:$<CONFIG:Debug,RelWithDebInfo>>:-s>)
endfunction()
cmake_language(DEFER CALL orbhaven_windows_static_program)
