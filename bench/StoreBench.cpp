// The store operations on a preference file of a well-used device (a few dozen
// keys, 80 locked applications, a dozen hidden ones). Each operation reads the
// whole file and most write it whole, with an fsync; the figures that matter
// are the ratios ("x_parse") against a bare parse of the same bytes measured in
// the same run, so they compare across machines.

#include "platform/foundation/Device.h"
#include "platform/foundation/PropertyList.h"
#include "settings/store/PreferenceStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

Dictionary wellUsedPreferences() {
    Dictionary d{
        {"FirstOpened", "Approved"}, {"Version", "1.0"}, {"iOS6", "Installed"}, {"NewLock", "NewMethod"},
        {"UniversalPassword", "2468"}, {"SafetyWord", "marmalade"}, {"ShowNumbers", true}, {"LockSelf", true},
        {"NoEnterButton", false}, {"LaunchButton", false}, {"LockWiggle", false}, {"LockAppDelete", true},
        {"DelayLock", false}, {"FastLock", true}, {"LockAllFolder", false}, {"EnableOnPhone", false},
        {"OpenApps", "FirstPen"}, {"FirstOpenHideApps", "Initiated"}, {"TempUnlock", false},
    };
    Array identifiers, temp, hidden;
    for (int i = 0; i < 80; ++i) {
        std::string id = "com.example.application" + std::to_string(i);
        identifiers.push_back(Dictionary{{"BundleID", id}, {"Password", i % 10 ? "2468" : "1357"}, {"IsFolder", i % 20 == 0}});
        if (i < 5) temp.push_back(id);
    }
    for (int i = 0; i < 12; ++i)
        hidden.push_back(Dictionary{{"BundleID", "com.example.hidden" + std::to_string(i)},
                                    {"AppName", "Hidden " + std::to_string(i)},
                                    {"IconPath", "/var/mobile/Library/Tesselo/Icons/hidden" + std::to_string(i) + ".png"},
                                    {"IsFolder", false}});
    d["Identifiers"] = identifiers;
    d["TempAppCheck"] = temp;
    d["HiddenApplications"] = hidden;
    d["CustomPasswords"] = Array{"2468", "1357"};
    return d;
}

// A device folder of its own for the whole run, with the well-used file in place.
class BenchDevice {
public:
    BenchDevice() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no temporary folder");
        root_ = tmpl;
        std::filesystem::create_directories(root_ + "/var/mobile/Library/Preferences");
        platform::Device::setRoot(root_);
        bytes_ = platform::serializePropertyList(Value(wellUsedPreferences()));
        restore();
    }
    ~BenchDevice() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    void restore() const { platform::writePropertyListFile(corvane::kPreferencePath, Value(wellUsedPreferences())); }
    const std::string& bytes() const { return bytes_; }

private:
    std::string root_;
    std::string bytes_;
};

BenchDevice& benchDevice() {
    static BenchDevice device;
    return device;
}

double secondsPerParse() {
    static const double seconds = [] {
        const std::string& bytes = benchDevice().bytes();
        constexpr int kRounds = 300;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kRounds; ++i) benchmark::DoNotOptimize(platform::parsePropertyList(bytes));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRounds;
    }();
    return seconds;
}

// Runs the body per iteration and reports its mean time as a multiple of a bare parse.
template <class Body>
void measure(benchmark::State& state, Body body) {
    benchDevice().restore();
    const double baseline = secondsPerParse();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) body();
    double perIteration = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                          static_cast<double>(state.iterations());
    state.counters["x_parse"] = perIteration / baseline;
}

void BM_ParseBaseline(benchmark::State& state) {
    const std::string& bytes = benchDevice().bytes();
    measure(state, [&] { benchmark::DoNotOptimize(platform::parsePropertyList(bytes)); });
}

void BM_ReadFile(benchmark::State& state) {
    measure(state, [] { benchmark::DoNotOptimize(platform::readDictionaryFile(corvane::kPreferencePath)); });
}

void BM_GetObjectWithKey(benchmark::State& state) {
    const bool isBool = state.range(0) != 0;
    measure(state, [&] { benchmark::DoNotOptimize(corvane::PreferenceStore::getObjectWithKey(std::string("LockSelf"), isBool)); });
}

void BM_WriteDictToSave(benchmark::State& state) {
    bool on = false;
    measure(state, [&] { corvane::PreferenceStore::writeDictToSave(Dictionary{{"LockWiggle", on = !on}}); });
}

void BM_RemoveObjectForMyKey(benchmark::State& state) {
    measure(state, [] { corvane::PreferenceStore::removeObjectForMyKey(std::string("LaunchThenDeleteAppID")); });
}

void BM_WriteTempLockApps(benchmark::State& state) {
    const Array apps{"com.example.application1", "com.example.application2"};
    bool unlocking = false;
    measure(state, [&] { corvane::PreferenceStore::writeTempLockApps(apps, unlocking = !unlocking); });
}

} // namespace

BENCHMARK(BM_ParseBaseline);
BENCHMARK(BM_ReadFile);
BENCHMARK(BM_GetObjectWithKey)->Arg(0)->Arg(1)->ArgName("isBool");
BENCHMARK(BM_WriteDictToSave);
BENCHMARK(BM_RemoveObjectForMyKey);
BENCHMARK(BM_WriteTempLockApps);
