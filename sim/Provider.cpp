/*
 * Implements the provider. The constructor subscribes rebuild to the request notification inside
 * the provider's own context. rebuild resets the stage counter, cancels any pending timer and
 * calls step. step posts a stage notification and re-arms the timer until kStages stages have
 * passed, then writes the catalogue and posts completion. writeCatalogue serves either the
 * person's file or the demo icons and catalogue. installedApps reads the same source without
 * writing anything, and drawIcon renders a demo icon as PNG bytes with cairo.
 */
#include "sim/Provider.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/uikit/Typesetter.h"
#include "sim/CairoDrawing.h"
#include "sim/HostFiles.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sim {

using namespace platform;

namespace {

// The companion's own copy of the names it honours.
constexpr const char* kRequest = "zelt.tesl.grabinfo";
constexpr const char* kStage = "zelt.tesselo.check.on.apps";
constexpr const char* kDone = "zelt.tesselo.apps.loaded";

// Colour components lie between 0 and 1, as the cairo colour calls expect.
struct DemoApp {
    const char* name;
    const char* bundleID;
    double red, green, blue;
};

// The installed applications of the demo tablet; "Games" below holds two of them.
constexpr DemoApp kDemoApps[] = {
    {"App Store", "com.apple.AppStore", 0.16, 0.52, 0.93},
    {"Calendar", "com.apple.mobilecal", 0.92, 0.27, 0.24},
    {"Camera", "com.apple.camera", 0.35, 0.37, 0.40},
    {"Chess", "com.zelt.demo.chess", 0.45, 0.30, 0.18},
    {"Clock", "com.apple.mobiletimer", 0.12, 0.12, 0.14},
    {"Contacts", "com.apple.MobileAddressBook", 0.60, 0.50, 0.38},
    {"Cydia", "com.saurik.Cydia", 0.62, 0.42, 0.20},
    {"FaceTime", "com.apple.facetime", 0.20, 0.70, 0.30},
    {"Game Center", "com.apple.gamecenter", 0.55, 0.25, 0.70},
    {"Mail", "com.apple.mobilemail", 0.20, 0.55, 0.95},
    {"Maps", "com.apple.Maps", 0.35, 0.68, 0.42},
    {"Messages", "com.apple.MobileSMS", 0.25, 0.80, 0.30},
    {"Music", "com.apple.Music", 0.95, 0.45, 0.10},
    {"Notes", "com.apple.mobilenotes", 0.95, 0.80, 0.25},
    {"Photos", "com.apple.mobileslideshow", 0.95, 0.60, 0.15},
    {"Reminders", "com.apple.reminders", 0.85, 0.85, 0.85},
    {"Safari", "com.apple.mobilesafari", 0.18, 0.45, 0.85},
    {"Settings", "com.apple.Preferences", 0.50, 0.52, 0.56},
    {"Videos", "com.apple.videos", 0.10, 0.20, 0.40},
    {"iBooks", "com.apple.iBooks", 0.85, 0.50, 0.12},
};

// The folder's title also serves as its bundle identifier and as the name of its icon file.
constexpr const char* kFolderName = "Games";
constexpr const char* kFolderMembers[] = {"com.zelt.demo.chess", "com.apple.gamecenter"};

// For example "com.apple.camera" gives "/var/mobile/Library/Tesselo/Icons/com.apple.camera.png".
std::string iconPath(const std::string& bundleID) { return std::string(Provider::kIconFolder) + "/" + bundleID + ".png"; }

Dictionary record(const std::string& name, const std::string& bundleID, bool isFolder) {
    Dictionary r{{"AppName", name}, {"BundleID", bundleID}, {"IconPath", iconPath(bundleID)}, {"IsFolder", isFolder}};
    return r;
}

// The first character of the name, whole even when it takes several bytes.
std::string initial(const std::string& name) {
    if (name.empty()) return "?";
    // UTF-8 continuation bytes have the form 10xxxxxx; for "Équipe", whose É is the bytes 0xC3
    // 0x89, n stops at 2.
    std::size_t n = 1;
    while (n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) ++n;
    return name.substr(0, n);
}

} // namespace

Provider::Provider() {
    // The scope makes the observer register under the provider's own context.
    AppContext::Scope scope(context_);
    DarwinNotifyCenter::shared().addObserver(this, kRequest, [this] { rebuild(); });
}

Provider::~Provider() { DarwinNotifyCenter::shared().removeObserver(this); }

void Provider::rebuild() {
    // The request is counted even when the provider is not installed.
    ++requests_;
    if (!FileManager::fileExists(kFolder)) return;
    AppContext::Scope scope(context_);
    // Resetting the stage and cancelling the timer restarts a rebuild that is already running from
    // its first stage.
    stage_ = 0;
    timer_.cancel();
    step();
}

