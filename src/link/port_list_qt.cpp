/*
 * Lists the serial ports and their details by asking Qt afresh on each call, so nothing is kept
 * between calls. ListSerialPorts drops the legacy ports without hardware and sorts the rest by
 * name through NaturalLess; DetailsOfPort searches the same Qt list for one device.
 */
#include <QSerialPortInfo>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "link/port_list.h"

namespace pellox {

namespace {

constexpr const char* kTtyClassDir = "/sys/class/tty";

// A legacy 8250 port that the kernel registers whether or not a UART exists reports
// port type 0 (unknown) in sysfs.
bool IsPhantomLegacyPort(const std::string& name) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (name.rfind("ttyS", 0) != 0) return false;
    std::ifstream type(std::string(kTtyClassDir) + "/" + name + "/type");
    int value = -1;
    // A type file that is missing or unreadable fails the extraction, and the port stays in the
    // list.
    return type >> value && value == 0;
}

// Compares digit runs by value and other characters one by one: ttyACM2 comes before ttyACM10
// because, after equal letters, the run "2" is shorter than "10".
bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (std::isdigit(static_cast<unsigned char>(a[i])) &&
            std::isdigit(static_cast<unsigned char>(b[j]))) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
            std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            // Leading zeros go, so that length can stand for size: "007" becomes "7". An all-zero
            // run finds no other digit, and min() turns that npos into the full length, leaving it
            // empty.
            na.erase(0, std::min(na.find_first_not_of('0'), na.size()));
            nb.erase(0, std::min(nb.find_first_not_of('0'), nb.size()));
            // Comparing the digits as text needs no conversion to an integer, so a run of any
            // length cannot overflow.
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // One name has run out: the one with less left comes first, ttyS before ttyS1.
    return a.size() - i < b.size() - j;
}

}  // namespace

std::optional<std::vector<std::string>> ListSerialPorts() {
    std::error_code ec;
    // With the error code given, a failed look at the directory yields nullopt, not an exception.
    if (!std::filesystem::is_directory(kTtyClassDir, ec)) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> found;  // name, device path
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        std::string name = info.portName().toStdString();
        if (IsPhantomLegacyPort(name)) continue;
        found.emplace_back(name, info.systemLocation().toStdString());
    }
    std::sort(found.begin(), found.end(),
              [](const auto& x, const auto& y) { return NaturalLess(x.first, y.first); });
    std::vector<std::string> ports;
    for (auto& entry : found) ports.push_back(std::move(entry.second));
    return ports;
}

PortDetails DetailsOfPort(const std::string& device) {
    PortDetails details;
    details.device = device;
    std::error_code ec;
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(device, ec);
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const std::string location = info.systemLocation().toStdString();
        std::error_code ec2;
        // An equal path matches without resolving; otherwise both sides are resolved, so a link to
        // the port finds it too.
        if (location != device && std::filesystem::weakly_canonical(location, ec2) != wanted) {
            continue;
        }
        details.description = info.description().toStdString();
        details.manufacturer = info.manufacturer().toStdString();
        details.serialNumber = info.serialNumber().toStdString();
        // Qt gives 0 for an absent id, so the has-tests keep "none" apart from a number.
        if (info.hasVendorIdentifier()) details.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) details.productId = info.productIdentifier();
        break;
    }
    return details;
}

}  // namespace pellox
