// The web server under what people and other pages do to it, on 127.0.0.1:
// open update streams, slow senders and idle sockets do not keep the page and
// its state from answering within a second; oversized bodies and headers are
// refused before the server's memory grows with them; waits too long for the
// clock are refused and the clock stays finite. Every loop is bounded.

#include "reliability/Child.h"
#include "sim/web/WebServer.h"
#include "support/RawHttp.h"
#include "support/TestDevice.h"

#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime has it; g++ ships no header that declares it.
extern "C" void __sanitizer_purge_allocator();
#endif
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace corvane::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Parses the VmRSS line of /proc/self/status, whose value is in kB. stol skips the spaces after
// the label and stops at " kB". The function returns 0 when the line is missing.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

class WebLoadTest : public DeviceTest {
protected:
    std::unique_ptr<sim::Driver> driver;
    std::unique_ptr<sim::WebServer> server;
    std::thread serving;
    std::string host;

    // Binding port 0 lets the system choose a free port. bind returns nullopt on success. serve
    // then runs on its own thread until TearDown.
    void SetUp() override {
        sim::SimDeviceOptions options;
        options.folder = device.root();
        driver = std::make_unique<sim::Driver>(options);
        server = std::make_unique<sim::WebServer>(*driver, CORVANE_SOURCE_DIR "/sim/web/page");
        ASSERT_EQ(server->bind(0), std::nullopt);
        serving = std::thread([this] { server->serve(); });
        // The Host header carries the port actually bound and is reused by every request.
        host = "Host: 127.0.0.1:" + std::to_string(server->port()) + "\r\n";
    }
    void TearDown() override {
        // stop is called first so that serve can return and the join can finish.
        server->stop();
        if (serving.joinable()) serving.join();
    }
    std::string get(const std::string& path) { return rawExchange(server->port(), "GET " + path + " HTTP/1.1\r\n" + host + "\r\n", 3000); }
    // Sends {"line": line} as a JSON body with a Content-Length computed from the dumped text.
    std::string command(const std::string& line) {
        std::string body = nlohmann::json{{"line", line}}.dump();
        return rawExchange(server->port(), "POST /api/command HTTP/1.1\r\n" + host +
                                            "Content-Type: application/json\r\nContent-Length: " +
                                            std::to_string(body.size()) + "\r\n\r\n" + body);
    }
};

TEST_F(WebLoadTest, StreamsSlowSendersAndIdleSocketsStarveNobody) {
    // In total, 140 sockets stay open: 50 streams, 50 slow senders and 40 idle. Twelve rounds of
    // two requests each give 24 timed requests, each of which must finish under a second.
    constexpr int kStreams = 50, kSlow = 50, kIdle = 40, kRounds = 12;
    std::vector<int> held;
    for (int i = 0; i < kStreams; ++i) {
        int fd = connectTo(server->port());
        ASSERT_GE(fd, 0);
        // Each connection asks for the update stream and is then left open.
        std::string request = "GET /api/updates HTTP/1.1\r\n" + host + "\r\n";
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        held.push_back(fd);
    }
    std::vector<int> slow;
    for (int i = 0; i < kSlow; ++i) {
        int fd = connectTo(server->port());
        ASSERT_GE(fd, 0);
        ::send(fd, "GET / HTTP/1.1\r\n", 16, MSG_NOSIGNAL);
        slow.push_back(fd);
    }
    // Idle sockets connect and send nothing.
    for (int i = 0; i < kIdle; ++i) held.push_back(connectTo(server->port()));

    double slowest = 0;
    int answered = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (const char* path : {"/", "/api/state"}) {
            auto start = Clock::now();
            std::string answer = get(path);
            double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            EXPECT_EQ(statusOf(answer), 200) << path;
            EXPECT_LT(seconds, 1.0) << path << " in round " << round;
            slowest = std::max(slowest, seconds);
            ++answered;
        }
        // The slow senders go on with one header line each, now and then.
        for (int fd : slow) ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // The streams were all taken and are still open.
    int streaming = 0;
    for (int i = 0; i < kStreams; ++i) {
        char buffer[512];
        // MSG_DONTWAIT reads only what has already arrived. The event-stream header must therefore
        // have been sent during the rounds, and it is looked for in the first 512 bytes.
        ssize_t n = ::recv(held[static_cast<std::size_t>(i)], buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0 && std::string(buffer, static_cast<std::size_t>(n)).find("text/event-stream") != std::string::npos) ++streaming;
    }
    EXPECT_EQ(streaming, kStreams);
    for (int fd : held) ::close(fd);
    for (int fd : slow) ::close(fd);
    recordResult("web server: streams, slow senders, idle sockets",
                 std::to_string(kStreams) + " streams, " + std::to_string(kSlow) + " slow senders, " +
                     std::to_string(kIdle) + " idle sockets; " + std::to_string(answered) + " requests, slowest " +
                     std::to_string(static_cast<int>(std::ceil(slowest * 1000))) + " ms",
                 0, kStreams + kSlow + kIdle, 0);
}

