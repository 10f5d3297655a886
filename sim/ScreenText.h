#pragma once
// What "screen" prints: what a person sees on the front app, one item per line,
// the first word saying what kind of item it is ("page:", "row:", "hud:",
// "alert:", ...), so that scripts and people can both read it.
//
// Lines come from describers, each given the same view of the screen and adding
// its own lines; they run in order of their rank. Describers of other parts of
// the simulator live in their own files and are added with one line each in
// ScreenText's constructor (ScreenText.cpp), like this:
//     addGridScreenLines(*this);   // tile: lines, rank 400
// Ranks of the built-in lines: page 100, rows 200, overlays 300, the top alert
// or sheet and the queued alerts 900.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Application;
class ListController;
class PromptView;
class View;
class ViewController;
} // namespace platform

namespace sim {

// The screen of the app in front, as every describer sees it.
struct ScreenView {
    platform::Application& app;
    // The page a person sees (under any prompt); null when none.
    platform::ViewController* page = nullptr;
    // The same page when it is a list page.
    platform::ListController* list = nullptr;
    // The view tree of the page; null when the page has none yet.
    platform::View* pageView = nullptr;
    // The alerts and sheets, the top one last.
    const std::vector<std::shared_ptr<platform::PromptView>>& prompts;
};

class ScreenText {
public:
    using Describer = std::function<void(const ScreenView& screen, std::vector<std::string>& lines)>;

    static ScreenText& shared();

    void add(int rank, Describer describer);
    // The lines for the current app's screen.
    std::vector<std::string> describe() const;

    // Helpers for describers.
    // Text of a secure field as a person sees it: one dot per character.
    static std::string masked(const std::string& text);
    // A number as the screen shows it ("0.25", "1").
    static std::string number(double value);
    // Whether the view is a tile of the settings bundle's grid pages.
    static bool isTile(const platform::View& view);
    // What a tile shows besides its name: "locked", "custom", "warning" badges
    // and "hidden" when it is half transparent, in that order.
    static std::vector<std::string> tileMarks(platform::View& tile);
    // Calls fn for every visible view of the tree, depth first, parents first.
    static void forEachVisibleView(platform::View& root, const std::function<void(platform::View&)>& fn);

private:
    ScreenText();
    struct Entry {
        int rank;
        int order;
        Describer describer;
    };
    std::vector<Entry> entries_;
};

void addSettingsScreenLines(ScreenText& screen);
void addGuardScreenLines(ScreenText& screen); // app:, presented:, popover:, swipe: lines, ranks 50-160
void addGridScreenLines(ScreenText& screen);  // tile: lines, rank 400
void addHomeScreenLines(ScreenText& screen);  // icon: lines of the home screen, rank 410
void addTableScreenLines(ScreenText& screen); // scroll: line, rank 110; section: and row: lines, rank 250

} // namespace sim
