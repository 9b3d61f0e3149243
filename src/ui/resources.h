// The icon and the picture are compiled into the library; this registers them once.
#pragma once

namespace pellox {
void EnsureResources();
}
