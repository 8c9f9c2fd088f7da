#pragma once
// A Lua 5.4 state for the rule scripts of data folders: only the libraries that cannot reach files,
// processes or the host (base without its file loaders, table, string, math, utf8, coroutine), and a
// limit on the instructions one call may run, so that a damaged or hostile script can neither touch
// the machine nor hang the program.

#include <string>

struct lua_State;

namespace LuaSandbox
{
// Instructions one protected call may run before it fails with "instruction limit exceeded".
constexpr int c_nDefaultInstructionLimit = 10000000;

// A new state with the safe libraries open; null when Lua cannot allocate one.
lua_State* NewState();
// Arms the instruction limit for the next calls (the count starts again from zero).
void ArmInstructionLimit(lua_State* L, int nInstructions = c_nDefaultInstructionLimit);
// A name of a script or description file that stays inside its folder: no "/", "\" or ":", no ".."
// and no control character.
bool IsSafeFileName(const std::string& strName);
} // namespace LuaSandbox
