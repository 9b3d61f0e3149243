/*
 * Checks the udev rule text built from a port's details: one active line matching the USB vendor
 * and product ids, everything else comments, and no rule at all when an id is missing.
 */
#include "link/udev_rule.h"

#include <gtest/gtest.h>

namespace pellox {
namespace {

TEST(UdevRule, NamesTheUsbDeviceAndGrantsTheLoggedInUser) {
    PortDetails port;
    port.device = "/dev/ttyACM0";
    // The ids are numbers here and must come out as four lower case hex digits: 0x045B as "045b",
    // leading zero kept.
    port.vendorId = 0x045B;
    port.productId = 0x0212;
    auto rule = UdevRule(port);
    ASSERT_TRUE(rule);
    EXPECT_NE(rule->find("\nSUBSYSTEM==\"tty\", ATTRS{idVendor}==\"045b\", "
                         "ATTRS{idProduct}==\"0212\", TAG+=\"uaccess\", "
                         "ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n"),
              std::string::npos)
        << *rule;
    // Everything else is a comment, so that the output can go straight into the rule file.
    std::size_t lines = 0, comments = 0;
    // Each step lands just past a newline, so the text has to end in one: npos + 1 would wrap to 0
    // and start over.
    for (std::size_t at = 0; at < rule->size(); at = rule->find('\n', at) + 1) {
        ++lines;
        if ((*rule)[at] == '#') ++comments;
    }
    EXPECT_EQ(comments, lines - 1);
    EXPECT_NE(rule->find("sudo tee /etc/udev/rules.d/70-pellox.rules"), std::string::npos);
    EXPECT_NE(rule->find("sudo udevadm control --reload-rules && sudo udevadm trigger"),
              std::string::npos);
}

TEST(UdevRule, APortWithoutUsbIdsHasNone) {
    PortDetails pty{"/dev/pts/3", "", "", "", std::nullopt, std::nullopt};
    EXPECT_FALSE(UdevRule(pty));
    // A vendor id alone gives no rule either.
    PortDetails half{"/dev/ttyUSB0", "", "", "", uint16_t{0x0403}, std::nullopt};
    EXPECT_FALSE(UdevRule(half));
}

}  // namespace
}  // namespace pellox
