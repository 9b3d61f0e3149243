/*
 * Each message is recorded in `shown` and answered at once; holding delays only the printing, so
 * no answer waits for Release.
 */
#include "cli/command_messages.h"

#include <cstdio>

namespace pellox::cli {

void CommandMessages::Print(const Message& message) const {
    if (quiet_) return;
    std::fprintf(stderr, "%s\n", message.text.c_str());
    if (message.yesNo) std::fprintf(stderr, "(answered Yes)\n");
    std::fflush(stderr);
}

Answer CommandMessages::Show(const Message& message) {
    shown.push_back(message);
    if (hold_)
        held_.push_back(message);
    else
        Print(message);
    return message.yesNo ? Answer::Yes : Answer::Ok;
}

void CommandMessages::Release(bool drop) {
    if (!drop) {
        for (const Message& m : held_) Print(m);
    }
    // Cleared after a drop too, so a later hold starts empty.
    held_.clear();
    hold_ = false;
}

}  // namespace pellox::cli
