#pragma once
// The program: the desktop application, or a command-line export or test run (see the usage text).
// Returns the process exit status. The launcher (app/main.cpp) finds it by name in the core library.
extern "C" [[gnu::visibility("default")]] int GrovixMain(int argc, char** argv);

// A command-line export to a format that renders nothing (no occlusion in its file) starts without the
// display's OpenGL support: loading the driver is a large part of the start. True while that holds.
bool IsOpenGLDeferred();
// For the first OpenGL context of such a run (its options asked for a step that renders): starts the
// same run again, this time with OpenGL available. Returns only when the restart failed.
void RestartWithOpenGL();
