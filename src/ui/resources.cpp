#include "ui/resources.h"

#include <QtGlobal>

// Resources of a static library must be registered by name from the global namespace.
static void InitNewPelloxResources() {
    Q_INIT_RESOURCE(newpellox);
}

namespace pellox {

void EnsureResources() {
    static const bool registered = (InitNewPelloxResources(), true);
    (void)registered;
}

}  // namespace pellox
