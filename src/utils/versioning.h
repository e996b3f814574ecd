#pragma once

#ifndef ORBHAVEN_INSTALLER_VERSION
#error "ORBHAVEN_INSTALLER_VERSION must be set by the build: it is the project's version"
#endif

// The one JDK build the installer fetches (21.0.1+12) appears in several spellings across the
// catalogue; a new build changes all of them together.
namespace versioning {

// Follows "Temurin-" in `java -version` when the required runtime is present.
inline constexpr char java_version_minor[] = "21.0.1";
// The version whose registry key the JDK's Windows package creates.
inline constexpr char java_version_patch[] = "21.0.1.12";
// The installer's own version, shown in the list of installed programs.
inline constexpr char installer_version[] = ORBHAVEN_INSTALLER_VERSION;
// The top directory inside the macOS JDK archive.
inline constexpr char untared_jdk_name[] = "jdk-21.0.1+12";

} // namespace versioning
