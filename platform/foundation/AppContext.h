#pragma once
// One simulated app of the device. Each app has its own default notification
// centre and its own application objects; work delivered to an app (a timer it
// scheduled, a system-wide notification it observes, a touch) runs with its
// context current, so that "the default centre" means that app's.

#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>

namespace platform {

class NotificationCenter;

class AppContext {
public:
    explicit AppContext(std::string name);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    const std::string& name() const { return name_; }
    NotificationCenter& notificationCenter() { return *center_; }

    // The context whose work is running now; a process-wide one when no app was made current.
    static AppContext& current();

    // Makes a context current for the lifetime of the scope.
    class Scope {
    public:
        explicit Scope(AppContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        AppContext* previous_;
    };

    // Per-app objects of the layers above (the application object, its windows):
    // made on first use and destroyed with the context.
    template <class T>
    T& attachment() {
        auto& slot = attachments_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *std::static_pointer_cast<T>(slot);
    }

private:
    std::string name_;
    std::unique_ptr<NotificationCenter> center_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> attachments_;
};

} // namespace platform
