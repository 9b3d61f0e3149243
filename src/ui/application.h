// Application: the application object. Its start-up builds the core and its Qt seams,
// runs the main window modally and ends the program when the window closes.
#pragma once

#include <QApplication>

#include "ui/start_options.h"

namespace pellox {

class Application final : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    // Runs the main window with the ports of `options`; the program's exit status.
    int Run(const StartOptions& options);
};

}  // namespace pellox
