#pragma once
// What a tile learns from the preference file: whether its application is locked,
// locked with a password of its own, or hidden. A page reads the file once when
// it makes its tiles and hands the answers to every tile, instead of each tile
// reading the whole file again; a tile that follows a change reads it afresh.
// Nothing is kept between operations.

#include "platform/foundation/Value.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace corvane {

class TileState {
public:
    // One read of the preference file; an absent or unreadable file locks and hides nothing.
    static TileState read();
    explicit TileState(const platform::Dictionary& preferences);

    // The first lock entry with this "BundleID" decides.
    bool isLocked(const std::string& bundleID) const { return custom_.count(bundleID) != 0; }
    // Locked, and the entry's password is not the universal one (compared as the
    // text they format to).
    bool isCustom(const std::string& bundleID) const;
    // A hidden record has this "AppName".
    bool isHidden(const std::string& appName) const { return hiddenNames_.count(appName) != 0; }

private:
    std::unordered_map<std::string, bool> custom_;
    std::unordered_set<std::string> hiddenNames_;
};

} // namespace corvane
