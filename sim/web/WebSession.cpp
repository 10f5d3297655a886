/*
 * Runs the web page's command lines against the Driver and reports the device back to the page.
 * run() checks each line and lets through only the actions a person could take. It catches the
 * simulated clock up with the wall clock, runs the line, and records the line into a replayable
 * script, with wait lines for the time between steps. A generation counter goes up on every
 * change. A change is seen either after a run or when the screen text or notification count moves
 * while the clock follows. The counter stamps state() and keys the cached PNG from shotPNG().
 */
#include "sim/web/WebSession.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/Label.h"
#include "platform/uikit/TableView.h"
#include "platform/uikit/TableViewCell.h"
#include "platform/uikit/View.h"
#include "platform/uikit/ViewController.h"
#include "settings/store/PreferenceStore.h"
#include "sim/Gestures.h"
#include "sim/ScreenLayout.h"
#include "sim/ScreenText.h"
#include "sim/Shot.h"
#include "sim/web/FastPng.h"

#include <cairo.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unistd.h>

namespace sim {

using nlohmann::json;
using platform::Value;

namespace {

// The actions of a person on the tablet, as the driver names them. `scroll`,
// `delete`, `move` and `edit` are the table pages' gestures.
constexpr std::array kPersonActions{"open",  "tap",    "type",   "press",  "return", "set",    "fill",
                                    "back",  "background", "rotate", "app", "pick",   "popover", "album",
                                    "swipe", "resume", "scroll", "delete", "move",   "edit",   "wait",
                                    "backspace", "close", "drag"};

std::string quoted(const std::string& word) { return Gestures::quoted(word); }

// One wait line holds at most a day, as the driver takes it.
constexpr double kMaxWaitLine = 86400;

std::string secondsText(double seconds) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.3f", seconds);
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

// Keys whose values are secrets: the universal password, the safety word, the
// known passwords and the passwords of lock entries.
bool isSecretKey(const std::string& key) {
    // Plain case-sensitive substring match, so any key containing "Password" or "SafetyWord"
    // counts.
    return key.find("Password") != std::string::npos || key.find("SafetyWord") != std::string::npos;
}

// Masks every string, integer and real below this point through ScreenText::masked of its
// description, recursing into arrays and dictionaries. Other kinds are returned unchanged, and
// dictionary keys stay readable.
Value masked(const Value& value) {
    if (auto* array = value.asArray()) {
        platform::Array out;
        for (const auto& item : *array) out.push_back(masked(item));
        return Value(std::move(out));
    }
    if (auto* dict = value.asDictionary()) {
        platform::Dictionary out;
        for (const auto& [key, item] : *dict) out.emplace(key, masked(item));
        return Value(std::move(out));
    }
    if (value.isString() || value.isInteger() || value.isReal()) return Value(ScreenText::masked(value.description()));
    return value;
}

// Copies the tree unchanged except under a secret key, where the whole value, nested containers
// included, goes through masked().
Value maskSecrets(const Value& value) {
    if (auto* array = value.asArray()) {
        platform::Array out;
        for (const auto& item : *array) out.push_back(maskSecrets(item));
        return Value(std::move(out));
    }
    if (auto* dict = value.asDictionary()) {
        platform::Dictionary out;
        for (const auto& [key, item] : *dict) out.emplace(key, isSecretKey(key) ? masked(item) : maskSecrets(item));
        return Value(std::move(out));
    }
    return value;
}

// A missing file and an unreadable one give different texts; otherwise the whole dictionary is
// described, secrets masked unless showSecrets.
std::string preferenceText(bool showSecrets) {
    if (!platform::FileManager::fileExists(corvane::kPreferencePath)) return "(no preference file)";
    auto dict = platform::readDictionaryFile(corvane::kPreferencePath);
    if (!dict) return "(unreadable preference file)";
    Value file(std::move(*dict));
    return (showSecrets ? file : maskSecrets(file)).description();
}

// The rows of the page's tables and their section headers where the screen
// shows them, for a page (or a test) that drags rows by their handles.
json tableRows(const ScreenLayout& layout) {
    json rows = json::array();
    // With no page, or a page whose view is not loaded, the result is an empty array.
    if (!layout.page || !layout.page->isViewLoaded()) return rows;
    platform::View* root = layout.page->view().get();
    auto onScreen = [&](platform::View& view) {
        // Screen position is the content origin plus the view's root position minus the root's
        // bounds origin. For example, content at y 64 and a label at root y 300 with the root's
        // bounds origin at y 100 gives y 264.
        platform::Point at = view.convertToRoot({0, 0});
        return json{{"x", layout.content.x + at.x - root->boundsOrigin().x},
                    {"y", layout.content.y + at.y - root->boundsOrigin().y},
                    {"width", view.frame().width}, {"height", view.frame().height}};
    };
    ScreenText::forEachVisibleView(*root, [&](platform::View& view) {
        auto* table = dynamic_cast<platform::TableView*>(&view);
        if (!table) return;
        for (int s = 0; s < table->numberOfSections(); ++s) {
            const auto& header = table->headerTitle(s);
            // A header appears only when some direct label child of the table shows exactly its
            // title; the first such label is used.
            if (header && !header->empty())
                for (const auto& child : table->subviews()) {
                    auto* label = dynamic_cast<platform::Label*>(child.get());
                    if (!label || label->text() != *header) continue;
                    json item = onScreen(*label);
                    item["header"] = *header;
                    item["section"] = s;
                    rows.push_back(std::move(item));
                    break;
                }
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                // Rows without a cell or with a hidden one are left out. Row items carry "name"
                // and "row", header items carry "header" instead.
                auto cell = table->cellForRowAtIndexPath(platform::IndexPath{s, r});
                if (!cell || cell->isHidden()) continue;
                json item = onScreen(*cell);
                item["name"] = cell->accessibilityLabel();
                item["section"] = s;
                item["row"] = r;
                item["editing"] = table->isEditing();
                rows.push_back(std::move(item));
            }
        }
    });
    return rows;
}

} // namespace

