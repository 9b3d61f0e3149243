// What Windows tells of a program file, as Explorer's Properties show it: the strings of its
// version information and the number of its icons, one "Name=value" a line. Built by the
// Windows build for the wine tests, which run it on the installed programs.
//
//   pellox_version_info.exe FILE
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const char* text) {
    const int n = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(n > 0 ? n : 1, L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), n);
    wide.resize(wide.size() - 1);
    return wide;
}

std::string Utf8(const wchar_t* text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(n > 0 ? n : 1, '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), n, nullptr, nullptr);
    narrow.resize(narrow.size() - 1);
    return narrow;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellox_version_info FILE\n");
        return 2;
    }
    const std::wstring file = Wide(argv[1]);
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    std::vector<unsigned char> info(size);
    if (size == 0 || !::GetFileVersionInfoW(file.c_str(), 0, size, info.data())) {
        std::printf("NoVersionInfo\n");
    } else {
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        if (::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
            fixed) {
            std::printf("Fixed=%lu.%lu.%lu.%lu\n", HIWORD(fixed->dwFileVersionMS),
                        LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                        LOWORD(fixed->dwFileVersionLS));
        }
        // The strings of the first language the file lists.
        WORD* translation = nullptr;
        if (::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                             reinterpret_cast<void**>(&translation), &length) &&
            length >= 4) {
            for (const wchar_t* name :
                 {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                  L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
                char language[16];
                std::snprintf(language, sizeof language, "%04x%04x", translation[0],
                              translation[1]);
                const std::wstring path =
                    L"\\StringFileInfo\\" + Wide(language) + L"\\" + std::wstring(name);
                wchar_t* value = nullptr;
                if (::VerQueryValueW(info.data(), path.c_str(), reinterpret_cast<void**>(&value),
                                     &length) &&
                    value) {
                    std::printf("%s=%s\n", Utf8(name).c_str(), Utf8(value).c_str());
                }
            }
        }
    }
    std::printf("Icons=%u\n", ::ExtractIconExW(file.c_str(), -1, nullptr, nullptr, 0));
    return 0;
}
