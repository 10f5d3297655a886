#pragma once
// Keys of the settings' preference file that the guard reads. The guard shares no
// code with the settings bundle, only the file, so it names them itself.

namespace corvane {

inline constexpr const char* kGuardIdentifiers = "Identifiers";
inline constexpr const char* kGuardBundleID = "BundleID";

} // namespace corvane