WebSession::WebSession(Driver& driver, Driver::WallClock wallClock) : driver_(driver), wallClock_(std::move(wallClock)) {
    if (!wallClock_) {
        wallClock_ = [] {
            using namespace std::chrono;
            return duration<double>(steady_clock::now().time_since_epoch()).count();
        };
    }
    lastWall_ = wallClock_();
    // The baseline for followWallClock's comparison is the screen as it stands when the session is
    // made.
    lastFingerprint_ = fingerprint();
    // A page that outlives a restart of the device (a reset) sees a new one.
    instance_ = std::to_string(::getpid()) + "-" + std::to_string(static_cast<long long>(wallClock_() * 1000));
}

// Exact, case-sensitive comparison with each name in kPersonActions.
bool WebSession::isPersonAction(const std::string& command) {
    for (const char* name : kPersonActions)
        if (command == name) return true;
    return false;
}

void WebSession::followWallClock() {
    double now = wallClock_();
    // A wall clock that goes backwards adds nothing; time is owed only for forward movement.
    if (now > lastWall_) owedSeconds_ += now - lastWall_;
    lastWall_ = now;
    // Only whole milliseconds are run, and the remainder stays owed: 0.0127 owed runs 0.012 and
    // carries 0.0007.
    double step = std::floor(owedSeconds_ * 1000) / 1000;
    if (step <= 0) return;
    owedSeconds_ -= step;
    // Busy is judged before running. If nothing was pending or animating, the step returns without
    // computing a fingerprint.
    bool busy = isBusy();
    platform::RunLoop::main().runFor(step);
    if (!busy) return;
    // While views animate, every step counts as a change without comparing text.
    if (platform::View::isAnimating()) {
        changed();
        return;
    }
    if (fingerprint() != lastFingerprint_) changed();
}

bool WebSession::isBusy() const {
    return platform::RunLoop::main().pendingCount() > 0 || platform::View::isAnimating();
}

void WebSession::changed() {
    // Resetting the fingerprint here makes later comparisons in followWallClock measure from this
    // change, not from an older screen.
    ++generation_;
    lastFingerprint_ = fingerprint();
}

// Screen text lines joined with the count of Darwin notifications sent. A change that alters
// neither goes unnoticed by followWallClock.
std::string WebSession::fingerprint() const {
    std::string text;
    for (const auto& line : ScreenText::shared().describe()) text += line + "\n";
    text += std::to_string(platform::DarwinNotifyCenter::shared().history().size());
    return text;
}

