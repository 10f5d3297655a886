#pragma once
// The home-screen companion's account, as the simulated device keeps it: what the
// enforcer would now ask a password for. Like the real companion it reads the
// preference file itself, and only when told to: each "zelt.corvanepro.reload.
// locked.icons" (and "zelt.corvanepro.reload.passwords", which changes whose
// password is the universal one) rebuilds the account from the file as it is then.

#include "platform/foundation/AppContext.h"

#include <string>
#include <vector>

namespace sim {

class Enforcer {
public:
    struct Lock {
        std::string bundleID;
        // The application opens with the universal password, not one of its own.
        bool universalPassword = false;
        bool operator==(const Lock&) const = default;
    };

    // Observes the system-wide names in the home screen's context.
    explicit Enforcer(platform::AppContext& homeScreen);
    ~Enforcer();
    Enforcer(const Enforcer&) = delete;
    Enforcer& operator=(const Enforcer&) = delete;

    // Re-reads the preference file (what a reload name makes it do).
    void reload();

    // One per locked application, in the order of "Identifiers"; the first entry of
    // an identifier decides its password.
    const std::vector<Lock>& locks() const { return locks_; }
    // The last change the settings recorded ("TempAppCheck", "TempUnlock").
    const std::vector<std::string>& lastChange() const { return lastChange_; }
    bool lastChangeWasUnlock() const { return lastUnlock_; }
    int reloadCount() const { return reloads_; }

    // The account as text, one line each.
    std::vector<std::string> describe() const;

private:
    std::vector<Lock> locks_;
    std::vector<std::string> lastChange_;
    bool lastUnlock_ = false;
    int reloads_ = 0;
};

} // namespace sim
