// Messages of a command that connects a target: every message box text goes to standard
// error (standard output carries only the command's result); questions are answered Yes.
// While held, messages are kept instead and printed by Release().
#pragma once

#include <vector>

#include "core/messages.h"

namespace pellox::cli {

class CommandMessages final : public MessageSink {
public:
    explicit CommandMessages(bool quiet = false) : quiet_(quiet) {}
    Answer Show(const Message& message) override;
    void Hold() { hold_ = true; }
    // Prints the held messages (unless `drop`) and stops holding.
    void Release(bool drop);
    std::vector<Message> shown;

private:
    void Print(const Message& message) const;
    bool quiet_;
    bool hold_ = false;
    std::vector<Message> held_;
};

}  // namespace pellox::cli