void Provider::step() {
    ++stage_;
    // Traced from rebuild: stage 1 is posted at once, stage 6 at 1.0 s, and the seventh call, at
    // 1.2 s, writes the catalogue.
    if (stage_ <= kStages) {
        notify_post(kStage);
        timer_.start(kStageInterval, [this] { step(); });
        return;
    }
    // The stage is reset before the completion is posted, so isRebuilding is already false for
    // anyone who hears it.
    stage_ = 0;
    writeCatalogue();
    notify_post(kDone);
}

void Provider::writeCatalogue() {
    // The folder is checked again because it may have gone while the stages ran.
    if (!FileManager::fileExists(kFolder)) return;
    if (catalogueFile_) {
        // A file of the person's own: served as it is, whatever it holds. When it
        // cannot be read there is no catalogue, rather than a stale one.
        if (!HostFiles::copyRegularFile(*catalogueFile_, Device::hostPath(kCataloguePath))) FileManager::removeItem(kCataloguePath);
        return;
    }
    // The icons are written first, and the catalogue that names their paths is written last.
    FileManager::createDirectory(kIconFolder);
    for (const auto& app : kDemoApps)
        writeFileAtomically(Device::hostPath(iconPath(app.bundleID)), drawIcon(app.name, app.red, app.green, app.blue),
                            0644);
    writeFileAtomically(Device::hostPath(iconPath(kFolderName)), drawIcon(kFolderName, 0.30, 0.34, 0.40), 0644);
    writePropertyListFile(kCataloguePath, Value(demoCatalogue()));
}

Array Provider::installedApps() const {
    // The demo is the default; once a file is set, an unreadable or unparsable file leaves no
    // catalogue, so the result is empty rather than the demo.
    std::optional<Value> catalogue = Value(demoCatalogue());
    if (catalogueFile_) {
        catalogue.reset();
        PropertyListLimits limits;
        // The read is capped at the parser's own file-size limit.
        if (auto bytes = readHostFile(*catalogueFile_, limits.maxFileBytes)) catalogue = parsePropertyList(*bytes, limits);
    }
    Array records;
    // A catalogue with no "ApplicationData" array contributes no records.
    if (catalogue)
        if (const Array* data = (*catalogue)["ApplicationData"].asArray())
            for (const Value& record : *data)
                if (record.isDictionary()) records.push_back(record);
    return records;
}

Dictionary Provider::demoCatalogue() {
    Array records;
    for (const auto& app : kDemoApps) records.push_back(record(app.name, app.bundleID, false));
    // A folder is named by its title on the home screen; the provider uses that title as its identifier too.
    Dictionary folder = record(kFolderName, kFolderName, true);
    Array members;
    for (const char* m : kFolderMembers) members.push_back(Value(m));
    // The folder record lists its members' bundle identifiers under "BundleIDs".
    folder["BundleIDs"] = members;
    records.push_back(folder);
    return Dictionary{{"ApplicationData", records}};
}

std::string Provider::drawIcon(const std::string& name, double red, double green, double blue) {
    // The icon is 72 pixels square, and its tile is inset 2 pixels with a corner radius of 14.
    constexpr int kSide = 72;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
    cairo_t* cr = cairo_create(surface);

    CairoDrawing::roundedRect(cr, 2, 2, kSide - 4, kSide - 4, 14);
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 0, kSide);
    // The gradient runs from 0.25 lighter, capped at 1, at the top to 80 percent at the bottom;
    // for Camera (0.35, 0.37, 0.40) that is (0.60, 0.62, 0.65) down to (0.28, 0.296, 0.32).
    cairo_pattern_add_color_stop_rgb(gradient, 0, std::min(1.0, red + 0.25), std::min(1.0, green + 0.25),
                                     std::min(1.0, blue + 0.25));
    cairo_pattern_add_color_stop_rgb(gradient, 1, red * 0.8, green * 0.8, blue * 0.8);
    cairo_set_source(cr, gradient);
    // fill_preserve keeps the rounded path so that outline can stroke the same shape.
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(gradient);
    CairoDrawing::outline(cr, {0, 0, 0, 0.35}, 1.5);

    std::string letter = initial(name);
    const platform::Font font{40, true};
    const platform::Rect box{0, 0, kSide, kSide};
    // A 40 percent black copy of the letter, offset by 1 and 2 points, is drawn first as a shadow
    // beneath the white letter.
    cairo_set_source_rgba(cr, 0, 0, 0, 0.4);
    platform::Typesetter::drawLine(cr, letter, font, {box.x + 1, box.y + 2, box.width, box.height},
                                   platform::TextAlignment::Center);
    cairo_set_source_rgb(cr, 1, 1, 1);
    platform::Typesetter::drawLine(cr, letter, font, box, platform::TextAlignment::Center);

    // The drawing context is released before encoding; the surface is released only after its PNG
    // bytes are taken.
    cairo_destroy(cr);
    std::string png = CairoDrawing::pngBytes(surface);
    cairo_surface_destroy(surface);
    return png;
}

} // namespace sim
