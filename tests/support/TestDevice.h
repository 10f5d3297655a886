#pragma once
// A fresh device folder in a temporary directory for each test, with the run
// loop's clock and the system-wide centre set back to their start.

#include <gtest/gtest.h>

#include <string>

namespace corvane::testing {

class TestDevice {
public:
    TestDevice();
    ~TestDevice();
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;

    const std::string& root() const { return root_; }
    // A device path as a path on this machine.
    std::string host(const std::string& devicePath) const;
    std::string readHostFile(const std::string& devicePath) const;
    void writeHostFile(const std::string& devicePath, const std::string& bytes) const;

private:
    std::string root_;
};

class DeviceTest : public ::testing::Test {
protected:
    TestDevice device;
};

} // namespace corvane::testing
