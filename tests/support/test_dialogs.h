// The dialogs of the main window's presenter as a test answers them: the wizard with its
// choices given directly, the block dialog ticking some rows, the file-open dialog giving
// one path, a loading dialog that reads at once.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/target_groups.h"
#include "image/file_choice.h"
#include "image/image_reader.h"
#include "operations/block_selection.h"
#include "session/session_settings.h"
#include "session/wizard_runner.h"
#include "support/recording_messages.h"

namespace pellox::testing {

// The wizard as a test answers it. With `ok` false it is cancelled. Otherwise it ends with OK
// on `choices`, stored as the wizard's OK stores them (the family follows the group), when
// given; then `choose` may set anything else. By default nothing is chosen and the settings
// stay as they are.
class ScriptedWizard final : public WizardRunner {
public:
    struct Choices {
        uint8_t group = group::kRL78;
        uint8_t power = kPowerOutputOff;  // 50, 33 or 0
        uint8_t mode = kInterfaceSci;
        uint32_t bitRate = 115200;
        // RX; kept as the settings hold it unless given.
        std::optional<uint16_t> clockMhz = std::nullopt;
        std::array<uint8_t, kIdCodeSize> idCode{};
        bool forgetIdCode = false;
    };

    bool Run(SessionSettings& settings) override {
        ++runs;
        if (!ok) return false;
        if (choices) {
            settings.TargetFamily = FamilyOfGroup(choices->group);
            settings.TargetGroup = choices->group;
            settings.PowerOutput = choices->power;
            settings.InterfaceMode = choices->mode;
            settings.BitRate = choices->bitRate;
            if (choices->clockMhz) settings.ExternalClock = *choices->clockMhz;
            settings.IDCode = choices->idCode;
            settings.ForgetIDCode = choices->forgetIdCode ? 1 : 0;
        }
        if (choose) choose(settings);
        return true;
    }
    std::optional<Choices> choices;
    std::function<void(SessionSettings&)> choose;
    bool ok = true;
    int runs = 0;
};

// The block dialog as a user who ticks some rows (or none) and presses OK, or cancels.
class ScriptedBlocks final : public BlockSelector {
public:
    bool Run(BlockSelection& selection) override {
        ++runs;
        if (cancel) return false;
        for (std::size_t row : rows) selection.SetChecked(row, true);
        return selection.Accept(sink);
    }
    std::vector<std::size_t> rows;
    bool cancel = false;
    int runs = 0;
    RecordingMessages sink;
};

// The file-open dialog answering with one path (nullopt: Cancel).
class PathDialog final : public FileDialog {
public:
    std::optional<std::string> Open(const OpenFileRequest& request) override {
        requests.push_back(request);
        return path;
    }
    std::optional<std::string> path;
    std::vector<OpenFileRequest> requests;
};

// A loading dialog that runs the read at once.
class InstantLoading final : public LoadingRunner {
public:
    bool Run(const ImageRead& read) override {
        NoProgress progress;
        ++runs;
        return read(progress);
    }
    int runs = 0;
};

}  // namespace pellox::testing
