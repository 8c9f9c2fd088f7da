#pragma once
// How the worker threads of parallel loops wait between two loops.

#include <string>

// Makes OpenMP's idle workers sleep instead of spinning, unless the user's environment already chooses
// ("OMP_WAIT_POLICY" or "GOMP_SPINCOUNT"). The runtime reads its settings once, when it is loaded and
// before main runs, so the program starts itself again with the setting in its environment: call this
// first thing in main, before any thread or file exists. Answers only when the program goes on in this
// process (no restart was needed, or the restart failed).
//
// Spinning workers cost little on an idle machine but a lot when another process holds one of the
// cores: a small loop's team then waits on the one worker that is not scheduled, and the spinning
// workers take the time the busy core's threads need.
void UsePassiveThreadWaiting(char** argv);

// The same choice without a restart, for a launcher that runs before the OpenMP runtime is loaded:
// puts "OMP_WAIT_POLICY=PASSIVE" into the environment unless the user's environment already chooses.
// A later UsePassiveThreadWaiting then finds the choice made and goes on without restarting.
void ChoosePassiveThreadWaiting();

// Takes the waiting choice that this program (its launcher, or its own restart) put into the
// environment back out, once the runtime has read it, so that the programs the run starts (custom
// exporters, converters) get the user's environment as it was. A policy or spin count the user set
// stays. Call it after the runtime is loaded, before any program is started.
void RestoreUserThreadWaiting();

// Starts this program file again in this process with the arguments given, by the file's own name so
// that the process keeps the program's name in the system's process lists (started through
// "/proc/self/exe" it would be called "exe"); through "/proc/self/exe" only when the file was deleted
// since it started (a file of its name could be another program) or cannot be named. Answers only
// when the restart failed.
void RestartOwnProgram(char** argv);

// The name of this process's program file, as the system links it ("/proc/self/exe"); empty when it
// cannot be read whole (a name cut at the buffer's end would name another file). The name of a file
// deleted since the program started ends in " (deleted)".
std::string OwnProgramFile();
