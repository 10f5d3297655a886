// corvane-device: the simulated tablet, driven from a script or the terminal.

#include "sim/Driver.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <unistd.h>

namespace {

constexpr const char* kUsage =
    "usage: corvane-device [--device DIR] [--script FILE] [--no-provider] [--pro] [--catalogue FILE]\n"
    "                      [--wallpaper FILE.png]\n"
    "\n"
    "  --device DIR          device folder, created when missing (default ./device)\n"
    "  --script FILE         run the commands of FILE and exit; without it, read them from the terminal\n"
    "  --no-provider         the app-information provider is not installed\n"
    "  --pro                 the Pro edition of the enforcer is installed\n"
    "  --catalogue FILE      catalogue for the provider to serve\n"
    "  --wallpaper FILE.png  install FILE.png as the saved wallpaper of the grid pages\n"
    "  --help                show this text\n"
    "\n"
    "Type \"help\" at the prompt for the commands.\n";

int usageError(const std::string& message) {
    std::cerr << "corvane-device: " << message << "\n(corvane-device --help shows the options)\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    sim::SimDeviceOptions options;
    std::string script;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--device") {
            if (!value(options.folder) || options.folder.empty()) return usageError("--device needs a folder");
        } else if (arg == "--script") {
            if (!value(script) || script.empty()) return usageError("--script needs a file");
        } else if (arg == "--catalogue") {
            if (!value(options.cataloguePath) || options.cataloguePath.empty()) return usageError("--catalogue needs a file");
        } else if (arg == "--wallpaper") {
            if (!value(options.wallpaperPath) || options.wallpaperPath.empty()) return usageError("--wallpaper needs a file");
        } else if (arg == "--no-provider") {
            options.noProvider = true;
        } else if (arg == "--pro") {
            options.pro = true;
        } else {
            return usageError("unknown option \"" + arg + "\"");
        }
    }

    std::ifstream scriptFile;
    if (!script.empty()) {
        scriptFile.open(script);
        if (!scriptFile) {
            std::cerr << "corvane-device: cannot read script " << script << ": " << std::strerror(errno) << "\n";
            return 1;
        }
    }

    try {
        sim::Driver driver(options);
        if (!script.empty()) return driver.runScript(scriptFile, script, std::cout, std::cerr);
        return driver.runInteractive(STDIN_FILENO, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "corvane-device: " << e.what() << "\n";
        return 1;
    }
}
