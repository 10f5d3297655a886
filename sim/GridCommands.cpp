// The application grid as the simulator shows it: a "tile:" line per tile of the
// page in front, pictures of the screen, and the home-screen companion's account.

#include "platform/uikit/ImageView.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/View.h"
#include "sim/Commands.h"
#include "sim/Driver.h"
#include "sim/ScreenText.h"
#include "sim/Shot.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>

namespace sim {

namespace {

using platform::View;
using Error = std::optional<std::string>;

struct TileLine {
    platform::Point at;
    std::string text;
};

// What a person sees of one tile: its name and the marks it shows.
std::string describeTile(View& tile) {
    std::string name;
    for (const auto& child : tile.subviews())
        if (auto* label = dynamic_cast<platform::Label*>(child.get()); label && name.empty()) name = label->text();
    std::string line = "tile: " + name;
    for (const auto& mark : ScreenText::tileMarks(tile)) line += " [" + mark + "]";
    return line;
}

void describeTiles(const ScreenView& screen, std::vector<std::string>& lines) {
    if (!screen.pageView) return;
    std::vector<TileLine> tiles;
    ScreenText::forEachVisibleView(*screen.pageView, [&](View& view) {
        if (ScreenText::isTile(view)) tiles.push_back(TileLine{view.convertToRoot({0, 0}), describeTile(view)});
    });
    // Grid order: row by row, left to right.
    std::stable_sort(tiles.begin(), tiles.end(), [](const TileLine& a, const TileLine& b) {
        return a.at.y != b.at.y ? a.at.y < b.at.y : a.at.x < b.at.x;
    });
    for (const auto& tile : tiles) lines.push_back(tile.text);
}

// Where a picture goes: an absolute path as given; a relative one, or none, into
// the device folder's shots/, so pictures never land in the working directory.
// Only a .png name is accepted. Without a name the next free shot-N.png is used.
std::optional<std::string> shotPath(const std::string& deviceFolder, const std::string& name) {
    namespace fs = std::filesystem;
    if (!name.empty()) {
        std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : std::string();
        std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (ending != ".png" || name.size() == 4 || name.back() == '/') return std::nullopt;
        if (fs::path(name).is_absolute()) return name;
    }
    fs::path folder = fs::path(deviceFolder) / "shots";
    std::error_code error;
    fs::create_directories(folder, error);
    if (!name.empty()) {
        fs::path path = folder / name;
        fs::create_directories(path.parent_path(), error);
        return path.string();
    }
    for (int n = 1;; ++n) {
        fs::path path = folder / ("shot-" + std::to_string(n) + ".png");
        if (!fs::exists(path, error)) return path.string();
    }
}

} // namespace

void addGridScreenLines(ScreenText& screen) { screen.add(400, describeTiles); }

void registerGridCommands(Driver& driver) {
    Driver* self = &driver;
    driver.addCommand("shot", "shot [FILE.png]          write a picture of the front app's screen (into <device>/shots/)", [self](const Driver::Arguments& args, std::ostream& out) -> Error {
        if (args.size() > 1 || (args.size() == 1 && args[0].empty())) return "usage: shot [FILE.png]";
        auto path = shotPath(self->device().folder(), args.empty() ? std::string() : args[0]);
        if (!path) return "shot: the picture is a PNG file: give a name ending in .png, not \"" + args[0] + "\"";
        if (auto error = Shot::writePNG(*path)) return "shot: " + *error;
        out << "shot: " << *path << "\n";
        return std::nullopt;
    });
    driver.addCommand("frames", "frames                   every element the screen shows: KIND \"TEXT\" [STATE] X Y W H", [](const Driver::Arguments& args, std::ostream& out) -> Error {
        if (!args.empty()) return "frames takes no arguments";
        for (const auto& element : Shot::frames()) out << Shot::describe(element) << "\n";
        return std::nullopt;
    });
    driver.addCommand("enforcer", "enforcer                 what the home-screen companion would now lock, its icons and launches", [self](const Driver::Arguments& args, std::ostream& out) -> Error {
        if (!args.empty()) return "enforcer takes no arguments";
        for (const auto& line : self->device().enforcer().describe()) out << line << "\n";
        for (const auto& line : self->device().homeScreen().describe()) out << line << "\n";
        return std::nullopt;
    });
}

} // namespace sim
