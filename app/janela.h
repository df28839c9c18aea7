// The window, when the program was built with one.
#pragma once

namespace app {

// Runs the window until the operator closes it and gives the program's exit status. Without a
// window (a build without a toolkit) it says so and gives 2.
int ExecutaJanela(int argc, char **argv);

}  // namespace app
