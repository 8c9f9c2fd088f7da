// The bounded pattern functions of the scripts' Lua states: every call of a table of ordinary patterns
// gives what Lua's own string library gives (values, types, errors), and backtracking without end over
// a long subject ends with an error instead of hanging, in the sandbox the vertex packers use.

#include "scripting/LuaSandbox.h"
#include "support/AddressSpaceBound.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{
// What "return <expression>" gives in the state: each value as its type and text, or the error.
std::string Evaluate(lua_State* L, const std::string& strExpression)
{
    lua_settop(L, 0);
    LuaSandbox::ArmInstructionLimit(L);
    const std::string strChunk = "return " + strExpression;
    if (luaL_loadstring(L, strChunk.c_str()) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK)
    {
        const char* szError = lua_tostring(L, -1);
        return std::string("error: ") + (szError != nullptr ? szError : "?");
    }
    std::string strResult;
    for (int i = 1; i <= lua_gettop(L); ++i)
    {
        strResult += std::string(luaL_typename(L, i)) + " ";
        if (lua_type(L, i) == LUA_TBOOLEAN)
            strResult += lua_toboolean(L, i) ? "true" : "false";
        else if (lua_type(L, i) == LUA_TNUMBER && lua_isinteger(L, i))
            strResult += std::to_string(lua_tointeger(L, i));
        else if (lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER)
        {
            size_t n = 0;
            const char* s = lua_tolstring(L, i, &n);
            strResult += "[" + std::string(s, n) + "]";
        }
        strResult += "; ";
    }
    lua_settop(L, 0);
    return strResult;
}

// The matches of gmatch, each with its captures, as one text.
std::string Iterated(const std::string& strArguments)
{
    return "(function() local t = {} for a, b in string.gmatch(" + strArguments +
           ") do t[#t + 1] = tostring(a) .. '|' .. tostring(b) end return table.concat(t, ',') end)()";
}
} // namespace

