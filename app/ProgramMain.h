#pragma once
// The program: the desktop application, or a command-line export or test run (see the usage text).
// Returns the process exit status. The launcher (app/main.cpp) finds it by name in the core library.
extern "C" [[gnu::visibility("default")]] int GrovixMain(int argc, char** argv);
