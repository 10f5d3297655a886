// A grid page built from any catalogue: one of the three pages of tiles (all
// applications, hide, launch hidden) opens in the Settings app, makes a tile
// per record it selects, lays them out, is drawn once by the simulator's
// renderer and described as `screen` describes it, and closes. The same bytes
// stand in for the preference file, so the tiles' lock, custom-password and
// hidden state come from them too. Nothing may crash; every selected record
// gets a tile in its place in the grid; closing the page lets go of the page
// and of every tile (LeakSanitizer sees the rest at exit).
//
// Records may name any icon path. Every device path resolves inside the
// device folder, which holds icons and, beside them, what an icon path must
// never hang on or read without end: a link to /dev/zero, a FIFO, a folder.

#include "FuzzSupport.h"

#include "platform/foundation/AppContext.h"
#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/preferences/ControllerRegistry.h"
#include "platform/preferences/ListController.h"
#include "platform/preferences/RootController.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/PromptView.h"
#include "platform/uikit/ScrollView.h"
#include "settings/grid/AppsCustomView.h"
#include "settings/grid/CorvaneAllAppsController.h"
#include "settings/grid/TileGrid.h"
#include "settings/hidden/CorvaneHideAppsController.h"
#include "settings/hidden/CorvaneShowAndLaunchHiddenApps.h"
#include "settings/root/CorvaneProSettingsAppDelegate.h"
#include "settings/store/Catalogue.h"
#include "settings/store/NotificationNames.h"
#include "settings/store/PreferenceStore.h"
#include "settings/store/Records.h"
#include "sim/ScreenLayout.h"
#include "sim/ScreenText.h"
#include "sim/Shot.h"

#include <cairo.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

using corvane::fuzz::require;
using platform::Application;
using platform::Value;
namespace fs = std::filesystem;

namespace {

constexpr const char* kIcons = "/var/mobile/Library/Tesselo/Icons";

void writePNG(const std::string& devicePath, int side) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.2, 0.5, 0.8);
    cairo_paint(cr);
    cairo_destroy(cr);
    require(cairo_surface_write_to_png(surface, platform::Device::hostPath(devicePath).c_str()) == CAIRO_STATUS_SUCCESS,
            "an icon written");
    cairo_surface_destroy(surface);
}

// The Settings app of a device in a folder of its own, with the bundle's
// resources (the badges), icons, and the special files. Made once for the process.
struct Settings {
    std::string catalogue, preferences;
    platform::AppContext app{"Settings"};
    platform::AppContext::Scope scope{app};
    std::shared_ptr<platform::RootController> root;