TEST(LuaPatterns, OrdinaryPatternsGiveWhatLuasOwnFunctionsGive)
{
    lua_State* pLua = luaL_newstate();
    ASSERT_NE(pLua, nullptr);
    luaL_openlibs(pLua);
    lua_State* pOurs = LuaSandbox::NewState();
    ASSERT_NE(pOurs, nullptr);

    const std::string aExpressions[] = {
        // find: plain text, classes, anchors, starts, captures and positions
        "string.find('hello world', 'o w')",
        "string.find('hello', 'l+')",
        "string.find('hello', '(l)(l)')",
        "string.find('hello', '()ll()')",
        "string.find('hello', '^h')",
        "string.find('hello', '^e')",
        "string.find('hello', 'o$')",
        "string.find('hel$lo', 'l$l')",
        "string.find('hello', '', 10)",
        "string.find('hello', '', 6)",
        "string.find('hello', 'l', -2)",
        "string.find('hello', 'l', -20)",
        "string.find('hello', 'h', 0)",
        "string.find('a.b', '.', 1, true)",
        "string.find('a+b', '+', 1, true)",
        "string.find('a+b', 'b', 1, true)",
        "string.find('', '')",
        "string.find('', 'a*')",
        "string.find('a\\0b', '\\0')",
        "string.find('a\\0b', '%z')",
        "string.find('[x]', '%[(.-)%]')",
        "string.find('THE (quick) fox', '%((%a+)%)')",
        "string.find('f(a(b)c)d', '%b()')",
        "string.find('f(a(b)c', '%b()')",
        "string.find('x\"q\"y', '%b\"\"')",
        "string.find('THE (quick) fox', '%f[%a]%a+', 5)",
        "string.find('hello', '[^aeiou]+')",
        "string.find('x = 10, y = 20', '(%w+)%s*=%s*(%w+)')",
        "string.find('abcabc', '(abc)%1')",
        "string.find('abcabd', '(ab)(c)%1%2')",
        "string.find('a]b', '[]]')",
        "string.find('a-b', '[a-]', 2)",
        "string.find('a^b', '[%^]')",
        "string.find('abc1', '[^%a]')",
        "string.find('hello', 'l*')",
        "string.find('hello', 'x*')",
        "string.find('hello', 'el?l')",
        "string.find('hello', 'ex?l')",
        "string.find('hello', 'h.-o')",
        "string.find('aaab', 'a-b')",
        "string.find('Ab9 _.\\t', '%u%l%d%s?%p?')",
        "string.find('\\1\\127 x', '%c+')",
        "string.find('cafe42', '%x+')",
        "string.find('x  y', '%S%s+%S')",
        "string.find('--a', '%-+')",
        "string.find('x', '()')",
        "('hello'):find('l')",
        "string.find(12345, 3)",
        // match
        "string.match('  trim me  ', '^%s*(.-)%s*$')",
        "string.match('key=val', '([^=]+)=(.*)')",
        "string.match('2024-01-02', '(%d+)-(%d+)-(%d+)')",
        "string.match('hello', '.-')",
        "string.match('hello', '.*')",
        "string.match('hello', '(h)(e)(l)(l)(o)')",
        "string.match('hello', '()')",
        "string.match('hello', 'l', 4)",
        "string.match('hello', 'z')",
        "string.match('THE (quick) fox', '%f[%a](%a+)%f[%A]')",
        "string.match('one; two', '^(%w+);')",
        "string.match('[[x]]', '%[(%b[])%]')",
        "string.match('aaa', '^(a-)a$')",
        // gsub: text with captures and %%, tables, functions, counts, empty matches and anchors
        "string.gsub('hello world', 'o', '0')",
        "string.gsub('hello world', '(%w+)', '<%1>')",
        "string.gsub('hello world', '%w+', '%0 %0', 1)",
        "string.gsub('hello world', '%w+', '%0', 0)",
        "string.gsub('abc', '', '-')",
        "string.gsub('abc', 'b*', '-')",
        "string.gsub('abc', '()', '%1')",
        "string.gsub('abc', '%w', '%%')",
        "string.gsub('hello', 'l', {l = 'L'})",
        "string.gsub('x y', '(%w)', {x = false})",
        "string.gsub('a b', '%w', {a = 7})",
        "string.gsub('hello world', '%w+', string.upper)",
        "string.gsub('hello world', '(%w)(%w*)', function(a, b) return b .. a end)",
        "string.gsub('hello', 'l', function() end)",
        "string.gsub('  a b  ', '^%s+', '')",
        "string.gsub('aaa', '^a', 'b')",
        "string.gsub('abc', '.', 5)",
        "string.gsub('$1.50', '%$(%d+)', '%1 dollars')",
        "string.gsub('a,b,,c', ',', ';', 2)",
        "('xyz'):gsub('y', 'Y')",
        // gmatch: captures, empty matches, a start
        Iterated("'one two three', '%a+'"),
        Iterated("'k=v, a=b', '(%w+)=(%w+)'"),
        Iterated("'abc', ''"),
        Iterated("'abc', '()'"),
        Iterated("'hello', 'l*'"),
        Iterated("'a1b2c3', '%d', 3"),
        Iterated("'a1b2c3', '%d', -2"),
        Iterated("'a1b2c3', '%d', 10"),
        Iterated("'^a^a', '^a'"),
        // errors, with Lua's own messages
        "string.find('x', '%')",
        "string.find('x', '[a')",
        "string.find('x', '[]')",
        "string.find('x', '(()')",
        "string.find('x', 'x)')",
        "string.find('x', '%1')",
        "string.find('xx', '(x)%2')",
        "string.find('x', '%f')",
        "string.find('x', '%b')",
        "string.find('x', '%bx')",
        "string.match('x', '(x')",
        "string.gsub('abc', '%w', '%2')",
        "string.gsub('abc', '%w', '%x')",
        "string.gsub('abc', '%w', '%')",
        "string.gsub('abc', 'b', true)",
        "string.gsub('abc', '.', {a = 1, b = true})",
        "string.find({}, 'x')",
        "string.match('x', string.rep('(', 40) .. 'x' .. string.rep(')', 40))",
        "string.find(string.rep('x', 250), string.rep('x?', 250))",
    };
    for (const std::string& strExpression : aExpressions)
        EXPECT_EQ(Evaluate(pOurs, strExpression), Evaluate(pLua, strExpression)) << strExpression;

    // The functions are the state's own: the standard ones are no longer reachable through strings.
    EXPECT_EQ(Evaluate(pOurs, "string.find == ('').find"), "boolean true; ");
    lua_getglobal(pOurs, "string");
    lua_getfield(pOurs, -1, "gsub");
    EXPECT_NE(lua_tocfunction(pOurs, -1), nullptr);
    lua_getglobal(pLua, "string");
    lua_getfield(pLua, -1, "gsub");
    EXPECT_NE(lua_tocfunction(pOurs, -1), lua_tocfunction(pLua, -1));
    lua_settop(pOurs, 0);
    lua_settop(pLua, 0);
    lua_close(pLua);
    LuaSandbox::CloseState(pOurs);
}

