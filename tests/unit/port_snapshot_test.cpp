/*
 * Checks how two port listings compare: whether they are the same, and which paths count as new.
 * Each snapshot takes a list of paths and a function naming the device behind a path, so a path
 * can count as new although its name was already listed. A table runs variations against one
 * starting snapshot; a second test covers a missing list.
 */
#include "link/port_snapshot.h"

#include <gtest/gtest.h>

#include <map>

namespace pellox {
namespace {

using Ports = std::vector<std::string>;

// What stands behind each path: the test changes it to play a device replaced behind its name.
struct Devices {
    std::map<std::string, std::string> behind;
    PortSnapshot::Identify Identify() const {
        // The lambda keeps a pointer to this object, so the object must outlive every call of it.
        return [this](const std::string& port) {
            auto it = behind.find(port);
            return it == behind.end() ? std::string() : it->second;
        };
    }
};

TEST(PortSnapshot, TellsWhichPortsAppeared) {
    Devices devices{{{"/dev/ttyACM0", "box A"}, {"/dev/ttyACM1", "box B"}}};
    const PortSnapshot before(Ports{"/dev/ttyACM0", "/dev/ttyACM1"}, devices.Identify());

    struct Case {
        const char* what;
        Ports now;
        std::map<std::string, std::string> behind;
        bool same;
        Ports appeared;
    };
    // Sameness is stricter than having no new port: a lost port or a swapped order gives false
    // with nothing appeared.
    const Case cases[] = {
        {"nothing changed", {"/dev/ttyACM0", "/dev/ttyACM1"}, {}, true, {}},
        {"a new path",
         {"/dev/ttyACM0", "/dev/ttyACM1", "/dev/ttyACM2"},
         {},
         false,
         {"/dev/ttyACM2"}},
        {"a port gone", {"/dev/ttyACM0"}, {}, false, {}},
        {"the same ports in another order", {"/dev/ttyACM1", "/dev/ttyACM0"}, {}, false, {}},
        {"another device behind a known path",
         {"/dev/ttyACM0", "/dev/ttyACM1"},
         {{"/dev/ttyACM1", "box C"}},
         false,
         {"/dev/ttyACM1"}},
    };
    for (const Case& c : cases) {
        Devices later = devices;
        // Overrides only the named paths: with "box C" behind ttyACM1, ttyACM0 stays "box A".
        for (const auto& [port, device] : c.behind) later.behind[port] = device;
        const PortSnapshot now(c.now, later.Identify());
        EXPECT_EQ(now.SameAs(before), c.same) << c.what;
        EXPECT_EQ(now.AppearedSince(before), c.appeared) << c.what;
    }
}

TEST(PortSnapshot, NoListIsNoPorts) {
    const PortSnapshot none(std::nullopt, nullptr);
    EXPECT_FALSE(none.Ports().has_value());
    EXPECT_TRUE(none.Listed().empty());
    const PortSnapshot one(Ports{"COM3"}, nullptr);
    EXPECT_EQ(one.AppearedSince(none), Ports{"COM3"});
    EXPECT_TRUE(none.AppearedSince(one).empty());
}

}  // namespace
}  // namespace pellox
