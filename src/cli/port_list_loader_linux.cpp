// The port list of pellox: the Qt port list, loaded as a module (port_list_module.h) when a
// command first asks for a port, so that the commands that need none (image, --help,
// --version) start without loading Qt. The module lies beside the program in the build
// folder, and in PELLOX_PORT_LIST_MODULE_DIR (relative to the program's folder) once
// installed.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>

#include "link/port_list_module.h"

namespace pellox {
namespace {

// The folder of the running program, with its '/'; empty when it cannot be told.
std::string ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/') + 1);
}

// The module's functions, or null when it cannot be loaded (said once on standard error; the
// commands then go on as on a system that lists no serial ports).
const PortListFunctions* Module() {
    static const PortListFunctions* const functions = []() -> const PortListFunctions* {
        const std::string folder = ProgramFolder();
        std::string tried;
        for (const std::string& path :
             {folder + PELLOX_PORT_LIST_MODULE,
              folder + PELLOX_PORT_LIST_MODULE_DIR "/" PELLOX_PORT_LIST_MODULE}) {
            void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!module) {
                tried += std::string("\n  ") + ::dlerror();
                continue;
            }
            if (auto entry =
                    reinterpret_cast<PortListModuleEntry>(::dlsym(module, kPortListModuleEntry))) {
                return entry();
            }
            tried += "\n  " + path + ": no " + kPortListModuleEntry;
        }
        std::fprintf(stderr, "pellox: cannot load the port list:%s\n", tried.c_str());
        return nullptr;
    }();
    return functions;
}

}  // namespace

std::optional<std::vector<std::string>> ListSerialPorts() {
    const PortListFunctions* module = Module();
    if (!module) return std::nullopt;
    return module->listSerialPorts();
}

PortDetails DetailsOfPort(const std::string& device) {
    const PortListFunctions* module = Module();
    if (!module) return PortDetails{device, {}, {}, {}, {}, {}};
    return module->detailsOfPort(device);
}

}  // namespace pellox
