// The "store" command: the preference file seen and changed through the store
// operations of the settings bundle, the way its pages use them.

#include "platform/foundation/AppContext.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/substrate/Runtime.h"
#include "settings/store/PreferenceStore.h"
#include "sim/Commands.h"
#include "sim/Driver.h"

#include <charconv>
#include <ostream>

namespace sim {

namespace {

using platform::Value;
using Error = std::optional<std::string>;


// The simulator never links the bundle: it is loaded into the Settings app as
// the device does it, and its class operations are found by selector in the
// root class's method table.
constexpr const char* kRootClass = "CorvaneProSettingsAppDelegate";

// Loads the settings bundle through SimDevice::settingsBundle, which opens it only on the first
// call. It then looks up the class method "+selector" on the root class and casts it to Function.
// It returns null with error set when the bundle cannot load or the class or method is missing.
// Function must be the pointer type the bundle's method really has, because reinterpret_cast
// checks nothing.
template <class Function>
Function storeOperation(SimDevice& device, const char* selector, std::string& error) {
    void* bundle = device.settingsBundle(&error);
    if (!bundle) {
        // settingsBundle has already put the loader's reason, or its own fallback text, into
        // error; it is only prefixed here.
        error = "cannot load the settings bundle: " + error;
        return nullptr;
    }
    // A loaded bundle may still register no class of that name; the lookup is then skipped and the
    // missing-operation message below is given.
    auto* cls = platform::runtime::Class::named(kRootClass);
    // Class methods are keyed with a leading "+", so "writeDictToSave:" is looked up as
    // "+writeDictToSave:".
    auto operation = reinterpret_cast<Function>(cls ? cls->lookup(std::string("+") + selector) : nullptr);
    if (!operation) error = std::string("the settings bundle has no store operation ") + selector;
    return operation;
}

// "true" and "false" are booleans, digits an integer, anything else a string.
Error parseValue(const std::string& text, Value& value) {
    // The comparison is case-sensitive: "True" stays a string.
    if (text == "true" || text == "false") {
        value = Value(text == "true");
        return std::nullopt;
    }
    // Only unsigned decimal digits make an integer. "-5" and "4.5" stay strings, "007" becomes 7,
    // and an empty text is a string.
    bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) {
        value = Value(text);
        return std::nullopt;
    }
    std::int64_t number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Twenty nines are all digits but overflow std::int64_t; from_chars then reports out of range,
    // and the value is refused rather than kept as text.
    if (ec != std::errc() || end != text.data() + text.size()) return "store set: " + text + " is too large for an integer";
    value = Value(number);
    return std::nullopt;
}

// Reads the preference file directly instead of through the bundle. It needs no bundle and no
// Settings scope. A missing or unreadable file is printed as a note, not returned as an error.
Error showFile(std::ostream& out) {
    if (!platform::FileManager::fileExists(corvane::kPreferencePath)) {
        out << "(no preference file)\n";
        return std::nullopt;
    }
    auto dict = platform::readDictionaryFile(corvane::kPreferencePath);
    if (!dict) out << "(unreadable preference file)\n";
    else out << Value(std::move(*dict)).description() << "\n";
    return std::nullopt;
}

} // namespace

void registerStoreCommands(Driver& driver) {
    driver.addCommand("store",
                      "store                    print the preference file\n"
                      "store get KEY [bool]     read one preference as stored (as a boolean: 1 or 0), or (absent)\n"
                      "store set KEY VALUE      write one preference (true/false, digits as an integer, else text)\n"
                      "store remove KEY         remove one preference",
                      [&driver](const Driver::Arguments& args, std::ostream& out) -> Error {
        // With no arguments the file is printed before the Settings scope is entered or the bundle
        // is loaded.
        if (args.empty()) return showFile(out);
        SimDevice& device = driver.device();
        // The store belongs to the Settings app; its operations run there.
        platform::AppContext::Scope scope(device.app("Settings"));
        // Filled by storeOperation only when it returns null.
        std::string error;
        const std::string& verb = args[0];

        if (verb == "get") {
            // args[0] is the verb, so "store get KEY" has size 2 and "store get KEY bool" has size
            // 3. The counts are checked before storeOperation, so a usage error never loads the
            // bundle.
            if (args.size() < 2 || args.size() > 3) return "usage: store get KEY [bool]";
            if (args.size() == 3 && args[2] != "bool") return "store get: \"" + args[2] + "\" should be \"bool\" or left out";
            auto get = storeOperation<corvane::GetObjectWithKeyFunction>(device, "getObjectWithKey:isBool:", error);
            if (!get) return error;
            // The flag is true only when "bool" was given. A key the file lacks comes back absent
            // and prints "(absent)".
            Value value = get(args[1], args.size() == 3);
            out << (value.isAbsent() ? "(absent)" : value.description()) << "\n";
            return std::nullopt;
        }
        if (verb == "set") {
            if (args.size() != 3) return "usage: store set KEY VALUE";
            Value value;
            if (auto bad = parseValue(args[2], value)) return bad;
            auto write = storeOperation<corvane::WriteDictToSaveFunction>(device, "writeDictToSave:", error);
            if (!write) return error;
            // A false return means nothing was saved; the key is named in the message.
            if (!write(platform::Dictionary{{args[1], value}}))
                return "store set: " + args[1] + " was not saved (the preference file is damaged or cannot be written)";
            return std::nullopt;
        }
        if (verb == "remove") {
            if (args.size() != 2) return "usage: store remove KEY";
            auto remove = storeOperation<corvane::RemoveObjectForMyKeyFunction>(device, "removeObjectForMyKey:", error);
            if (!remove) return error;
            if (!remove(args[1]))
                return "store remove: " + args[1] +
                       " was not removed (the preference file is damaged or cannot be written)";
            return std::nullopt;
        }
        // Any other first word, such as "list", ends here. The scope's destructor still leaves the
        // Settings context on return.
        return "store: unknown action \"" + verb + "\" (get, set or remove)";
    });
}

} // namespace sim
