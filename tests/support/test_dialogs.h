// The dialogs of the main window's presenter as a test answers them: the wizard with its
// choices given directly, the block dialog ticking some rows, the file-open dialog giving
// one path, a loading dialog that reads at once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/file_choice.h"
#include "image/image_reader.h"
#include "operations/block_selection.h"
#include "session/session_settings.h"
#include "session/wizard_runner.h"
#include "support/recording_messages.h"

namespace pellox::testing {

// The wizard's outcome, given directly: `choose` fills the settings (nothing by default),
// `ok` false leaves it without OK.
class ScriptedWizard final : public WizardRunner {
public:
    bool Run(SessionSettings& settings) override {
        ++runs;
        if (!ok) return false;
        if (choose) choose(settings);
        return true;
    }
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
class InstantLoading final : public LoadingDialog {
public:
    bool Run(const ImageRead& read) override {
        NoProgress progress;
        ++runs;
        return read(progress);
    }
    int runs = 0;
};

}  // namespace pellox::testing
