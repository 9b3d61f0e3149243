// Messages the core shows to the user. The window renders them as modal message
// boxes, the command line prints them, and tests record them.
#pragma once

#include <string>

namespace pellox {

inline constexpr const char* kCaptionInfo = "INFO";
inline constexpr const char* kCaptionError = "ERROR";
inline constexpr const char* kCaptionWarning = "WARNING";

enum class Icon { None, Information, Error, Warning };

enum class Answer { Ok, Yes, No };

struct Message {
    std::string text;
    std::string caption;  // one of kCaptionInfo, kCaptionError, kCaptionWarning
    Icon icon = Icon::None;
    bool yesNo = false;      // a question with Yes and No buttons
    bool defaultNo = false;  // a question whose default answer (Enter, Escape) is No
    // A longer text a person may open (a details button); empty for none.
    std::string details;
    // What a person needs beyond the text: where a failure happened, what the box answered,
    // how far the operation got (the box's informative text); empty for none.
    std::string informative;
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows the message and returns once the user has answered it.
    virtual Answer Show(const Message& message) = 0;
};

// Shortcuts for the three kinds of message box used everywhere.
inline Message Info(std::string text, Icon icon = Icon::Information) {
    return {std::move(text), kCaptionInfo, icon, false, false, {}, {}};
}
inline Message Error(std::string text, Icon icon = Icon::Error) {
    return {std::move(text), kCaptionError, icon, false, false, {}, {}};
}
inline Message Warning(std::string text, Icon icon = Icon::Warning) {
    return {std::move(text), kCaptionWarning, icon, false, false, {}, {}};
}
inline Message Question(std::string text) {
    return {std::move(text), kCaptionWarning, Icon::Warning, true, false, {}, {}};
}
// A question before a step that cannot be taken back: No unless the user says Yes.
inline Message CarefulQuestion(std::string text) {
    return {std::move(text), kCaptionWarning, Icon::Warning, true, true, {}, {}};
}

}  // namespace pellox
