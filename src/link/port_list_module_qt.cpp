// The entry of the port-list module (see port_list_module.h): the only symbol the module
// exports.
#include "link/port_list_module.h"

extern "C" __attribute__((visibility("default"))) const pellox::PortListFunctions*
pellox_port_list_functions() {
    static const pellox::PortListFunctions functions{&pellox::ListSerialPorts,
                                                     &pellox::DetailsOfPort};
    return &functions;
}
