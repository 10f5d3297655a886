// The flows a person goes through, at 100, 1,000 and 10,000 applications or lock
// entries (5,000 where a grid page opens), driven through the simulator's driver
// the way the README's scripts drive it: the same taps, sheets and prompts, with
// the provider serving a catalogue of that many applications, each with an icon.
// bench.sh runs this and writes each flow's growth beside it in bench/README.md.
//
// Unless a flow says otherwise every application is locked, one in ten with a
// password of its own. A device is made once per flow and size (outside the
// timing) and every iteration leaves it as it found it. The device folders live
// in CORVANE_BENCH_FOLDER (default: the working folder).

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "sim/Driver.h"
#include "support/SimScripts.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

constexpr const char* kPreferences = "/var/mobile/Library/Preferences/com.zelt.corvane.lite.iPad.plist";
constexpr const char* kIcon = "/var/mobile/Library/Tesselo/Icons/bench.png";

std::string folder() {
    const char* env = std::getenv("CORVANE_BENCH_FOLDER");
    return std::filesystem::absolute(env && *env ? env : ".").string();
}

std::string appName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "App %05d", i);
    return name;
}
std::string bundleID(int i) { return "com.bench.app" + std::to_string(i); }

Value record(int i) {
    return Value(Dictionary{{"AppName", appName(i)}, {"BundleID", bundleID(i)}, {"IconPath", kIcon}, {"IsFolder", false}});
}

struct Shape {
    int apps = 0;        // in the catalogue
    int locked = 0;      // lock entries, of the first applications
    int hidden = 0;      // hidden records, of the first applications
    int unrelated = 0;   // lock entries of applications that are not installed
    bool operator==(const Shape&) const = default;
};

// A device of one shape at the home page, after the first setup.
class Flow {
public:
    Flow(const std::string& name, const Shape& shape) : shape_(shape) {
        std::string root = folder() + "/flow-" + name;
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        std::string catalogue = root + "-catalogue.plist";
        Array records;
        for (int i = 0; i < shape.apps; ++i) records.push_back(record(i));
        if (!platform::writeFileAtomically(catalogue, platform::serializePropertyList(Dictionary{{"ApplicationData", records}})))
            throw std::runtime_error("cannot write " + catalogue);
        sim::SimDeviceOptions options;
        options.folder = root;
        options.cataloguePath = catalogue;
        driver_ = std::make_unique<sim::Driver>(options);
        std::filesystem::create_directories(std::filesystem::path(root + kIcon).parent_path());
        std::filesystem::copy_file(std::string(CORVANE_BUNDLE_RESOURCES) + "/CorvaneLock2.png",
                                   root + kIcon, std::filesystem::copy_options::overwrite_existing);
        run(corvane::testing::kFirstSetupScript);
        writeLocks();
        run("notify zelt.corvanepro.reload.locked.icons\n");
    }

    // Every lock entry and hidden record of the shape, beside what the setup stored.
    void writeLocks() {
        Dictionary prefs = platform::readDictionaryFile(kPreferences).value_or(Dictionary{});
        Array identifiers, hidden;
        for (int i = 0; i < shape_.locked; ++i)
            identifiers.push_back(Dictionary{{"BundleID", bundleID(i)}, {"Password", i % 10 ? "1234" : "9999"}, {"IsFolder", false}});
        for (int i = 0; i < shape_.unrelated; ++i)
            identifiers.push_back(Dictionary{{"BundleID", "com.bench.gone" + std::to_string(i)}, {"Password", "1234"}, {"IsFolder", false}});
        for (int i = 0; i < shape_.hidden; ++i) hidden.push_back(record(i));
        prefs["Identifiers"] = identifiers;
        prefs["HiddenApplications"] = hidden;
        prefs["CustomPasswords"] = Array{Value("9999")};
        prefs["OpenApps"] = "FirstPen";
        prefs["FirstOpenHideApps"] = "Initiated";
        if (!platform::writePropertyListFile(kPreferences, Value(prefs))) throw std::runtime_error("cannot write the preferences");
    }

    void run(const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out, err;
        if (driver_->runScript(in, "bench", out, err) == 0) return;
        std::ostringstream screen;
        driver_->runLine("screen", screen);
        throw std::runtime_error(err.str() + screen.str());
    }
    std::unique_ptr<sim::Driver> release() { return std::move(driver_); }
    const Shape& shape() const { return shape_; }
    bool prepared = false; // what a flow does once before its first iteration is done

private:
    Shape shape_;
    std::unique_ptr<sim::Driver> driver_;
};

// One device per process: the device root is the process's, and the bundle's
// load-time initialiser runs once. It is kept for the flow's repetitions; bench.sh
// runs each flow and size in a process of its own.
// The device of this process; main lets it go before the platform's own objects end.
std::unique_ptr<Flow> current;

