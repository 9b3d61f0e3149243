#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <string>

#include "core/host_system.h"

namespace pellox {

namespace {

// RtlGetVersion tells the version Windows is; GetVersionEx tells a program without a manifest
// that names the version an older one.
using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOW*);

}  // namespace

std::string HostSystem() {
    std::string text = "Windows";
    OSVERSIONINFOW version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll")) {
        // Through the type of a function without arguments, which any function pointer may
        // be cast to and from.
        const auto call = reinterpret_cast<RtlGetVersionCall>(
            reinterpret_cast<void (*)()>(::GetProcAddress(ntdll, "RtlGetVersion")));
        if (call && call(&version) == 0) {
            text += " " + std::to_string(version.dwMajorVersion) + "." +
                    std::to_string(version.dwMinorVersion) + "." +
                    std::to_string(version.dwBuildNumber);
        }
    }
    SYSTEM_INFO info{};
    ::GetNativeSystemInfo(&info);
    switch (info.wProcessorArchitecture) {
        case PROCESSOR_ARCHITECTURE_AMD64:
            return text + " x86_64";
        case PROCESSOR_ARCHITECTURE_ARM64:
            return text + " arm64";
        case PROCESSOR_ARCHITECTURE_INTEL:
            return text + " x86";
        default:
            return text;
    }
}

}  // namespace pellox