// Patterns that backtrack for hours in Lua's own matcher (or in a matcher whose budget grows with the
// pattern, or that takes a set or a plain search as one step) end with an error within seconds, or give
// their answer as fast; the state stays usable. Each runs in a child first, so that a hang ends as a
// failure.
TEST(LuaPatterns, BacktrackingWithoutEndEndsTheCallWithAnError)
{
    const char* const szTooLong = "false pattern matching takes too long";
    const struct
    {
        const char* m_szSubject;
        const char* m_szCall;
        const char* m_szResult;
    } c_aCases[] = {
        {"('a'):rep(20000)", "string.find(s, '(.-)(.-)(.-)(.-)b')", szTooLong},
        {"('a'):rep(20000)", "string.match(s, '.-.-.-.-.-b')", szTooLong},
        {"('a'):rep(20000)", "string.gsub(s, '(.*)(.*)(.*)b', '')", szTooLong},
        {"('a'):rep(20000)", "(function() for x in string.gmatch(s, '.-.-.-b') do end end)()", szTooLong},
        {"('a'):rep(20000)", "s:find('a*a*a*a*a*b')", szTooLong},
        // A long pattern gets no more steps than a short one.
        {"('a'):rep(20000)", "string.find(s, '(.-)(.-)(.-)x' .. ('y'):rep(200000))", szTooLong},
        // Each character tried against a long set costs the set's length.
        {"('a'):rep(1000000)", "s:find('[' .. ('b'):rep(1000000) .. ']*x')", szTooLong},
        {"('a'):rep(1000000)", "s:match('%f[' .. ('b'):rep(1000000) .. ']')", szTooLong},
        // Plain searches of a long near-match take linear time and give the right answer.
        {"('a'):rep(4000000)", "tostring(s:find(('a'):rep(2000000) .. 'b', 1, true))", "true nil"},
        {"('a'):rep(4000000) .. 'b'", "tostring((s:find(('a'):rep(2000000) .. 'b')))", "true 2000001"},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szCall);
        const std::string strScript = "local s = " + std::string(c.m_szSubject) +
                                      "\nlocal bOk, strError = pcall(function() return " + c.m_szCall +
                                      " end)\nreturn bOk, strError, ('xa'):find('a')";
        std::string strResult;
        auto Run = [&]()
        {
            lua_State* L = LuaSandbox::NewState();
            LuaSandbox::ArmInstructionLimit(L);
            if (luaL_dostring(L, strScript.c_str()) == LUA_OK)
                strResult = std::string(lua_toboolean(L, 1) ? "true" : "false") + " " +
                            (lua_tostring(L, 2) != nullptr ? lua_tostring(L, 2) : "") + " " +
                            std::to_string(lua_tointeger(L, 3));
            else
                strResult = lua_tostring(L, -1);
            LuaSandbox::CloseState(L);
        };
        // Several times the second or so the bounded call takes on a loaded machine.
        ASSERT_TRUE(RunsWithinAddressSpace(size_t(1) << 30,
                                           [&]()
                                           {
                                               alarm(60);
                                               Run();
                                           }))
            << "the call did not end";
        Run();
        if (std::strcmp(c.m_szResult, szTooLong) == 0)
        {
            EXPECT_EQ(strResult.rfind("false ", 0), 0u) << strResult;
            EXPECT_NE(strResult.find("pattern matching takes too long"), std::string::npos) << strResult;
        }
        else
            EXPECT_EQ(strResult.rfind(std::string(c.m_szResult) + " ", 0), 0u) << strResult;
        EXPECT_EQ(strResult.substr(strResult.size() - 2), " 2") << strResult;
    }
}
