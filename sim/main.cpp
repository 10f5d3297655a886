// corvane-device: the simulated tablet, in a web page, driven from a script or
// from the terminal.

#include "sim/Driver.h"
#include "sim/web/WebServer.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Messages name the command the person ran: ./run.sh starts the program under
// its own name.
std::string program = "corvane-device";

// A reset from the web page starts this program again in place: the device
// folder's lock and the listening socket are kept open across the start, named
// here, so that no other process takes the folder and the page's address keeps
// answering (connections wait in the socket's queue meanwhile).
constexpr const char* kRestartVariable = "CORVANE_DEVICE_RESTART";

constexpr const char* kUsage =
    "usage: PROGRAM [--device DIR] [--port N | --script FILE | --terminal] [--reset]\n"
    "       [--no-provider] [--pro] [--catalogue FILE] [--wallpaper FILE.png] [--verbose]\n"
    "\n"
    "Without --script or --terminal the device is shown in a web page at\n"
    "http://127.0.0.1:8080 until interrupted.\n"
    "\n"
    "  --device DIR          device folder, created when missing (default ./device); a\n"
    "                        folder that holds other files is refused\n"
    "  --port N              the web page's port on 127.0.0.1 (default 8080; 0: any free port)\n"
    "  --verbose             print each request to the web page on one line\n"
    "  --script FILE         run the commands of FILE and exit\n"
    "  --terminal            read the commands from the terminal\n"
    "  --reset               start over from an empty device, after a confirmation\n"
    "                        (only a folder marked as a device is emptied)\n"
    "  --no-provider         the app-information provider is not installed\n"
    "  --pro                 the Pro edition of the enforcer is installed\n"
    "  --catalogue FILE      catalogue for the provider to serve\n"
    "  --wallpaper FILE.png  install FILE.png as the saved wallpaper of the grid pages\n"
    "  --help                show this text\n"
    "\n"
    "Type \"help\" at the prompt for the commands.\n";

int usageError(const std::string& message) {
    std::cerr << program << ": " << message << "\n(" << program << " --help shows the options)\n";
    return 2;
}

// The person confirms on the terminal; without one there is nobody to ask.
bool confirmReset(const std::string& folder) {
    if (!::isatty(STDIN_FILENO)) {
        std::cerr << program << ": --reset asks for a confirmation on a terminal\n";
        return false;
    }
    std::cerr << "Everything in " << folder << " is deleted and the device starts empty. Type yes to go on: " << std::flush;
    std::string answer;
    std::getline(std::cin, answer);
    return answer == "yes";
}