    Settings() {
        std::string base = fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path().string();
        std::string tmpl = base + "/corvane-fuzz-XXXXXX";
        require(::mkdtemp(tmpl.data()) != nullptr, "a device folder");
        platform::Device::setRoot(tmpl);
        auto host = [](const std::string& devicePath) { return platform::Device::hostPath(devicePath); };
        for (const char* folder : {"/var/mobile/Library/Preferences", kIcons, corvane::kBundlePath, "/dev", "/folder"})
            fs::create_directories(host(folder));
        fs::copy(CORVANE_BUNDLE_RESOURCES, host(corvane::kBundlePath),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        writePNG(std::string(kIcons) + "/small.png", 57);
        writePNG(std::string(kIcons) + "/large.png", 300);
        fs::create_symlink(host(std::string(kIcons) + "/small.png"), host(std::string(kIcons) + "/link.png"));
        std::ofstream(host(std::string(kIcons) + "/text.png")) << "no picture";
        fs::create_symlink("/dev/zero", host("/dev/zero"));
        require(::mkfifo(host("/fifo").c_str(), 0600) == 0, "a FIFO");
        catalogue = host(corvane::kCataloguePath);
        preferences = host(corvane::kPreferencePath);

        auto list = std::make_shared<platform::ListController>();
        list->navigationItem().title = "Settings";
        root = std::make_shared<platform::RootController>(list);
        Application::shared().setRootViewController(root);
    }
};

Settings& settings() {
    static Settings* made = new Settings; // lives as long as the process, as the Settings app does
    return *made;
}

// The page's scroll view: the tiles lie in it.
platform::ScrollView* scrollViewOf(platform::View& view) {
    if (auto* scroll = dynamic_cast<platform::ScrollView*>(&view)) return scroll;
    for (const auto& child : view.subviews())
        if (auto* scroll = scrollViewOf(*child)) return scroll;
    return nullptr;
}

struct Page {
    const char* className;
    corvane::TileGrid::Layout portrait, landscape;
};

// What the page is expected to make a tile of, read as each page reads it.
std::size_t selected(const char* className) {
    const Value hidden = corvane::PreferenceStore::getObjectWithKey(std::string("HiddenApplications"), false);
    if (className == std::string(corvane::CorvaneAllAppsController::kClassName)) return corvane::Catalogue::gridRecords().size();
    if (className == std::string(corvane::CorvaneHideAppsController::kClassName))
        return corvane::Catalogue::hideRecords(hidden.isArray() ? hidden : Value(platform::Array{})).size();
    return corvane::dictionariesOf(hidden).size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Settings& s = settings();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(s.catalogue, std::ios::binary | std::ios::trunc) << bytes;
    std::ofstream(s.preferences, std::ios::binary | std::ios::trunc) << bytes;

    static const char* const kPages[] = {corvane::CorvaneAllAppsController::kClassName,
                                         corvane::CorvaneHideAppsController::kClassName,
                                         corvane::CorvaneShowAndLaunchHiddenApps::kClassName};
    const char* className = kPages[size % 3];
    const bool portrait = (size / 3) % 2 == 0;
    Application::shared().rotateTo(portrait ? platform::InterfaceOrientation::Portrait
                                            : platform::InterfaceOrientation::LandscapeLeft);
    const std::size_t expected = selected(className);

    // The owner opens the page; the provider's catalogue is ready.
    std::weak_ptr<platform::ViewController> weakPage;
    std::vector<std::weak_ptr<platform::View>> weakTiles;
    {
        auto page = std::dynamic_pointer_cast<platform::ListController>(platform::ControllerRegistry::create(className));
        require(page != nullptr, "the bundle makes the page by its class name");
        weakPage = page;
        page->initForContentSize(platform::RootController::contentSize());
        s.root->pushViewController(page, false);
        platform::NotificationCenter::defaultCenter().postNotification(corvane::kCheckOnApplicationsCVP);
        platform::RunLoop::main().runFor(1); // the tiles fade in

        platform::ScrollView* scroll = page->view() ? scrollViewOf(*page->view()) : nullptr;
        require(scroll != nullptr, "the page lays its tiles in a scroll view");
        std::vector<corvane::AppsCustomView*> tiles;
        for (const auto& child : scroll->subviews())
            if (auto* tile = dynamic_cast<corvane::AppsCustomView*>(child.get())) {
                tiles.push_back(tile);
                weakTiles.push_back(child);
            }
        require(tiles.size() == expected, "a tile for every record the page selects");

        // Row by row from the margin, each tile in its place and inside the content.
        const auto& tileSize = corvane::TileGrid::kTileSize;
        for (std::size_t i = 0; i < tiles.size(); ++i) {
            const platform::Rect f = tiles[i]->frame();
            require(tiles[i]->tag() == static_cast<int>(i + 1), "a tile is tagged with its place");
            require(f.width == tileSize.width && f.height == tileSize.height, "every tile is 72 x 92");
            require(f.x >= corvane::TileGrid::kMargin && f.y >= corvane::TileGrid::kMargin &&
                        f.x + f.width <= scroll->frame().width && f.y + f.height <= scroll->contentSize().height,
                    "every tile lies inside the grid");
            if (i > 0) {
                const platform::Rect p = tiles[i - 1]->frame();
                require((f.y == p.y && f.x > p.x + p.width) || (f.y >= p.y + p.height && f.x < p.x),
                        "the next tile stands right of the last one, or starts the next row");
            }
        }

        // Drawn as `shot` draws it (the PNG encoding of the picture is left out).
        const platform::Size screen = sim::ScreenLayout::current().screen;
        cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(screen.width),
                                                              static_cast<int>(screen.height));
        cairo_t* cr = cairo_create(picture);
        sim::Shot::draw(cr);
        require(cairo_status(cr) == CAIRO_STATUS_SUCCESS, "the screen is drawn whole");
        cairo_destroy(cr);
        cairo_surface_destroy(picture);
        std::size_t tileLines = 0;
        for (const std::string& line : sim::ScreenText::shared().describe())
            if (line.compare(0, 6, "tile: ") == 0) ++tileLines;
        require(tileLines == tiles.size(), "a screen line for every tile");

        // The owner goes back: the page closes, and with it every tile.
        s.root->popToRootViewControllerAnimated(false);
    }
    corvane::fuzz::dismissAllPrompts();
    platform::RunLoop::main().runFor(2);
    platform::RunLoop::main().reset();
    platform::DarwinNotifyCenter::shared().reset(); // the names posted to the provider
    require(weakPage.expired(), "a closed page is let go");
    for (const auto& tile : weakTiles) require(tile.expired(), "so is every tile");
    return 0;
}
