#pragma once
// A Lua 5.4 state for the rule scripts of data folders: only the libraries that cannot reach files,
// processes or the host (base without its file loaders, table, string, math, utf8, coroutine), a limit
// on the instructions one call may run, on the memory the state holds and on the work of one pattern
// match, so that a damaged or hostile script can neither touch the machine nor hang the program.

#include <cstddef>
#include <string>

struct lua_State;

namespace LuaSandbox
{
// Instructions one protected call may run before it fails with "instruction limit exceeded".
constexpr int c_nDefaultInstructionLimit = 10000000;

// The memory one Lua state of ours may hold; beyond it an allocation fails as "not enough memory".
constexpr size_t c_nMemoryLimit = size_t(256) << 20;
// The steps one pattern-matching call may take: a fixed budget (about a second's work) and a small
// allowance for each byte of the subject, whatever the pattern's length.
constexpr long long c_nMatchBaseSteps = 30000000;
constexpr long long c_nMatchStepsPerByte = 4;

// The bytes a Lua state holds, counted by LimitedAlloc.
struct SMemory
{
    size_t m_nUsed = 0;
};

// The allocator of every Lua state of ours (pUser is its SMemory): the C allocator, refusing to grow a
// state past c_nMemoryLimit.
void* LimitedAlloc(void* pUser, void* pBlock, size_t nOldSize, size_t nNewSize);

// A new state with the safe libraries open, its memory limited and its pattern matching bounded; null
// when Lua cannot allocate one. Its warnings (warn) are off until a script sends "@on", then each goes
// to the console as "<warning> Lua warning: ...". Close it with CloseState.
lua_State* NewState();
// Closes a state made by NewState (null does nothing).
void CloseState(lua_State* L);
// Replaces string.find, string.match, string.gmatch and string.gsub of the state (its string library
// open) with functions of the same results that end a match with a Lua error "pattern matching takes
// too long" once it spent c_nMatchBaseSteps plus c_nMatchStepsPerByte steps for each subject byte.
void InstallBoundedPatterns(lua_State* L);
// Arms the instruction limit for the next calls (the count starts again from zero); a time limit armed
// before stays as it is.
void ArmInstructionLimit(lua_State* L, int nInstructions = c_nDefaultInstructionLimit);
// Arms a wall-clock limit: from fSeconds from now on, every function call and every thousand
// instructions of the state fail with "script takes too long (time limit reached)". It holds until it
// is armed again; zero or less disarms it. Each call of a C function (a pattern match, say) is short,
// so the limit ends a loop of them within about a second of it.
void ArmTimeLimit(lua_State* L, double fSeconds);
// A name of a script or description file that stays inside its folder: no "/", "\" or ":", no ".."
// and no control character.
bool IsSafeFileName(const std::string& strName);
} // namespace LuaSandbox
