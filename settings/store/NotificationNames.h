#pragma once
// Every notification name the settings, the guard and the companions exchange.
// None carries data: whoever receives one re-reads the files.

namespace corvane {

// System-wide names.
inline constexpr const char* kGrabInfo = "zelt.tesl.grabinfo";
inline constexpr const char* kCheckOnApps = "zelt.tesselo.check.on.apps";
inline constexpr const char* kAppsLoaded = "zelt.tesselo.apps.loaded";
inline constexpr const char* kReloadLockedIcons = "zelt.corvanepro.reload.locked.icons";
inline constexpr const char* kReloadPhotoCamera = "zelt.cvp.reload.photo.camera";
inline constexpr const char* kReloadPasswords = "zelt.corvanepro.reload.passwords";
inline constexpr const char* kTurnOffDelay = "zelt.corvanepro.turn.off.delay";
inline constexpr const char* kRelayoutScreen = "zelt.corvanepro.relayout.screen";
inline constexpr const char* kLaunchHiddenApp = "zelt.corvanepro.launch.hidden.app";

// In-process names inside the Settings app.
inline constexpr const char* kCorvaneKillAlerts = "CorvaneKillAlerts";
inline constexpr const char* kCheckOnAppLoading = "CheckOnAppLoading";
inline constexpr const char* kCheckOnApplicationsCVP = "CheckOnApplicationsCVP";
inline constexpr const char* kCorvaneDoneWaiting = "CorvaneDoneWaiting";
inline constexpr const char* kUpdateHomePage = "UpdateHomePage";
inline constexpr const char* kReloadAppLockedOrNot = "ReloadAppLockedOrNot";
inline constexpr const char* kReloadAppHiddenOrNot = "ReloadAppHiddenOrNot";

// In-process name inside the guarded apps.
inline constexpr const char* kCorvaneSuicide = "CorvaneSuicide";

} // namespace corvane
