#pragma once
// The home-screen companion's account, as the simulated device keeps it: what the
// enforcer would now ask a password for. Like the real companion it reads the
// preference file itself, and only when told to: each "zelt.corvanepro.reload.
// locked.icons" (and "zelt.corvanepro.reload.passwords", which changes whose
// password is the universal one) rebuilds the account from the file as it is then.
// It also keeps the account of passwords (counts only: the passwords themselves
// are never shown), follows "zelt.corvanepro.turn.off.delay", and counts the
// restarts of the home screen, each of which starts the companion afresh.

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
    // The home screen restarted: the companion starts again and reads the file.
    void restart();

    // One per locked application, in the order of "Identifiers"; the first entry of
    // an identifier decides its password.
    const std::vector<Lock>& locks() const { return locks_; }
    // The last change the settings recorded ("TempAppCheck", "TempUnlock").
    const std::vector<std::string>& lastChange() const { return lastChange_; }
    bool lastChangeWasUnlock() const { return lastUnlock_; }
    int reloadCount() const { return reloads_; }
    // The universal password's type ("numeric", "alphabetic"), or empty without one.
    const std::string& universalType() const { return universalType_; }
    // How many different passwords of their own the locked applications use.
    int customPasswordsInUse() const { return customInUse_; }
    int delayCancellations() const { return delayCancels_; }
    int restartCount() const { return restarts_; }

    // The account as text, one line each.
    std::vector<std::string> describe() const;

private:
    std::vector<Lock> locks_;
    std::vector<std::string> lastChange_;
    bool lastUnlock_ = false;
    int reloads_ = 0;
    std::string universalType_;
    int customInUse_ = 0;
    int delayCancels_ = 0;
    int restarts_ = 0;
};

} // namespace sim