int serveWeb(sim::SimDeviceOptions options, int port, int inheritedListener, bool verbose, char** argv) {
    // Interrupts are taken by a thread of their own, which ends the server.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    bool reset = false;
    int listener = -1;
    {
        sim::Driver driver(options);
        sim::WebServer server(driver, CORVANE_WEB_PAGE);
        auto error = inheritedListener >= 0 ? server.adopt(inheritedListener) : server.bind(port);
        if (error) {
            std::cerr << program << ": " << *error << "\n";
            return 1;
        }
        if (verbose) {
            auto mutex = std::make_shared<std::mutex>();
            server.setLog([mutex](const std::string& line) {
                std::lock_guard lock(*mutex);
                std::cerr << line << std::endl;
            });
        }
        std::thread([&server, signals] {
            int received = 0;
            sigwait(&signals, &received);
            server.stop();
        }).detach();
        std::cout << "The simulated tablet is at http://" << sim::WebServer::kAddress << ":" << server.port()
                  << "/ (device folder " << driver.device().folder() << "). Ctrl-C ends it." << std::endl;
        server.serve();
        reset = server.resetRequested();
        if (reset) listener = server.releaseListener();
    }
    if (!reset) return 0;
    // Reset from the page, confirmed there: the device starts over from an empty
    // folder in a fresh process, as a person switching it off and on would.
    if (auto error = sim::DeviceFolder::erase(options.takenFolder->path())) {
        std::cerr << program << ": cannot reset: " << *error << "\n";
        return 1;
    }
    std::cout << "The device starts over from an empty folder." << std::endl;
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
    int lock = options.takenFolder->lockDescriptor();
    // Only these two outlive the start: every other descriptor is close-on-exec.
    for (int fd : {lock, listener})
        if (fd >= 0) ::fcntl(fd, F_SETFD, 0);
    std::string kept = std::to_string(lock) + " " + std::to_string(listener);
    ::setenv(kRestartVariable, kept.c_str(), 1);
    std::vector<char*> again;
    for (char** a = argv; *a; ++a)
        if (std::strcmp(*a, "--reset") != 0) again.push_back(*a);
    again.push_back(nullptr);
    ::execv("/proc/self/exe", again.data());
    std::cerr << program << ": cannot start again: " << std::strerror(errno) << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 0 && std::filesystem::path(argv[0]).filename() == "run.sh") program = argv[0];
    sim::SimDeviceOptions options;
    std::string script;
    bool terminal = false, reset = false, portGiven = false, verbose = false;
    // Kept open by the run before a reset from the page (see kRestartVariable).
    int inheritedLock = -1, inheritedListener = -1;
    if (const char* kept = std::getenv(kRestartVariable)) {
        std::sscanf(kept, "%d %d", &inheritedLock, &inheritedListener);
        ::unsetenv(kRestartVariable);
    }
    int port = 8080;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            std::string usage = kUsage;
            usage.replace(usage.find("PROGRAM"), 7, program);
            std::cout << usage;
            return 0;
        } else if (arg == "--device") {
            if (!value(options.folder) || options.folder.empty()) return usageError("--device needs a folder");
        } else if (arg == "--script") {
            if (!value(script) || script.empty()) return usageError("--script needs a file");
        } else if (arg == "--terminal") {
            terminal = true;
        } else if (arg == "--port") {
            std::string text;
            if (!value(text)) return usageError("--port needs a number");
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
            if (ec != std::errc() || end != text.data() + text.size() || port < 0 || port > 65535)
                return usageError("--port needs a number from 0 to 65535, not \"" + text + "\"");
            portGiven = true;
        } else if (arg == "--reset") {
            reset = true;
        } else if (arg == "--catalogue") {
            if (!value(options.cataloguePath) || options.cataloguePath.empty()) return usageError("--catalogue needs a file");
        } else if (arg == "--wallpaper") {
            if (!value(options.wallpaperPath) || options.wallpaperPath.empty()) return usageError("--wallpaper needs a file");
        } else if (arg == "--no-provider") {
            options.noProvider = true;
        } else if (arg == "--pro") {
            options.pro = true;
        } else if (arg == "--verbose") {
            verbose = true;
        } else {
            return usageError("unknown option \"" + arg + "\"");
        }
    }
    if (!script.empty() && terminal) return usageError("--script and --terminal exclude each other");
    if (portGiven && (!script.empty() || terminal)) return usageError("--port is for the web page, not with --script or --terminal");

    // The provider serves the file on every request; one that is missing now is
    // probably a mistyped name, which the person should hear of at once.
    if (!options.cataloguePath.empty()) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(options.cataloguePath, error))
            std::cerr << program << ": warning: --catalogue " << options.cataloguePath
                      << " is not a regular file; the provider has no catalogue to serve\n";
    }

    std::ifstream scriptFile;
    if (!script.empty()) {
        scriptFile.open(script);
        if (!scriptFile) {
            std::cerr << program << ": cannot read script " << script << ": " << std::strerror(errno) << "\n";
            return 1;
        }
    }

    if (verbose && (!script.empty() || terminal)) return usageError("--verbose is for the web page, not with --script or --terminal");

    // The folder is this process's from here on, or the start ends: a folder of
    // someone's own files is never laid out, nor one that another process uses.
    try {
        options.takenFolder = std::make_shared<sim::DeviceFolder>(options.folder, inheritedLock);
    } catch (const sim::DeviceFolderRefused& e) {
        std::cerr << program << ": " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << "\n";
        return 1;
    }

    if (reset) {
        if (!confirmReset(options.takenFolder->path())) {
            std::cerr << program << ": the device is left as it is\n";
            return 1;
        }
        if (auto error = sim::DeviceFolder::erase(options.takenFolder->path())) {
            std::cerr << program << ": cannot reset: " << *error << "\n";
            return 1;
        }
    }

    try {
        if (script.empty() && !terminal) return serveWeb(options, port, inheritedListener, verbose, argv);
        sim::Driver driver(options);
        if (!script.empty()) return driver.runScript(scriptFile, script, std::cout, std::cerr);
        return driver.runInteractive(STDIN_FILENO, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << "\n";
        return 1;
    }
}
