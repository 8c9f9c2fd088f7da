#include "scripting/LuaSandbox.h"

#include <lua.hpp>

namespace LuaSandbox
{

namespace
{
void InstructionHook(lua_State* L, lua_Debug*)
{
    luaL_error(L, "instruction limit exceeded");
}
} // namespace

lua_State* NewState()
{
    lua_State* L = luaL_newstate();
    if (L == nullptr)
        return nullptr;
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
    ArmInstructionLimit(L);
    return L;
}

void ArmInstructionLimit(lua_State* L, int nInstructions)
{
    // Setting the hook starts its count again.
    lua_sethook(L, InstructionHook, LUA_MASKCOUNT,
                nInstructions > 0 ? nInstructions : c_nDefaultInstructionLimit);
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