Flow& flow(const std::string& name, const Shape& shape) {
    static std::string currentName;
    if (!current) {
        current = std::make_unique<Flow>(name, shape);
        currentName = name;
    } else if (currentName != name || !(current->shape() == shape)) {
        throw std::runtime_error("one flow and size per process: choose it with --benchmark_filter");
    }
    return *current;
}

Shape allLocked(int n) { return Shape{n, n, 0, 0}; }

// Every timed part of a flow runs in here, so that a profile can collect just
// that: valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measured*'
[[gnu::noinline]] void measured(Flow& f, const std::string& script) { f.run(script); }
[[gnu::noinline]] std::unique_ptr<sim::Driver> measuredStart(const sim::SimDeviceOptions& options) {
    return std::make_unique<sim::Driver>(options);
}

// Runs the script timed, then the one that undoes it untimed.
void timedThenUndone(benchmark::State& state, Flow& f, const std::string& timed, const std::string& undo) {
    for (auto _ : state) {
        measured(f, timed);
        state.PauseTiming();
        f.run(undo);
        state.ResumeTiming();
    }
    state.counters["n"] = static_cast<double>(state.range(0));
}

void BM_OpenGrid(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    timedThenUndone(state, flow("grid", allLocked(n)), "tap \"All Applications\"\nwait 1.5\n", "back\n");
}
void BM_OpenGridUnrelatedLocks(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    timedThenUndone(state, flow("grid-unrelated", Shape{n, 0, 0, n}), "tap \"All Applications\"\nwait 1.5\n", "back\n");
}
void BM_CloseGrid(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Flow& f = flow("grid", allLocked(n));
    for (auto _ : state) {
        state.PauseTiming();
        f.run("tap \"All Applications\"\nwait 1.5\n");
        state.ResumeTiming();
        measured(f, "back\n");
    }
}
void BM_OpenHide(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    timedThenUndone(state, flow("hide", allLocked(n)), "tap \"Hide Applications\"\nwait 1.5\n", "back\n");
}
void BM_OpenLaunchHidden(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    timedThenUndone(state, flow("launch", Shape{n, n, n, 0}), "tap \"Launch Hidden Apps\"\nwait 0.5\n", "back\n");
}
// On the open grid, every other application locked: lock the first one (and unlock it, untimed).
void BM_LockOne(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Flow& f = flow("lock-one", allLocked(n));
    const std::string name = appName(0);
    if (!f.prepared) {
        f.run("tap \"All Applications\"\nwait 1.5\ntap \"" + name + "\"\npress \"Unlock\"\nwait 0.5\n");
        f.prepared = true;
    }
    timedThenUndone(state, f, "tap \"" + name + "\"\npress \"Lock\"\nwait 0.5\n",
                    "tap \"" + name + "\"\npress \"Unlock\"\nwait 0.5\n");
}
void BM_LockAll(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    timedThenUndone(state, flow("lock-all", Shape{n, 0, 0, 0}), "tap \"Lock All\"\npress \"Lock All\"\nwait 0.5\n",
                    "tap \"Unlock All\"\npress \"Unlock All\"\nwait 0.5\n");
}
void BM_UnlockAll(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    timedThenUndone(state, flow("unlock-all", allLocked(n)), "tap \"Unlock All\"\npress \"Unlock All\"\nwait 0.5\n",
                    "tap \"Lock All\"\npress \"Lock All\"\nwait 0.5\n");
}
// The locked list: opened, and one application unlocked on it (its row deleted).
void BM_LockedList(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    timedThenUndone(state, flow("locked-list", allLocked(n)), "tap \"All Locked Applications\"\nwait 0.1\n", "tap \"Done\"\n");
}
void BM_LockedListSave(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Flow& f = flow("locked-list-save", allLocked(n));
    for (auto _ : state) {
        state.PauseTiming();
        f.writeLocks();
        f.run("tap \"All Locked Applications\"\nwait 0.1\n");
        state.ResumeTiming();
        measured(f, "delete \"" + appName(0) + "\"\nwait 0.1\n");
        state.PauseTiming();
        f.run("tap \"Done\"\n");
        state.ResumeTiming();
    }
}
// The custom-password groups: built behind the password prompt, then saved.
const std::string kOpenCustom = "tap \"Custom Passwords\"\nwait 0.1\ntype \"1234\"\npress \"Enter\"\nwait 0.2\n";
const std::string kSaveCustom = "tap \"Save\"\nwait 0.1\n";
void BM_CustomGroups(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    timedThenUndone(state, flow("custom", allLocked(n)), kOpenCustom, kSaveCustom);
}
void BM_CustomGroupsSave(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Flow& f = flow("custom-save", allLocked(n));
    for (auto _ : state) {
        state.PauseTiming();
        f.run(kOpenCustom);
        state.ResumeTiming();
        measured(f, kSaveCustom);
    }
}
void BM_PasswordChange(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Flow& f = flow("password", allLocked(n));
    auto change = [](const char* from, const char* to) {
        return std::string("tap \"Change Password\"\ntype \"") + from + "\"\npress \"Enter\"\ntype \"" + to +
               "\"\nreturn\nwait 0.1\npress \"Dismiss\"\nwait 0.1\n";
    };
    timedThenUndone(state, f, change("1234", "5678"), change("5678", "1234"));
}
// The guard in Photos hears that the locks changed and reads them.
void BM_GuardCheck(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Flow& f = flow("guard", Shape{0, 0, 0, n});
    if (!f.prepared) {
        f.run("app Photos\n");
        f.prepared = true;
    }
    for (auto _ : state) measured(f, "notify zelt.cvp.reload.photo.camera\n");
}
// The home-screen companions hear of a change: the enforcer's account and the home screen's icons.
void BM_Companions(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Flow& f = flow("companions", allLocked(n));
    for (auto _ : state)
        measured(f, "notify zelt.corvanepro.reload.locked.icons\nnotify zelt.corvanepro.relayout.screen\n");
}
// The simulator starts on a device that already holds that many locks and applications.
void BM_SimStart(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    Flow& f = flow("start", allLocked(n));
    std::string root = folder() + "/flow-start";
    std::string catalogue = root + "-catalogue.plist";
    f.release().reset();
    for (auto _ : state) {
        sim::SimDeviceOptions options;
        options.folder = root;
        options.cataloguePath = catalogue;
        auto driver = measuredStart(options);
        state.PauseTiming();
        driver.reset();
        state.ResumeTiming();
    }
}
// One observer registered and removed beside n others (each tile registers two names).
void BM_NotificationRegistration(benchmark::State& state) {
    int n = static_cast<int>(state.range(0));
    platform::NotificationCenter center;
    std::vector<int> tiles(static_cast<std::size_t>(n));
    for (auto& tile : tiles) {
        center.addObserver(&tile, "ReloadAppLockedOrNot", [](const platform::Notification&) {});
        center.addObserver(&tile, "ReloadAppHiddenOrNot", [](const platform::Notification&) {});
    }
    int one;
    for (auto _ : state) {
        center.addObserver(&one, "ReloadAppLockedOrNot", [](const platform::Notification&) {});
        center.addObserver(&one, "ReloadAppHiddenOrNot", [](const platform::Notification&) {});
        center.removeObserver(&one);
    }
}

