// A MessageSink for tests: records every message and answers questions from a queue.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/messages.h"

namespace pellox::testing {

class RecordingMessages final : public MessageSink {
public:
    Answer Show(const Message& message) override {
        shown.push_back(message);
        if (!message.yesNo) return Answer::Ok;
        if (answers.empty()) return Answer::Yes;
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& m : shown) texts.push_back(m.text);
        return texts;
    }
    std::string Last() const { return shown.empty() ? std::string() : shown.back().text; }

    std::vector<Message> shown;
    std::deque<Answer> answers;  // for Yes/No questions; Yes when empty
};

}  // namespace pellox::testing
