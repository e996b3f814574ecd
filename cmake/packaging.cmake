# Installing and packaging the program. On Linux: the program into bin, its desktop entry and its
# icon in the hicolor sizes, packed as a Debian package. On macOS: an application bundle with its
# Qt frameworks and libraries, packed into a disk image. `cmake --build <build> --target package`
# writes the package into <build>. The Windows program is built by tools/windows/build.sh.
set(orbhaven_unix_resources ${PROJECT_SOURCE_DIR}/src/GUI/unix/resources)

set(ORBHAVEN_PACKAGE_MAINTAINER "OrbHaven Academy <support@orbhaven.invalid>" CACHE STRING
    "Maintainer of the Debian package (name and e-mail address)")

set(CPACK_PACKAGE_NAME orbhaven-installer)
set(CPACK_PACKAGE_VENDOR "OrbHaven Academy")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "installer of the OrbHaven game client")
set(CPACK_PACKAGE_DESCRIPTION "Walks the player through the licence and the installation of the OrbHaven
game client: downloads the Java runtime and the JavaFX SDK over verified HTTPS
and unpacks them.")
set(CPACK_STRIP_FILES ON)

if(APPLE)
  if(Qt6_VERSION VERSION_LESS 6.5)
    message(FATAL_ERROR "The macOS bundle is deployed with Qt 6.5 or later; found Qt ${Qt6_VERSION}")
  endif()
  set(icns ${orbhaven_unix_resources}/macos/orbhaven-installer.icns)
  target_sources(orbhaven-installer PRIVATE ${icns})
  set_source_files_properties(${icns} TARGET_DIRECTORY orbhaven-installer PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  set_target_properties(orbhaven-installer PROPERTIES
    MACOSX_BUNDLE ON
    OUTPUT_NAME "OrbHaven Installer"
    MACOSX_BUNDLE_INFO_PLIST ${orbhaven_unix_resources}/macos/Info.plist.in
    MACOSX_BUNDLE_BUNDLE_NAME "OrbHaven Installer"
    MACOSX_BUNDLE_GUI_IDENTIFIER "com.orbhaven.installer"
    MACOSX_BUNDLE_BUNDLE_VERSION ${PROJECT_VERSION}
    MACOSX_BUNDLE_SHORT_VERSION_STRING ${PROJECT_VERSION}
    MACOSX_BUNDLE_ICON_FILE orbhaven-installer.icns
    MACOSX_BUNDLE_COPYRIGHT "© OrbHaven Academy")
  install(TARGETS orbhaven-installer BUNDLE DESTINATION .)
  # macdeployqt copies the Qt frameworks, the platform plugin and the libraries from outside the
  # system (libarchive) into the bundle, so the disk image runs on a Mac without Qt.
  qt_generate_deploy_app_script(TARGET orbhaven-installer OUTPUT_SCRIPT deploy_script
                                NO_UNSUPPORTED_PLATFORM_ERROR)
  install(SCRIPT ${deploy_script})

  set(CPACK_GENERATOR DragNDrop)
  set(CPACK_PACKAGE_FILE_NAME "OrbHaven-Installer-${PROJECT_VERSION}")
  set(CPACK_DMG_VOLUME_NAME "OrbHaven Installer")
  include(CPack)
elseif(UNIX)
  include(GNUInstallDirs)
  install(TARGETS orbhaven-installer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${orbhaven_unix_resources}/linux/orbhaven-installer.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${orbhaven_unix_resources}/linux/icons/${size}x${size}/orbhaven-installer.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
  # The package's changelog names the project's version and the day it was configured (or
  # SOURCE_DATE_EPOCH, for a reproducible build).
  string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${orbhaven_unix_resources}/linux/changelog.in changelog @ONLY)
  file(ARCHIVE_CREATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz PATHS ${CMAKE_CURRENT_BINARY_DIR}/changelog
       FORMAT raw COMPRESSION GZip COMPRESSION_LEVEL 9)
  install(FILES ${orbhaven_unix_resources}/linux/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
                ${PROJECT_SOURCE_DIR}/src/GUI/static/minecraft.ttf.LICENSE
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/orbhaven-installer)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORBHAVEN_PACKAGE_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The libraries the program links come from dpkg-shlibdeps. Named here: Qt's X11 platform
  # plugin and the certificates libcurl trusts, which are loaded at run time, and libcurl itself,
  # which the program opens at its first download (so dpkg-shlibdeps cannot see it), in a version
  # that knows the options the downloads set.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, ca-certificates, libcurl4 (>= 7.85.0)")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  include(CPack)
endif()