TEST_F(WebLoadTest, HugeBodiesAndHeadersAreRefusedBeforeMemoryIsSpent) {
    // Memory is measured before the large request strings exist. They are built and freed inside
    // the block below.
    const long before = residentKiB();
    {
        std::string chunked = "POST /api/command HTTP/1.1\r\n" + host +
                              "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
        // In chunked encoding the size line is hex, so 100000 means 0x100000 bytes, which is 1
        // MiB. Sixty-four chunks make 64 MiB.
        std::string chunk = "100000\r\n" + std::string(0x100000, 'x') + "\r\n";
        for (int i = 0; i < 64; ++i) chunked += chunk; // 64 MiB offered
        struct Case {
            const char* what;
            std::string bytes;
            int status;
        };
        std::string manyHeaders = "GET /api/state HTTP/1.1\r\n" + host;
        // 200,000 lines of 6 bytes each, about 1.2 MB of headers.
        for (int i = 0; i < 200000; ++i) manyHeaders += "A: b\r\n";
        // 411 means a length is required, so the chunked body is refused. 431 means the header
        // fields are too large, which covers both a single huge line and too many small ones.
        const Case cases[] = {
            {"a 64 MiB chunked body", chunked, 411},
            {"a 64 MiB header line", "GET / HTTP/1.1\r\nX: " + std::string(64 << 20, 'a') + "\r\n\r\n", 431},
            {"200,000 small headers", manyHeaders, 431},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(statusOf(rawExchange(server->port(), c.bytes)), c.status);
    }
    }
    // What the cases themselves held is freed before the measure (large blocks go back to the system;
    // under AddressSanitizer they wait in its quarantine until it is purged).
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_purge_allocator();
#endif
    const long after = residentKiB();
    // 32 × 1024 KiB is 32 MiB of allowed growth, half of any single 64 MiB case.
    EXPECT_LT(after - before, 32 * 1024) << "the server kept what it refused (" << before << " KiB, then " << after << " KiB)";
    // After the refusals, the server must still answer a normal request.
    EXPECT_EQ(statusOf(get("/api/state")), 200);
    // Growth is converted from KiB to MiB and clamped at zero, since resident memory can shrink.
    recordResult("web server: oversized requests", "64 MiB chunked body, 64 MiB header line, 200,000 headers; resident growth " +
                                                       std::to_string(std::max(0L, after - before) / 1024) + " MiB",
                 0, 3, 0);
}

TEST_F(WebLoadTest, WaitsTooLongForTheClockAreRefusedAndItStaysFinite) {
    // 86401 is one second past the largest accepted wait. "inf" and "1e400" both denote an
    // infinite or overflowing value. The same huge wait is sent twice, and each attempt is refused
    // alike.
    for (const char* line : {"wait 1.7e308", "wait 1.7e308", "wait 86401", "wait inf", "wait 1e400"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(statusOf(command(line)), 422);
    }
    // Two waits of exactly one day are accepted.
    EXPECT_EQ(statusOf(command("wait 86400")), 200);
    EXPECT_EQ(statusOf(command("wait 86400")), 200);
    std::string state = get("/api/state");
    // The body starts after the blank line. Parsing without exceptions yields a discarded value on
    // bad JSON, which fails the is_object check.
    auto body = nlohmann::json::parse(state.substr(state.find("\r\n\r\n") + 4), nullptr, false);
    ASSERT_TRUE(body.is_object()) << state.substr(0, 300);
    ASSERT_TRUE(body["clock"].is_number()) << body["clock"].dump();
    EXPECT_TRUE(std::isfinite(body["clock"].get<double>()));
    // The two accepted waits add up to 2 × 86400 = 172800 seconds, so the clock must be at least
    // that.
    EXPECT_GE(body["clock"].get<double>(), 172800);
}

} // namespace
} // namespace corvane::testing
