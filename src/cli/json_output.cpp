/*
 * Objects leave through PrintJson, dumped without indentation so that each stays on one line; the
 * other functions build values for it.
 */
#include "cli/json_output.h"

#include <iostream>

namespace pellox::cli {

void PrintJson(const Json& value) {
    std::cout << value.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
}

void PrintFailureJson(const std::string& message) {
    PrintJson({{"ok", false}, {"message", message}});
}

Json TextOrNull(const std::string& text) {
    return text.empty() ? Json(nullptr) : Json(text);
}

}  // namespace pellox::cli
