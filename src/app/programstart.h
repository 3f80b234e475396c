#pragma once

#include <functional>

// The whole of the program's run, from the command line to the end of its event loop: what
// main() does, so that a benchmark can time the very same start. applicationMade runs once the
// application object stands, before anything else is made.
namespace ProgramStart {

int run(int argc, char *argv[], const std::function<void()> &applicationMade = {});

} // namespace ProgramStart
