#pragma once
// A small object runtime: classes with names and superclasses, and per-class
// method tables for the methods that injected libraries may replace. Objects of
// the platform that take part (view controllers, popovers, the Camera page) send
// those methods through the table, so a replacement installed on a class reaches
// every instance of it and of its subclasses in every app of the process.

#include <map>
#include <memory>
#include <string>

namespace platform::runtime {

// An implementation as stored in a method table; each selector has one fixed
// signature, and callers cast to it.
using IMP = void (*)();

class Class {
public:
    // The class of that name, made on first use with the given superclass.
    static Class& define(const std::string& name, const std::string& superclassName = "");
    // Null when no class of that name exists.
    static Class* named(const std::string& name);

    const std::string& name() const { return name_; }
    Class* superclass() const { return superclass_; }
    bool isSubclassOf(const Class& other) const;

    // The implementation for the selector, looked up through the superclasses.
    IMP lookup(const std::string& selector) const;
    // This class's own entry, without superclasses.
    IMP ownMethod(const std::string& selector) const;
    void setMethod(const std::string& selector, IMP imp);

private:
    Class(std::string name, Class* superclass) : name_(std::move(name)), superclass_(superclass) {}
    std::string name_;
    Class* superclass_;
    std::map<std::string, IMP> methods_;
};

// Base of every object that has a runtime class. Shared ownership, as the
// platform hands objects around.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object() = default;
    // The exact class of the object.
    virtual const Class& objectClass() const;
    const std::string& className() const { return objectClass().name(); }
    bool isKindOfClass(const std::string& name) const;

    template <class T>
    std::shared_ptr<T> sharedAs() {
        return std::dynamic_pointer_cast<T>(weak_from_this().lock());
    }

protected:
    template <class Fn>
    Fn method(const char* selector) const {
        return reinterpret_cast<Fn>(objectClass().lookup(selector));
    }
};

} // namespace platform::runtime

// Replaces the class's implementation for the selector and stores the previous one
// (found through the superclasses) in *slot.
void MSHookMessageEx(platform::runtime::Class* cls, const char* selector, platform::runtime::IMP replacement,
                     platform::runtime::IMP* slot);
