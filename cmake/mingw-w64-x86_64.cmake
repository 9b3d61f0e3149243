# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64).
#
#   cmake --preset mingw && cmake --build --preset mingw
#
# The posix-threads variant of the compiler gives std::thread and std::mutex; -static links
# its runtime (libstdc++, libgcc, winpthread) into each program, so pellox.exe needs only
# the DLLs that come with Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELLOX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELLOX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELLOX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${PELLOX_MINGW_TRIPLET}-windres)

# Libraries and headers of the target only; programs (the build's own tools) of this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${PELLOX_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
