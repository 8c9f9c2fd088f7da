// string.find, string.match, string.gmatch and string.gsub for the scripts' Lua states, with Lua 5.4's
// pattern rules and results, and a bound on the matcher's work. Lua's own matcher backtracks without
// limit inside one C call, where no instruction hook can stop it: a pattern such as "(.-)(.-)(.-)x" over
// a long subject runs for hours. This matcher counts its steps (each character a class or a set looks
// at, each character a scan passes) and ends the call with a Lua error once a fixed budget, with a small
// allowance for each byte of the subject, is spent; ordinary patterns never come near it. Plain searches
// use a linear-time search.
//
// The functions raise Lua errors, which unwind with longjmp: no C++ object with a destructor lives in
// the frames between a Lua entry and a raised error.

#include "scripting/LuaSandbox.h"

#include <lua.hpp>

#include <cctype>
#include <cstddef>
#include <cstring>

namespace LuaSandbox
{
namespace
{
constexpr char c_cEscape = '%';
constexpr char c_szSpecials[] = "^$*+?.([%-";
// Lengths of captures that are still open or that capture a position.
constexpr ptrdiff_t c_nUnfinished = -1;
constexpr ptrdiff_t c_nPosition = -2;
// Nested matcher calls (as Lua's own matcher allows).
constexpr int c_nMaxDepth = 200;
// Captures of one pattern (as in Lua's own string library).
constexpr int c_nMaxCaptures = 32;

struct SCapture
{
    const char* m_pStart;
    ptrdiff_t m_nLength;
};

struct SMatch
{
    lua_State* L;
    const char* m_pSubject;
    const char* m_pSubjectEnd;
    const char* m_pPatternEnd;
    int m_nDepth;
    int m_nLevel;
    long long m_nSteps;
    long long m_nStepLimit;
    SCapture m_aCaptures[c_nMaxCaptures];
};

// The budget of one call: generous for any pattern that does not backtrack over the subject again and
// again, and small enough to end within a second or so. It does not grow with the pattern: a long
// pattern tried again and again is as slow as a short one.
long long StepLimit(size_t nSubject)
{
    return c_nMatchBaseSteps + static_cast<long long>(nSubject) * c_nMatchStepsPerByte;
}

void CountStep(SMatch& m, long long nSteps = 1)
{
    m.m_nSteps += nSteps;
    if (m.m_nSteps > m.m_nStepLimit)
        luaL_error(m.L, "pattern matching takes too long (more than %I steps over a subject of %I bytes)",
                   static_cast<lua_Integer>(m.m_nStepLimit),
                   static_cast<lua_Integer>(m.m_pSubjectEnd - m.m_pSubject));
}

// The end of the single-character class that starts at p.
const char* ClassEnd(SMatch& m, const char* p)
{
    const char c = *p++;
    if (c == c_cEscape)
    {
        if (p >= m.m_pPatternEnd)
            luaL_error(m.L, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (c == '[')
    {
        const char* pOpen = p;
        if (*p == '^')
            ++p;
        // The first character of a set is taken as it is, also a ']'.
        do
        {
            if (p >= m.m_pPatternEnd)
                luaL_error(m.L, "malformed pattern (missing ']')");
            const char d = *p++;
            if (d == c_cEscape && p < m.m_pPatternEnd)
                ++p;
        } while (*p != ']');
        CountStep(m, p - pOpen);
        return p + 1;
    }
    return p;
}

// c against a class letter such as 'a' or 'S'; any other character stands for itself.
bool MatchClass(int c, int nClass)
{
    bool bResult;
    switch (std::tolower(nClass))
    {
    case 'a':
        bResult = std::isalpha(c) != 0;
        break;
    case 'c':
        bResult = std::iscntrl(c) != 0;
        break;
    case 'd':
        bResult = std::isdigit(c) != 0;
        break;
    case 'g':
        bResult = std::isgraph(c) != 0;
        break;
    case 'l':
        bResult = std::islower(c) != 0;
        break;
    case 'p':
        bResult = std::ispunct(c) != 0;
        break;
    case 's':
        bResult = std::isspace(c) != 0;
        break;
    case 'u':
        bResult = std::isupper(c) != 0;
        break;
    case 'w':
        bResult = std::isalnum(c) != 0;
        break;
    case 'x':
        bResult = std::isxdigit(c) != 0;
        break;
    // The zero byte, from older Lua versions (still understood).
    case 'z':
        bResult = c == 0;
        break;
    default:
        return nClass == c;
    }
    // An upper-case class letter is the complement.
    return std::isupper(nClass) != 0 ? !bResult : bResult;
}

// c against the set from its '[' at p to its ']' at pEnd.
bool MatchSet(int c, const char* p, const char* pEnd)
{
    bool bIn = true;
    if (p[1] == '^')
    {
        bIn = false;
        ++p;
    }
    while (++p < pEnd)
    {
        if (*p == c_cEscape)
        {
            ++p;
            if (MatchClass(c, static_cast<unsigned char>(*p)))
                return bIn;
        }
        else if (p[1] == '-' && p + 2 < pEnd)
        {
            if (static_cast<unsigned char>(*p) <= c && c <= static_cast<unsigned char>(p[2]))
                return bIn;
            p += 2;
        }
        else if (static_cast<unsigned char>(*p) == c)
            return bIn;
    }
    return !bIn;
}

// Whether the subject character at s (before its end) belongs to the class from p to pEnd; a set
// counts as many steps as it is long.
bool SingleMatch(SMatch& m, const char* s, const char* p, const char* pEnd)
{
    if (s >= m.m_pSubjectEnd)
        return false;
    const int c = static_cast<unsigned char>(*s);
    switch (*p)
    {
    case '.':
        return true;
    case c_cEscape:
        return MatchClass(c, static_cast<unsigned char>(p[1]));
    case '[':
        CountStep(m, pEnd - p);
        return MatchSet(c, p, pEnd - 1);
    default:
        return static_cast<unsigned char>(*p) == c;
    }
}

const char* Match(SMatch& m, const char* s, const char* p);

// "%bxy" at p: a balanced run from x to its y at s.
const char* MatchBalance(SMatch& m, const char* s, const char* p)
{
    if (p + 1 >= m.m_pPatternEnd)
        luaL_error(m.L, "malformed pattern (missing arguments to '%%b')");
    if (s >= m.m_pSubjectEnd || *s != *p)
        return nullptr;
    const char cOpen = p[0];
    const char cClose = p[1];
    int nOpen = 1;
    const char* pStart = s;
    while (++s < m.m_pSubjectEnd)
    {
        if (*s == cClose)
        {
            if (--nOpen == 0)
            {
                CountStep(m, s - pStart);
                return s + 1;
            }
        }
        else if (*s == cOpen)
            ++nOpen;
    }
    CountStep(m, s - pStart);
    return nullptr;
}

// The longest run of the class first, giving back one character at a time.
const char* MaxExpand(SMatch& m, const char* s, const char* p, const char* pEnd)
{
    ptrdiff_t n = 0;
    while (SingleMatch(m, s + n, p, pEnd))
        ++n;
    CountStep(m, n);
    for (; n >= 0; --n)
        if (const char* pResult = Match(m, s + n, pEnd + 1))
            return pResult;
    return nullptr;
}

// The shortest run of the class first, taking one more character at a time.
const char* MinExpand(SMatch& m, const char* s, const char* p, const char* pEnd)
{
    for (;;)
    {
        if (const char* pResult = Match(m, s, pEnd + 1))
            return pResult;
        if (!SingleMatch(m, s, p, pEnd))
            return nullptr;
        ++s;
    }
}

const char* StartCapture(SMatch& m, const char* s, const char* p, ptrdiff_t nWhat)
{
    if (m.m_nLevel >= c_nMaxCaptures)
        luaL_error(m.L, "too many captures");
    m.m_aCaptures[m.m_nLevel].m_pStart = s;
    m.m_aCaptures[m.m_nLevel].m_nLength = nWhat;
    ++m.m_nLevel;
    const char* pResult = Match(m, s, p);
    if (pResult == nullptr)
        --m.m_nLevel;
    return pResult;
}

const char* EndCapture(SMatch& m, const char* s, const char* p)
{
    int l = m.m_nLevel - 1;
    while (l >= 0 && m.m_aCaptures[l].m_nLength != c_nUnfinished)
        --l;
    if (l < 0)
        luaL_error(m.L, "invalid pattern capture");
    m.m_aCaptures[l].m_nLength = s - m.m_aCaptures[l].m_pStart;
    const char* pResult = Match(m, s, p);
    if (pResult == nullptr)
        m.m_aCaptures[l].m_nLength = c_nUnfinished;
    return pResult;
}

// The closed capture a back reference "%1" .. "%9" names.
int CaptureOfReference(SMatch& m, int nDigit)
{
    const int l = nDigit - '1';
    if (l < 0 || l >= m.m_nLevel || m.m_aCaptures[l].m_nLength == c_nUnfinished)
        return luaL_error(m.L, "invalid capture index %%%d", l + 1);
    return l;
}

// The end of the match of the pattern from p at s; null when it does not match there.
const char* Match(SMatch& m, const char* s, const char* p)
{
    if (++m.m_nDepth > c_nMaxDepth)
        luaL_error(m.L, "pattern too complex");
    for (;;)
    {
        CountStep(m);
        if (p == m.m_pPatternEnd)
            break;
        if (*p == '(')
        {
            s = p + 1 < m.m_pPatternEnd && p[1] == ')' ? StartCapture(m, s, p + 2, c_nPosition)
                                                       : StartCapture(m, s, p + 1, c_nUnfinished);
            break;
        }
        if (*p == ')')
        {
            s = EndCapture(m, s, p + 1);
            break;
        }
        if (*p == '$' && p + 1 == m.m_pPatternEnd)
        {
            if (s != m.m_pSubjectEnd)
                s = nullptr;
            break;
        }
        if (*p == c_cEscape && p + 1 < m.m_pPatternEnd)
        {
            if (p[1] == 'b')
            {
                s = MatchBalance(m, s, p + 2);
                if (s == nullptr)
                    break;
                p += 4;
                continue;
            }
            if (p[1] == 'f')
            {
                p += 2;
                if (*p != '[')
                    luaL_error(m.L, "missing '[' after '%%f' in pattern");
                const char* pEnd = ClassEnd(m, p);
                const int cPrevious = s == m.m_pSubject ? 0 : static_cast<unsigned char>(s[-1]);
                const int cCurrent = s < m.m_pSubjectEnd ? static_cast<unsigned char>(*s) : 0;
                CountStep(m, 2 * (pEnd - p));
                if (!MatchSet(cPrevious, p, pEnd - 1) && MatchSet(cCurrent, p, pEnd - 1))
                {
                    p = pEnd;
                    continue;
                }
                s = nullptr;
                break;
            }
            if (std::isdigit(static_cast<unsigned char>(p[1])))
            {
                const int l = CaptureOfReference(m, static_cast<unsigned char>(p[1]));
                const ptrdiff_t nLength = m.m_aCaptures[l].m_nLength;
                // A position capture has no text to repeat.
                if (nLength >= 0 && m.m_pSubjectEnd - s >= nLength &&
                    std::memcmp(m.m_aCaptures[l].m_pStart, s, static_cast<size_t>(nLength)) == 0)
                {
                    CountStep(m, nLength);
                    s += nLength;
                    p += 2;
                    continue;
                }
                s = nullptr;
                break;
            }
        }
        // A single-character class, perhaps with a repetition after it.
        const char* pEnd = ClassEnd(m, p);
        const bool bHere = SingleMatch(m, s, p, pEnd);
        const char cSuffix = pEnd < m.m_pPatternEnd ? *pEnd : '\0';
        // An item that may repeat no times goes on with the rest of the pattern at once.
        if (!bHere && (cSuffix == '*' || cSuffix == '?' || cSuffix == '-'))
        {
            p = pEnd + 1;
            continue;
        }
        if (cSuffix == '?')
        {
            if (const char* pResult = Match(m, s + 1, pEnd + 1))
            {
                s = pResult;
                break;
            }
            p = pEnd + 1;
            continue;
        }
        if (cSuffix == '+')
        {
            s = bHere ? MaxExpand(m, s + 1, p, pEnd) : nullptr;
            break;
        }
        if (cSuffix == '*')
        {
            s = MaxExpand(m, s, p, pEnd);
            break;
        }
        if (cSuffix == '-')
        {
            s = MinExpand(m, s, p, pEnd);
            break;
        }
        if (!bHere)
        {
            s = nullptr;
            break;
        }
        ++s;
        p = pEnd;
    }
    --m.m_nDepth;
    return s;
}

void Prepare(SMatch& m, lua_State* L, const char* s, size_t nSubject, const char* p, size_t nPattern)
{
    m.L = L;
    m.m_pSubject = s;
    m.m_pSubjectEnd = s + nSubject;
    m.m_pPatternEnd = p + nPattern;
    m.m_nDepth = 0;
    m.m_nLevel = 0;
    m.m_nSteps = 0;
    m.m_nStepLimit = StepLimit(nSubject);
}

// Before each try at a new position.
void Restart(SMatch& m)
{
    m.m_nDepth = 0;
    m.m_nLevel = 0;
}

// Pushes capture i (the whole match s..e when the pattern has none and i is 0); answers the length
// of a text capture, c_nPosition for a position capture.
ptrdiff_t PushCapture(SMatch& m, int i, const char* s, const char* e)
{
    if (i >= m.m_nLevel)
    {
        if (i != 0)
            luaL_error(m.L, "invalid capture index %%%d", i + 1);
        lua_pushlstring(m.L, s, static_cast<size_t>(e - s));
        return e - s;
    }
    const ptrdiff_t nLength = m.m_aCaptures[i].m_nLength;
    if (nLength == c_nUnfinished)
        luaL_error(m.L, "unfinished capture");
    if (nLength == c_nPosition)
        lua_pushinteger(m.L, (m.m_aCaptures[i].m_pStart - m.m_pSubject) + 1);
    else
        lua_pushlstring(m.L, m.m_aCaptures[i].m_pStart, static_cast<size_t>(nLength));
    return nLength;
}

// Pushes every capture (the whole match when there is none and s is given); answers their count.
int PushCaptures(SMatch& m, const char* s, const char* e)
{
    const int n = m.m_nLevel == 0 && s != nullptr ? 1 : m.m_nLevel;
    luaL_checkstack(m.L, n, "too many captures");
    for (int i = 0; i < n; ++i)
        PushCapture(m, i, s, e);
    return n;
}

// The start position from a Lua index: 1 for 0 and for positions before the start.
size_t StartIndex(lua_Integer nIndex, size_t nLength)
{
    if (nIndex > 0)
        return static_cast<size_t>(nIndex);
    if (nIndex == 0)
        return 1;
    if (nIndex < -static_cast<lua_Integer>(nLength))
        return 1;
    return nLength + static_cast<size_t>(nIndex) + 1;
}

bool HasSpecials(const char* p, size_t n)
{
    size_t i = 0;
    do
    {
        if (std::strpbrk(p + i, c_szSpecials) != nullptr)
            return true;
        i += std::strlen(p + i) + 1;
    } while (i <= n);
    return false;
}

// The first p in s. The C library's memmem takes time linear in both lengths (a trial at every
// position, as in Lua's own plain search, takes time that grows with their product).
const char* FindPlain(const char* s, size_t nSubject, const char* p, size_t nPattern)
{
    if (nPattern == 0)
        return s;
    if (nPattern > nSubject)
        return nullptr;
    return static_cast<const char*>(memmem(s, nSubject, p, nPattern));
}

int FindOrMatch(lua_State* L, bool bFind)
{
    size_t nSubject = 0;
    size_t nPattern = 0;
    const char* s = luaL_checklstring(L, 1, &nSubject);
    const char* p = luaL_checklstring(L, 2, &nPattern);
    const size_t nStart = StartIndex(luaL_optinteger(L, 3, 1), nSubject) - 1;
    if (nStart > nSubject)
    {
        luaL_pushfail(L);
        return 1;
    }
    if (bFind && (lua_toboolean(L, 4) || !HasSpecials(p, nPattern)))
    {
        const char* pFound = FindPlain(s + nStart, nSubject - nStart, p, nPattern);
        if (pFound == nullptr)
        {
            luaL_pushfail(L);
            return 1;
        }
        lua_pushinteger(L, (pFound - s) + 1);
        lua_pushinteger(L, (pFound - s) + static_cast<lua_Integer>(nPattern));
        return 2;
    }
    SMatch m;
    const bool bAnchor = *p == '^';
    if (bAnchor)
    {
        ++p;
        --nPattern;
    }
    Prepare(m, L, s, nSubject, p, nPattern);
    const char* pFrom = s + nStart;
    do
    {
        Restart(m);
        if (const char* pEnd = Match(m, pFrom, p))
        {
            if (bFind)
            {
                lua_pushinteger(L, (pFrom - s) + 1);
                lua_pushinteger(L, pEnd - s);
                return PushCaptures(m, nullptr, nullptr) + 2;
            }
            return PushCaptures(m, pFrom, pEnd);
        }
    } while (pFrom++ < m.m_pSubjectEnd && !bAnchor);
    luaL_pushfail(L);
    return 1;
}

int Find(lua_State* L)
{
    return FindOrMatch(L, true);
}

int MatchFunction(lua_State* L)
{
    return FindOrMatch(L, false);
}

// The state of one gmatch iteration, kept as the iterator's third upvalue (the subject and the
// pattern are the first two, so that they live as long as the iterator).
struct SIteration
{
    size_t m_nNext;
    // End of the last match, as an offset; -1 before the first.
    ptrdiff_t m_nLastEnd;
};

int IterateMatches(lua_State* L)
{
    size_t nSubject = 0;
    size_t nPattern = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &nSubject);
    const char* p = lua_tolstring(L, lua_upvalueindex(2), &nPattern);
    SIteration* pIteration = static_cast<SIteration*>(lua_touserdata(L, lua_upvalueindex(3)));
    SMatch m;
    Prepare(m, L, s, nSubject, p, nPattern);
    for (const char* pFrom = s + pIteration->m_nNext; pFrom <= m.m_pSubjectEnd; ++pFrom)
    {
        Restart(m);
        const char* pEnd = Match(m, pFrom, p);
        // An empty match right where the last one ended is no new match.
        if (pEnd != nullptr && pEnd - s != pIteration->m_nLastEnd)
        {
            pIteration->m_nNext = static_cast<size_t>(pEnd - s);
            pIteration->m_nLastEnd = pEnd - s;
            return PushCaptures(m, pFrom, pEnd);
        }
    }
    pIteration->m_nNext = nSubject + 1;
    return 0;
}

int GlobalMatch(lua_State* L)
{
    size_t nSubject = 0;
    luaL_checklstring(L, 1, &nSubject);
    luaL_checkstring(L, 2);
    size_t nStart = StartIndex(luaL_optinteger(L, 3, 1), nSubject) - 1;
    if (nStart > nSubject)
        nStart = nSubject + 1;
    lua_settop(L, 2);
    SIteration* pIteration = static_cast<SIteration*>(lua_newuserdatauv(L, sizeof(SIteration), 0));
    pIteration->m_nNext = nStart;
    pIteration->m_nLastEnd = -1;
    lua_pushcclosure(L, IterateMatches, 3);
    return 1;
}

// Adds the replacement text for the match s..e with its "%0" .. "%9" and "%%".
void AddReplacementText(SMatch& m, luaL_Buffer& b, const char* s, const char* e)
{
    size_t nText = 0;
    const char* pText = lua_tolstring(m.L, 3, &nText);
    const char* pEnd = pText + nText;
    for (const char* q = pText; q < pEnd;)
    {
        const char* pEscape =
            static_cast<const char*>(std::memchr(q, c_cEscape, static_cast<size_t>(pEnd - q)));
        if (pEscape == nullptr)
        {
            luaL_addlstring(&b, q, static_cast<size_t>(pEnd - q));
            break;
        }
        luaL_addlstring(&b, q, static_cast<size_t>(pEscape - q));
        q = pEscape + 1;
        if (q < pEnd && *q == c_cEscape)
            luaL_addchar(&b, c_cEscape);
        else if (q < pEnd && std::isdigit(static_cast<unsigned char>(*q)))
        {
            if (*q == '0')
                luaL_addlstring(&b, s, static_cast<size_t>(e - s));
            else
            {
                // A position capture is a number, added as its text.
                PushCapture(m, *q - '1', s, e);
                luaL_addvalue(&b);
            }
        }
        else
            luaL_error(m.L, "invalid use of '%c' in replacement string", c_cEscape);
        ++q;
    }
}

// Adds what replaces the match s..e: the replacement text, or the value of the table or function for
// the first capture; false or nil keeps the match itself.
void AddReplacement(SMatch& m, luaL_Buffer& b, const char* s, const char* e, int nType)
{
    lua_State* L = m.L;
    if (nType == LUA_TSTRING || nType == LUA_TNUMBER)
    {
        AddReplacementText(m, b, s, e);
        return;
    }
    if (nType == LUA_TFUNCTION)
    {
        lua_pushvalue(L, 3);
        const int n = PushCaptures(m, s, e);
        lua_call(L, n, 1);
    }
    else
    {
        PushCapture(m, 0, s, e);
        lua_gettable(L, 3);
    }
    if (!lua_toboolean(L, -1))
    {
        lua_pop(L, 1);
        luaL_addlstring(&b, s, static_cast<size_t>(e - s));
        return;
    }
    if (!lua_isstring(L, -1))
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    luaL_addvalue(&b);
}

int GlobalSubstitute(lua_State* L)
{
    size_t nSubject = 0;
    size_t nPattern = 0;
    const char* s = luaL_checklstring(L, 1, &nSubject);
    const char* p = luaL_checklstring(L, 2, &nPattern);
    const int nType = lua_type(L, 3);
    const lua_Integer nMost = luaL_optinteger(L, 4, static_cast<lua_Integer>(nSubject) + 1);
    luaL_argexpected(
        L, nType == LUA_TNUMBER || nType == LUA_TSTRING || nType == LUA_TFUNCTION || nType == LUA_TTABLE, 3,
        "string/function/table");
    const bool bAnchor = *p == '^';
    if (bAnchor)
    {
        ++p;
        --nPattern;
    }
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    SMatch m;
    Prepare(m, L, s, nSubject, p, nPattern);
    const char* pFrom = s;
    const char* pLastEnd = nullptr;
    lua_Integer nCount = 0;
    while (nCount < nMost)
    {
        Restart(m);
        const char* pEnd = Match(m, pFrom, p);
        if (pEnd != nullptr && pEnd != pLastEnd)
        {
            ++nCount;
            AddReplacement(m, b, pFrom, pEnd, nType);
            pFrom = pLastEnd = pEnd;
        }
        else if (pFrom < m.m_pSubjectEnd)
            luaL_addchar(&b, *pFrom++);
        else
            break;
        if (bAnchor)
            break;
    }
    luaL_addlstring(&b, pFrom, static_cast<size_t>(m.m_pSubjectEnd - pFrom));
    luaL_pushresult(&b);
    lua_pushinteger(L, nCount);
    return 2;
}
} // namespace

void InstallBoundedPatterns(lua_State* L)
{
    static const luaL_Reg c_aFunctions[] = {{"find", Find},
                                            {"match", MatchFunction},
                                            {"gmatch", GlobalMatch},
                                            {"gsub", GlobalSubstitute},
                                            {nullptr, nullptr}};
    // Strings look their methods up in this same table.
    if (lua_getglobal(L, LUA_STRLIBNAME) == LUA_TTABLE)
        luaL_setfuncs(L, c_aFunctions, 0);
    lua_pop(L, 1);
}
} // namespace LuaSandbox