WebSession::Outcome WebSession::run(const std::string& line) {
    Outcome outcome;
    Driver::Arguments words;
    // Checks run in order: tokenizing, then a single line, then a command, then the action list. A
    // line refused here returns before the clock follows the wall clock.
    if (auto error = Driver::tokenize(line, words)) {
        outcome.error = *error;
        return outcome;
    }
    if (line.find_first_of("\r\n") != std::string::npos) {
        outcome.error = "one command line at a time";
        return outcome;
    }
    if (words.empty()) {
        outcome.error = "no command";
        return outcome;
    }
    if (!isPersonAction(words.front())) {
        outcome.kind = Outcome::Kind::Refused;
        outcome.error = "\"" + words.front() + "\" is not an action the page can take";
        return outcome;
    }
    followWallClock();
    // A drag means what the views under it make of it: the line run and
    // recorded is that meaning (a row moved, or the page scrolled).
    std::string toRun = line;
    // Only a drag with exactly four numeric words is resolved; any other drag line runs as
    // written. Re-tokenizing makes the recording below use the resolved words.
    if (words.front() == "drag" && words.size() == 5) {
        double v[4];
        bool numbers = true;
        for (int i = 0; i < 4; ++i) {
            char* end = nullptr;
            v[i] = std::strtod(words[i + 1].c_str(), &end);
            // strtod must consume the whole word and give a finite number, so "12px" or "inf"
            // leaves the drag unresolved.
            numbers = numbers && end && *end == '\0' && std::isfinite(v[i]);
        }
        std::string why;
        if (numbers) {
            auto resolved = Gestures::dragLine({v[0], v[1]}, {v[2], v[3]}, &why);
            if (!resolved) {
                outcome.kind = Outcome::Kind::Failed;
                outcome.error = "drag: " + why;
                return outcome;
            }
            toRun = *resolved;
            Driver::tokenize(toRun, words);
        }
    }
    // A tap is recorded by the name of what it reaches, when a name reaches it.
    std::optional<std::string> named;
    // The name is looked up before the line runs, while the screen still shows what the tap
    // reaches.
    if (words.front() == "tap" && words.size() == 3) {
        char* endX = nullptr;
        char* endY = nullptr;
        double x = std::strtod(words[1].c_str(), &endX), y = std::strtod(words[2].c_str(), &endY);
        if (endX && !*endX && endY && !*endY && std::isfinite(x) && std::isfinite(y)) named = Gestures::namedTap({x, y});
    }
    std::ostringstream out;
    auto error = driver_.runLine(toRun, out);
    outcome.output = out.str();
    // The generation goes up whether or not the line succeeded, after its output is taken.
    changed();
    if (error) {
        outcome.kind = Outcome::Kind::Failed;
        outcome.error = *error;
        return outcome;
    }
    outcome.kind = Outcome::Kind::Done;
    outcome.ok = true;
    outcome.ran = toRun;
    // Only lines that ran without error are recorded.
    if (recording_) {
        // typedText_ stays set until the next recording starts and produces the clear-text
        // warning.
        if (words.front() == "type" || words.front() == "fill") typedText_ = true;
        double now = platform::RunLoop::main().now();
        std::string normal;
        if (named) {
            normal = *named;
        } else {
            // Without a name, the line is rebuilt from its words, each quoted, so it is recorded
            // as it ran (the resolved drag rather than the raw one).
            for (const auto& word : words) normal += (normal.empty() ? "" : " ") + quoted(word);
        }
        // Keys typed one after the other are one line, as a person reads them.
        bool merged = false;
        // Merging needs two one-argument type lines less than 2 seconds apart on the simulated
        // clock. "type a" then "type b" half a second later leave one line with the quoted text
        // "ab" and no wait between. Since lastRecorded_ moves on each time, a chain of keys keeps
        // merging while each comes within 2 seconds of the last.
        if (words.front() == "type" && words.size() == 2 && !recorded_.empty() && lastWasType_ && now - lastRecorded_ < 2) {
            Driver::Arguments previous;
            Driver::tokenize(recorded_.back(), previous);
            if (previous.size() == 2) {
                recorded_.back() = "type " + quoted(previous[1] + words[1]);
                merged = true;
            }
        }
        if (!merged) {
            // The wait goes before the line, covering the time since the previous recorded step.
            addWait(now - lastRecorded_);
            recorded_.push_back(normal);
        }
        lastWasType_ = words.front() == "type" && words.size() == 2;
        // A wait of the person's own moves the clock on: the next wait counts from after it.
        lastRecorded_ = platform::RunLoop::main().now();
    }
    return outcome;
}

void WebSession::addWait(double seconds) {
    // Waits under half a millisecond are dropped. Longer ones split into day-long lines: 90000
    // seconds becomes "wait 86400" then "wait 3600".
    if (seconds < 0.0005) return;
    while (seconds > kMaxWaitLine) {
        recorded_.push_back("wait " + secondsText(kMaxWaitLine));
        seconds -= kMaxWaitLine;
    }
    recorded_.push_back("wait " + secondsText(seconds));
    // A wait line ends a run of merged type lines.
    lastWasType_ = false;
}

