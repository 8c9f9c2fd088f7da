#include "scripting/LuaSandbox.h"

#include "eye/EyeSysApp.h"

#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace LuaSandbox
{

namespace
{
using Clock = std::chrono::steady_clock;

// Instructions between two looks of the guard.
constexpr int c_nGuardInstructions = 1000;

// The limits of a state, kept in its registry.
struct SGuard
{
    long long m_nInstructionsLeft = c_nDefaultInstructionLimit;
    bool m_bTimed = false;
    Clock::time_point m_tDeadline;
};

const char c_cGuardKey = 0;

// The state's guard, made when it has none yet (not from the hook: that one only looks).
SGuard* Guard(lua_State* L, bool bMake)
{
    SGuard* pGuard = nullptr;
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &c_cGuardKey) == LUA_TUSERDATA)
        pGuard = static_cast<SGuard*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (pGuard == nullptr && bMake)
    {
        pGuard = new (lua_newuserdatauv(L, sizeof(SGuard), 0)) SGuard;
        lua_rawsetp(L, LUA_REGISTRYINDEX, &c_cGuardKey);
    }
    return pGuard;
}

void GuardHook(lua_State* L, lua_Debug* pEvent)
{
    SGuard* pGuard = Guard(L, false);
    if (pGuard == nullptr)
        return;
    if (pEvent->event == LUA_HOOKCOUNT)
    {
        pGuard->m_nInstructionsLeft -= c_nGuardInstructions;
        if (pGuard->m_nInstructionsLeft <= 0)
            luaL_error(L, "instruction limit exceeded");
    }
    if (pGuard->m_bTimed && Clock::now() > pGuard->m_tDeadline)
        luaL_error(L, "script takes too long (time limit reached)");
}

// The warnings of a state (Lua's warn): off until a script turns them on with "@on", as in the
// stand-alone interpreter; each whole message goes to the console as one line.
struct SWarnings
{
    bool m_bOn = false;
    std::string m_strPending;
};

void Warn(void* pUser, const char* szMessage, int nContinues)
{
    SWarnings* pWarnings = static_cast<SWarnings*>(pUser);
    // A control message is one piece starting with '@'.
    if (pWarnings->m_strPending.empty() && nContinues == 0 && szMessage[0] == '@')
    {
        if (std::strcmp(szMessage, "@on") == 0)
            pWarnings->m_bOn = true;
        else if (std::strcmp(szMessage, "@off") == 0)
            pWarnings->m_bOn = false;
        return;
    }
    if (!pWarnings->m_bOn)
        return;
    // A console line, not a script's whole memory.
    constexpr size_t c_nMost = 4096;
    if (pWarnings->m_strPending.size() < c_nMost)
    {
        pWarnings->m_strPending += szMessage;
        if (pWarnings->m_strPending.size() > c_nMost)
            pWarnings->m_strPending.replace(c_nMost, std::string::npos, "...");
    }
    if (nContinues != 0)
        return;
    EyePrintf(g_pSysApp, "<warning> Lua warning: %s\n", pWarnings->m_strPending.c_str());
    pWarnings->m_strPending.clear();
}

// What NewState keeps beside a state: its memory count (the allocator's) and its warnings.
struct SSandbox : SMemory
{
    SWarnings m_sWarnings;
};

void SetGuardHook(lua_State* L, const SGuard& sGuard)
{
    // Call events only while a time limit holds: without one the count alone does.
    lua_sethook(L, GuardHook, LUA_MASKCOUNT | (sGuard.m_bTimed ? LUA_MASKCALL : 0), c_nGuardInstructions);
}
} // namespace

void* LimitedAlloc(void* pUser, void* pBlock, size_t nOldSize, size_t nNewSize)
{
    SMemory* pMemory = static_cast<SMemory*>(pUser);
    // Without a block the old size is a type tag, not a size.
    const size_t nOld = pBlock != nullptr ? nOldSize : 0;
    if (nNewSize == 0)
    {
        std::free(pBlock);
        pMemory->m_nUsed -= nOld;
        return nullptr;
    }
    if (nNewSize > nOld && pMemory->m_nUsed - nOld + nNewSize > c_nMemoryLimit)
        return nullptr;
    void* pNew = std::realloc(pBlock, nNewSize);
    if (pNew != nullptr)
        pMemory->m_nUsed = pMemory->m_nUsed - nOld + nNewSize;
    return pNew;
}

lua_State* NewState()
{
    SSandbox* pMemory = new SSandbox;
    lua_State* L = lua_newstate(LimitedAlloc, static_cast<SMemory*>(pMemory));
    if (L == nullptr)
    {
        delete pMemory;
        return nullptr;
    }
    // As luaL_newstate does: an error outside any protected call is printed before Lua aborts.
    lua_atpanic(L,
                [](lua_State* S)
                {
                    const char* szMessage = lua_tostring(S, -1);
                    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n",
                                 szMessage != nullptr ? szMessage : "error object is not a string");
                    return 0;
                });
    lua_setwarnf(L, Warn, &pMemory->m_sWarnings);
    static const luaL_Reg c_aLibraries[] = {
        {LUA_GNAME, luaopen_base},       {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math}, {LUA_UTF8LIBNAME, luaopen_utf8}, {LUA_COLIBNAME, luaopen_coroutine}};
    for (const luaL_Reg& r : c_aLibraries)
    {
        luaL_requiref(L, r.name, r.func, 1);
        lua_pop(L, 1);
    }
    // The base library's loaders read files (dofile, loadfile) or accept precompiled chunks (load).
    for (const char* szName : {"dofile", "loadfile", "load", "require"})
    {
        lua_pushnil(L);
        lua_setglobal(L, szName);
    }
    InstallBoundedPatterns(L);
    ArmInstructionLimit(L);
    return L;
}

void CloseState(lua_State* L)
{
    if (L == nullptr)
        return;
    void* pMemory = nullptr;
    lua_getallocf(L, &pMemory);
    // Finalizers may still warn while the state closes.
    lua_close(L);
    delete static_cast<SSandbox*>(static_cast<SMemory*>(pMemory));
}

void ArmInstructionLimit(lua_State* L, int nInstructions)
{
    SGuard* pGuard = Guard(L, true);
    pGuard->m_nInstructionsLeft = nInstructions > 0 ? nInstructions : c_nDefaultInstructionLimit;
    // Setting the hook starts its count again.
    SetGuardHook(L, *pGuard);
}

void ArmTimeLimit(lua_State* L, double fSeconds)
{
    SGuard* pGuard = Guard(L, true);
    pGuard->m_bTimed = fSeconds > 0.0;
    pGuard->m_tDeadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(fSeconds));
    SetGuardHook(L, *pGuard);
}

bool IsSafeFileName(const std::string& strName)
{
    if (strName.find('/') != std::string::npos || strName.find('\\') != std::string::npos ||
        strName.find("..") != std::string::npos || strName.find(':') != std::string::npos)
        return false;
    for (const char c : strName)
        if (static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

} // namespace LuaSandbox
