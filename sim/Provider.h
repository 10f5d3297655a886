#pragma once
// The app-information provider of the simulated device: the companion that lists
// the installed applications and saves their icons. Told "zelt.tesl.grabinfo", it
// rebuilds its catalogue in six stages 0.2 s of simulated time apart, announcing
// each stage, writes the catalogue and the icons, and announces completion.
// Without its folder (a device started with --no-provider) it is not installed:
// it still hears the request but writes nothing and announces nothing.

#include "platform/foundation/AppContext.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

#include <optional>
#include <string>

namespace sim {

class Provider {
public:
    static constexpr const char* kFolder = "/var/mobile/Library/Tesselo";
    static constexpr const char* kCataloguePath = "/var/mobile/Library/Tesselo/com.zelt.tesselo.plist";
    static constexpr const char* kIconFolder = "/var/mobile/Library/Tesselo/Icons";
    static constexpr int kStages = 6;
    static constexpr double kStageInterval = 0.2;

    Provider();
    ~Provider();
    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    // Serves the property-list file at this host path (XML or binary) instead of
    // the demo catalogue, copied into place on every request.
    void setCatalogueFile(std::string hostPath) { catalogueFile_ = std::move(hostPath); }
    const std::optional<std::string>& catalogueFile() const { return catalogueFile_; }

    // What a request does; a request while a rebuild runs starts it over, so that
    // whoever asked last sees every stage and there is one completion.
    void rebuild();
    bool isRebuilding() const { return stage_ > 0; }
    int requestCount() const { return requests_; }

    // The applications and folders installed on the device, as the provider would
    // list them now: the records of the file it serves (none when that file cannot
    // be read), else of the demo catalogue. Only dictionaries are records.
    platform::Array installedApps() const;

    // The demo catalogue as written, icon paths included.
    static platform::Dictionary demoCatalogue();
    // One demo icon as PNG bytes: a rounded tile in the colour with the name's initial.
    static std::string drawIcon(const std::string& name, double red, double green, double blue);

private:
    void step();
    void writeCatalogue();

    platform::AppContext context_{"Provider"};
    platform::Timer timer_;
    std::optional<std::string> catalogueFile_;
    int stage_ = 0;
    int requests_ = 0;
};

} // namespace sim
