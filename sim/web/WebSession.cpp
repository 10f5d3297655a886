#include "sim/web/WebSession.h"

#include "platform/foundation/DarwinNotifyCenter.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/Application.h"
#include "platform/uikit/View.h"
#include "settings/store/PreferenceStore.h"
#include "sim/ScreenLayout.h"
#include "sim/ScreenText.h"
#include "sim/Shot.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace sim {

using nlohmann::json;
using platform::Value;

namespace {

// The actions of a person on the tablet, as the driver names them. `scroll`,
// `delete`, `move` and `edit` are the table pages' gestures.
constexpr std::array kPersonActions{"open",  "tap",    "type",   "press",  "return", "set",    "fill",
                                    "back",  "background", "rotate", "app", "pick",   "popover", "album",
                                    "swipe", "resume", "scroll", "delete", "move",   "edit",   "wait"};

// A word as a script line holds it: bare when it can stand so, else quoted.
std::string quoted(const std::string& word) {
    bool bare = !word.empty() && word.find_first_of(" \t\r\n\"\\#") == std::string::npos;
    if (bare) return word;
    std::string out = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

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
    return key.find("Password") != std::string::npos || key.find("SafetyWord") != std::string::npos;
}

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

std::string preferenceText(bool showSecrets) {
    if (!platform::FileManager::fileExists(corvane::kPreferencePath)) return "(no preference file)";
    auto dict = platform::readDictionaryFile(corvane::kPreferencePath);
    if (!dict) return "(unreadable preference file)";
    Value file(std::move(*dict));
    return (showSecrets ? file : maskSecrets(file)).description();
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
    lastFingerprint_ = fingerprint();
}

bool WebSession::isPersonAction(const std::string& command) {
    for (const char* name : kPersonActions)
        if (command == name) return true;
    return false;
}

void WebSession::followWallClock() {
    double now = wallClock_();
    if (now > lastWall_) owedSeconds_ += now - lastWall_;
    lastWall_ = now;
    double step = std::floor(owedSeconds_ * 1000) / 1000;
    if (step <= 0) return;
    owedSeconds_ -= step;
    bool busy = isBusy();
    platform::RunLoop::main().runFor(step);
    if (!busy) return;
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
    ++generation_;
    lastFingerprint_ = fingerprint();
}

std::string WebSession::fingerprint() const {
    std::string text;
    for (const auto& line : ScreenText::shared().describe()) text += line + "\n";
    text += std::to_string(platform::DarwinNotifyCenter::shared().history().size());
    return text;
}

WebSession::Outcome WebSession::run(const std::string& line) {
    Outcome outcome;
    Driver::Arguments words;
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
    std::ostringstream out;
    auto error = driver_.runLine(line, out);
    outcome.output = out.str();
    changed();
    if (error) {
        outcome.kind = Outcome::Kind::Failed;
        outcome.error = *error;
        return outcome;
    }
    outcome.kind = Outcome::Kind::Done;
    outcome.ok = true;
    if (recording_) {
        double now = platform::RunLoop::main().now();
        if (now - lastRecorded_ >= 0.0005) recorded_.push_back("wait " + secondsText(now - lastRecorded_));
        std::string normal;
        for (const auto& word : words) normal += (normal.empty() ? "" : " ") + quoted(word);
        recorded_.push_back(normal);
        // A wait of the person's own moves the clock on: the next wait counts from after it.
        lastRecorded_ = platform::RunLoop::main().now();
    }
    return outcome;
}

void WebSession::setRecording(bool on) {
    if (on && !recording_) {
        recorded_.clear();
        lastRecorded_ = platform::RunLoop::main().now();
    }
    recording_ = on;
    changed();
}

std::string WebSession::script() const {
    std::string text = "# Recorded on the simulated device's web page; ./run.sh --script FILE plays it back.\n";
    for (const auto& line : recorded_) text += line + "\n";
    double now = platform::RunLoop::main().now();
    if (recording_ && now - lastRecorded_ >= 0.0005) text += "wait " + secondsText(now - lastRecorded_) + "\n";
    return text;
}

json WebSession::state(bool showSecrets) const {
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
    state["events"] = platform::DarwinNotifyCenter::shared().history();
    state["enforcer"] = driver_.device().enforcer().describe();
    state["preferences"] = preferenceText(showSecrets);
    state["recording"] = recording_;
    state["recordedLines"] = recorded_.size();
    return state;
}

std::string WebSession::shotPNG() const { return Shot::renderPNG(); }

} // namespace sim
