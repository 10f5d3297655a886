#pragma once
// What a tile learns from the preference file: whether its application is locked,
// locked with a password of its own, or hidden. A page reads the file once when
// it makes its tiles and hands the answers to every tile, instead of each tile
// reading the whole file again; a tile that follows a change reads it afresh.
// Nothing is kept between operations.

#include "platform/foundation/Value.h"

#include <string>
#include <unordered_map>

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
    // The record itself is in the hidden list (compared whole, as the hide page
    // writes and removes it): another application of the same name, or the
    // same application as the catalogue now describes it, is not.
    bool isHidden(const platform::Value& record) const;

private:
    std::unordered_map<std::string, bool> custom_;
    // Hidden records by "AppName" ("" for none), so that a record is compared
    // whole only with those of its name.
    std::unordered_multimap<std::string, platform::Value> hidden_;
};

} // namespace corvane