void sizes(benchmark::internal::Benchmark* b, int largest, int iterations) {
    b->Arg(100)->Arg(1000)->Arg(largest)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
}

} // namespace

BENCHMARK(BM_OpenGrid)->Apply([](auto* b) { sizes(b, 5000, 2); });
BENCHMARK(BM_OpenGridUnrelatedLocks)->Apply([](auto* b) { sizes(b, 5000, 2); });
BENCHMARK(BM_CloseGrid)->Apply([](auto* b) { sizes(b, 5000, 2); });
BENCHMARK(BM_OpenHide)->Apply([](auto* b) { sizes(b, 5000, 2); });
BENCHMARK(BM_OpenLaunchHidden)->Apply([](auto* b) { sizes(b, 5000, 2); });
BENCHMARK(BM_LockOne)->Apply([](auto* b) { sizes(b, 10000, 3); });
BENCHMARK(BM_LockAll)->Apply([](auto* b) { sizes(b, 10000, 2); });
BENCHMARK(BM_UnlockAll)->Apply([](auto* b) { sizes(b, 10000, 2); });
BENCHMARK(BM_LockedList)->Apply([](auto* b) { sizes(b, 10000, 2); });
BENCHMARK(BM_LockedListSave)->Apply([](auto* b) { sizes(b, 10000, 2); });
BENCHMARK(BM_CustomGroups)->Apply([](auto* b) { sizes(b, 10000, 2); });
BENCHMARK(BM_CustomGroupsSave)->Apply([](auto* b) { sizes(b, 10000, 2); });
BENCHMARK(BM_PasswordChange)->Apply([](auto* b) { sizes(b, 10000, 3); });
BENCHMARK(BM_GuardCheck)->Apply([](auto* b) { sizes(b, 10000, 5); });
BENCHMARK(BM_Companions)->Apply([](auto* b) { sizes(b, 10000, 3); });
BENCHMARK(BM_SimStart)->Apply([](auto* b) { sizes(b, 10000, 2); });
BENCHMARK(BM_NotificationRegistration)->Apply([](auto* b) {
    b->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
});

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    current.reset();
    benchmark::Shutdown();
    return 0;
}