void WebSession::setRecording(bool on) {
    // Starting a recording clears the earlier one; starting while already recording keeps it.
    // Stopping keeps the lines, so script() still returns them.
    if (on && !recording_) {
        recorded_.clear();
        lastRecorded_ = platform::RunLoop::main().now();
        lastWasType_ = false;
        typedText_ = false;
        // Playback starts from an empty device: a recording started later holds
        // steps whose start it does not have.
        startedEmpty_ = !platform::FileManager::fileExists(corvane::kPreferencePath) &&
                        platform::DarwinNotifyCenter::shared().history().empty();
    }
    recording_ = on;
    changed();
}

// The trailing wait up to the current clock is added to the text only, not to recorded_, and only
// while recording; it splits into day-long lines as addWait does.
std::string WebSession::script() const {
    std::string text = "# Recorded on the simulated device's web page; ./run.sh --script FILE plays it back.\n";
    for (const auto& warning : warnings()) text += "# Note: " + warning + "\n";
    for (const auto& line : recorded_) text += line + "\n";
    double now = platform::RunLoop::main().now();
    if (recording_ && now - lastRecorded_ >= 0.0005) {
        double left = now - lastRecorded_;
        while (left > kMaxWaitLine) {
            text += "wait " + secondsText(kMaxWaitLine) + "\n";
            left -= kMaxWaitLine;
        }
        text += "wait " + secondsText(left) + "\n";
    }
    return text;
}

// Reading does not advance the clock. showSecrets affects only the preference text, and frames are
// described only when asked.
json WebSession::state(bool showSecrets, bool withFrames) const {
    ScreenLayout layout = ScreenLayout::current();
    json state;
    state["generation"] = generation_;
    state["clock"] = platform::RunLoop::main().now();
    state["app"] = driver_.device().frontApp();
    state["width"] = layout.screen.width;
    state["height"] = layout.screen.height;
    state["landscape"] = platform::isLandscape(platform::Application::shared().statusBarOrientation());
    state["screen"] = ScreenText::shared().describe();
    json targets = json::array();
    for (const auto& target : layout.targets())
        targets.push_back(json{{"name", target.name}, {"x", target.frame.x}, {"y", target.frame.y},
                               {"width", target.frame.width}, {"height", target.frame.height}});
    state["targets"] = std::move(targets);
    state["rows"] = tableRows(layout);
    state["events"] = platform::DarwinNotifyCenter::shared().history();
    state["enforcer"] = driver_.device().enforcer().describe();
    state["preferences"] = preferenceText(showSecrets);
    state["recording"] = recording_;
    state["recordedLines"] = recorded_.size();
    // Warnings are sent only while recording or when lines are recorded, so an unused session
    // shows none.
    state["recordingWarnings"] = recording_ || !recorded_.empty() ? warnings() : std::vector<std::string>{};
    state["device"] = instance_;
    if (withFrames) {
        json frames = json::array();
        for (const auto& element : Shot::frames()) frames.push_back(Shot::describe(element));
        state["frames"] = std::move(frames);
    }
    return state;
}

std::vector<std::string> WebSession::warnings() const {
    std::vector<std::string> out;
    // The empty-device test is made when recording starts: no preference file and no notifications
    // sent yet.
    if (!startedEmpty_)
        out.push_back("recording started on a device that was already in use; played back on an empty device, "
                      "its first steps may fail (reset the device, then record)");
    if (typedText_) out.push_back("the recording holds the text typed, passwords included, in clear");
    return out;
}

std::string WebSession::shotPNG() const {
    // The picture of a generation is drawn once, however often it is asked for.
    if (shotGeneration_ == generation_ && !shot_.empty()) return shot_;
    const ScreenLayout layout = ScreenLayout::current();
    // The surface takes the screen size truncated to whole pixels.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(layout.screen.width),
                                                          static_cast<int>(layout.screen.height));
    cairo_t* cr = cairo_create(surface);
    Shot::draw(cr);
    cairo_destroy(cr);
    shot_ = FastPng::encode(surface);
    cairo_surface_destroy(surface);
    // An empty encoding from FastPng falls back to Shot::renderPNG, and that result is cached the
    // same way.
    if (shot_.empty()) shot_ = Shot::renderPNG();
    shotGeneration_ = generation_;
    return shot_;
}

} // namespace sim
