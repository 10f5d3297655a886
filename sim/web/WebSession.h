#pragma once
// The device side of the web page: one driver, the clock following the wall
// clock, and the recording of a person's actions as a driver script. The page
// holds no product logic: each click, key and button arrives here as the driver
// command line a script would hold, and runs through the driver as a script's
// line does. Not thread-safe: the server calls it under one lock.

#include "sim/Driver.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

class WebSession {
public:
    struct Outcome {
        // Done; Malformed (no command line); Refused (not a person's action);
        // Failed (the driver's error: it names nothing on the screen, say).
        enum class Kind { Done, Malformed, Refused, Failed };
        Kind kind = Kind::Malformed;
        bool ok = false;
        std::string output;
        std::string error;
        // The line run: a drag's meaning (`move ...` or `scroll ...`), else the line.
        std::string ran;
    };

    WebSession(Driver& driver, Driver::WallClock wallClock = {});

    // Whether a command is one of a person's actions that the page may send.
    // Commands that write files on this machine, stop the device or change the
    // preference file behind the pages' backs are not.
    static bool isPersonAction(const std::string& command);

    // Runs one line after letting the clock catch up; an unknown, refused or
    // failing command changes nothing and is not recorded.
    Outcome run(const std::string& line);

    // Lets virtual time catch up with the wall clock in whole milliseconds, so
    // that a recorded script's waits add up to the same times on playback.
    void followWallClock();
    // Timers are pending or an animation runs: the screen may change by itself.
    bool isBusy() const;
    // Grows whenever what the page shows may have changed.
    std::uint64_t generation() const { return generation_; }

    // What the page shows beside the screen; secrets in the preference file as
    // dots unless showSecrets. withFrames adds the `frames` lines, where every
    // element is drawn (a drawing of its own, so only when asked).
    nlohmann::json state(bool showSecrets, bool withFrames = false) const;
    // The screen as `shot` draws it.
    std::string shotPNG() const;

    void setRecording(bool on);
    bool isRecording() const { return recording_; }
    // The recorded lines with their waits, ending with the wait up to now, so
    // that playback ends at the moment the script was taken.
    std::string script() const;
    // What a person should know of the recording: it started on a device in
    // use, it holds typed text.
    std::vector<std::string> warnings() const;

private:
    // What the page would show, to notice changes made by time passing.
    std::string fingerprint() const;
    void changed();
    void addWait(double seconds);

    Driver& driver_;
    Driver::WallClock wallClock_;
    double lastWall_ = 0;
    double owedSeconds_ = 0;
    std::uint64_t generation_ = 1;
    std::string lastFingerprint_;
    bool recording_ = false;
    double lastRecorded_ = 0;
    std::vector<std::string> recorded_;
    bool lastWasType_ = false;
    bool typedText_ = false;
    bool startedEmpty_ = true;
    std::string instance_;
    mutable std::uint64_t shotGeneration_ = 0;
    mutable std::string shot_;
};

} // namespace sim
