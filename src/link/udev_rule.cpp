/*
 * Builds the text of a udev rule file for one USB device, with its vendor and product ids in the
 * match and the install steps as comment lines.
 */
#include "link/udev_rule.h"

#include <cstdio>

namespace pellox {

namespace {

std::string Hex4(uint16_t value) {
    // The ids are matched as text, so they need lowercase digits and leading zeros: 0x45B becomes
    // "045b".
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

}  // namespace

std::optional<std::string> UdevRule(const PortDetails& port) {
    if (!port.vendorId || !port.productId) return std::nullopt;
    const std::string vendor = Hex4(*port.vendorId), product = Hex4(*port.productId);
    std::string rule;
    rule +=
        "# The Pellox box (USB " + vendor + ":" + product + ", found on " + port.device + "):\n";
    rule += "# the logged-in user may open it, and ModemManager leaves it alone. Install with\n";
    rule += "#   pellox udev-rule | sudo tee " + std::string(kUdevRulePath) + "\n";
    rule += "#   sudo udevadm control --reload-rules && sudo udevadm trigger\n";
    // The double equals signs are conditions that must all hold; the tag and the ModemManager
    // setting are applied only then.
    rule += "SUBSYSTEM==\"tty\", ATTRS{idVendor}==\"" + vendor + "\", ATTRS{idProduct}==\"" +
            product + "\", TAG+=\"uaccess\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"\n";
    return rule;
}

}  // namespace pellox
