// The store on preference files of 10, 1,000 and 10,000 lock entries: a one-key
// merge (writeDictToSave:), a read of one key (getObjectWithKey:isBool:) and the
// I/O floor of a merge on the same bytes in the same folder: read the file, write
// it whole to a temporary file beside it, fsync, rename (the store's own atomic
// replace). bench.sh runs this with plistlib's merge of the same files
// (bench/plistlib_merge.py) and writes the table of ratios to bench/README.md.
//
// The files live in CORVANE_BENCH_FOLDER (default: the working folder), never in
// the system's temporary folder, which may be memory and make fsync free.

#include "platform/foundation/Device.h"
#include "platform/foundation/PropertyList.h"
#include "settings/store/PreferenceStore.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <new>
#include <stdexcept>

using platform::Array;
using platform::Dictionary;
using platform::Value;

// ---- Heap accounting, for the peak memory of a merge.

namespace {
std::size_t gHeapNow = 0, gHeapPeak = 0;

void* counted(std::size_t size) {
    void* p = std::malloc(size ? size : 1);
    if (p) {
        gHeapNow += malloc_usable_size(p);
        if (gHeapNow > gHeapPeak) gHeapPeak = gHeapNow;
    }
    return p;
}

void uncounted(void* p) {
    if (!p) return;
    gHeapNow -= malloc_usable_size(p);
    std::free(p);
}
} // namespace

void* operator new(std::size_t size) {
    if (void* p = counted(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, std::size_t) noexcept { uncounted(p); }
void operator delete[](void* p, std::size_t) noexcept { uncounted(p); }

namespace {

Dictionary preferences(int lockEntries) {
    Dictionary d{
        {"FirstOpened", "Approved"}, {"Version", "1.0"}, {"iOS6", "Installed"}, {"NewLock", "NewMethod"},
        {"UniversalPassword", "2468"}, {"SafetyWord", "marmalade"}, {"ShowNumbers", true}, {"LockSelf", true},
        {"NoEnterButton", false}, {"LaunchButton", false}, {"LockWiggle", false}, {"LockAppDelete", true},
        {"DelayLock", false}, {"FastLock", true}, {"LockAllFolder", false}, {"EnableOnPhone", false},
        {"OpenApps", "FirstPen"}, {"FirstOpenHideApps", "Initiated"}, {"TempUnlock", false},
    };
    Array identifiers, temp, hidden;
    for (int i = 0; i < lockEntries; ++i) {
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

// One device folder for the run, on disk, and a copy of each file for plistlib.
class BenchDevice {
public:
    BenchDevice() {
        const char* folder = std::getenv("CORVANE_BENCH_FOLDER");
        base_ = folder && *folder ? folder : std::filesystem::current_path().string();
        std::filesystem::create_directories(base_);
        std::string tmpl = base_ + "/corvane-bench-XXXXXX";
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("no folder for the benchmark");
        root_ = tmpl;
        std::filesystem::create_directories(root_ + "/var/mobile/Library/Preferences");
        platform::Device::setRoot(root_);
        for (int n : {10, 1000, 10000}) {
            std::ofstream(base_ + "/prefs-" + std::to_string(n) + ".plist", std::ios::binary)
                << platform::serializePropertyList(preferences(n));
        }
    }
    ~BenchDevice() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // Puts the file of n lock entries in place; its size in bytes.
    std::size_t use(int n) {
        std::string bytes = platform::serializePropertyList(preferences(n));
        platform::writeFileAtomically(platform::Device::hostPath(corvane::kPreferencePath), bytes);
        return bytes.size();
    }

private:
    std::string base_, root_;
};

BenchDevice& benchDevice() {
    static BenchDevice device;
    return device;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void BM_IoFloor(benchmark::State& state) {
    benchDevice().use(static_cast<int>(state.range(0)));
    const std::string path = platform::Device::hostPath(corvane::kPreferencePath);
    for (auto _ : state) {
        std::string bytes = readWhole(path);
        if (!platform::writeFileAtomically(path, bytes)) state.SkipWithError("write failed");
    }
}

void BM_Merge(benchmark::State& state) {
    const std::size_t fileBytes = benchDevice().use(static_cast<int>(state.range(0)));
    bool on = false;
    for (auto _ : state) corvane::PreferenceStore::writeDictToSave(Dictionary{{"LockWiggle", on = !on}});

    // Peak heap of one merge over what the process held before it.
    const std::size_t baseline = gHeapNow;
    gHeapPeak = gHeapNow;
    corvane::PreferenceStore::writeDictToSave(Dictionary{{"LockWiggle", on = !on}});
    state.counters["peak_x_file"] = static_cast<double>(gHeapPeak - baseline) / static_cast<double>(fileBytes);
    state.counters["file_bytes"] = static_cast<double>(fileBytes);
}

void BM_ReadKey(benchmark::State& state) {
    benchDevice().use(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(corvane::PreferenceStore::getObjectWithKey(std::string("LockSelf"), true));
}

void BM_Parse(benchmark::State& state) {
    const std::string bytes = platform::serializePropertyList(preferences(static_cast<int>(state.range(0))));
    for (auto _ : state) benchmark::DoNotOptimize(platform::parsePropertyList(bytes));
}

void BM_Serialize(benchmark::State& state) {
    const Dictionary prefs = preferences(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(platform::serializePropertyList(prefs));
}

} // namespace

BENCHMARK(BM_IoFloor)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadKey)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Serialize)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // pugixml's own allocations count too.
    pugi::set_memory_management_functions(counted, uncounted);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
