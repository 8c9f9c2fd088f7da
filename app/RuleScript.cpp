/*
 * Runs a tree model's rule script in a memory-limited Lua state whose global functions declare
 * parameters and change the model's objects. SetScript compiles the text, keeps the chunk at stack
 * index 1 and makes a declaring run, in which the rule functions create and order parameters while
 * the functions that change the model leave it alone. A later Run executes the same chunk and
 * applies the changes. The Lua functions reach their CRuleScript through the state's extra space,
 * and a hook watches the run time so that a long script can be stopped. Warnings are printed at
 * once; errors that end a run are collected in m_setMessages.
 */
#include "app/RuleScript.h"

#include "app/MainWindow.h"
#include "app/ScriptPane.h"
#include "eye/EyeBezierSpline.h"
#include "eye/EyeDisplayObject.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "eye/RandomTable.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/SceneObjectFactory.h"
#include "model/tree/TreeModel.h"
#include "scene/CollisionObject.h"
#include "scripting/LuaSandbox.h"

#include <QMessageBox>
#include <QPushButton>

#include <lua.hpp>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
// Stands before each script parameter's name in its label: rule("Height") looks for and creates
// the property "Rules:Height".
constexpr char c_szRulePrefix[] = "Rules:";
// Instructions between two looks of the guard. A smaller count notices an overlong run sooner but
// reads the timer more often.
constexpr int c_nGuardInstructions = 10000;
// Run time allowed before CheckRunTime steps in. After the user chooses to continue, the same span
// is allowed again.
constexpr float c_fGuardSeconds = 5.0f;

// Lua calls this for an error raised outside a protected call and aborts the process once it
// returns, so the printed text is the last trace of what happened.
int Panic(lua_State* L)
{
    EyePrintf(g_pSysApp, "<error>[rules] %s\n",
              lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "Lua error");
    return 0;
}

// Helpers of the math table, written in Lua.
constexpr char c_szPrelude[] = R"(
function math.clamp(num, min, max)
    if num < min then return min elseif num > max then return max else return num end
end
function math.saturate(num)
    if num < 0 then return 0 elseif num > 1 then return 1 else return num end
end
function math.lerp(from, to, t)
    return from + (to - from) * math.saturate(t)
end
function math.round(num)
    return math.floor(num + 0.5)
end
function math.sign(num)
    if num > 0 then return 1 elseif num < 0 then return -1 else return 0 end
end
)";

// The engine lives in the state's extra space, out of the scripts' reach; none while the state closes.
CRuleScript* GetEngine(lua_State* L)
{
    // The pointer's bytes are copied out the same way OpenState copies them in. Callers must cope
    // with a null result, which they get while CloseState runs.
    CRuleScript* pEngine = nullptr;
    std::memcpy(&pEngine, lua_getextraspace(L), sizeof(pEngine));
    return pEngine != nullptr && !pEngine->m_bClosing ? pEngine : nullptr;
}

// The current line of the script function calling a library function (stack level 1).
int CallingLine(lua_State* L)
{
    // Level 0 is the library function itself. The result is -1 when its caller is not a Lua
    // function, as when a script hands the function straight to pcall.
    lua_Debug ar;
    if (lua_getstack(L, 1, &ar) != 0 && lua_getinfo(L, "nSl", &ar) != 0)
        return ar.currentline;
    return -1;
}

// Raises the error "[]:line: message". Lua leaves by a long jump, so callers raise only once every
// object with a destructor has left scope.
int RaiseErrorAtLine(lua_State* L, int nLine, const char* szMessage)
{
    // The message takes the form source, colon, line, colon, text, because ToLineForm drops
    // everything up to the first colon and reads the line number after it.
    lua_pushfstring(L, "[]:%d: %s", nLine, szMessage);
    return lua_error(L);
}

// The same at the line of the script function calling the library function.
int RaiseScriptError(lua_State* L, const char* szMessage)
{
    return RaiseErrorAtLine(L, CallingLine(L), szMessage);
}

// Stricter than lua_isstring, which also accepts numbers: an object named 12 has to be passed as
// "12".
bool IsString(lua_State* L, int nIndex)
{
    return lua_type(L, nIndex) == LUA_TSTRING;
}

bool IsBool(lua_State* L, int nIndex)
{
    return lua_type(L, nIndex) == LUA_TBOOLEAN;
}

bool IsTable(lua_State* L, int nIndex)
{
    return lua_type(L, nIndex) == LUA_TTABLE;
}

// lua_isnumber also accepts strings that read as numbers, such as "2.5". An empty range passes, so
// rule("Height"), which checks arguments 2 to 1, is a valid call.
bool AreNumbers(lua_State* L, int nFirst, int nLast)
{
    for (int i = nFirst; i <= nLast; ++i)
        if (lua_isnumber(L, i) == 0)
            return false;
    return true;
}

// Copies by length, so zero bytes inside the string survive. lua_tolstring turns a number into a
// string in place, which is why callers check for a string first or pass a copy.
std::string StringArgument(lua_State* L, int nIndex)
{
    size_t nLength = 0;
    const char* sz = lua_tolstring(L, nIndex, &nLength);
    return sz != nullptr ? std::string(sz, nLength) : std::string();
}

// A number argument as set_property_value reads it: the number, 1 for true, 0 for anything else.
double NumberOfValue(lua_State* L, int nIndex)
{
    // Numeric strings take this branch too, so "3" gives 3, while "abc" falls through to 0.
    if (lua_isnumber(L, nIndex) != 0)
        return lua_tonumber(L, nIndex);
    return lua_type(L, nIndex) == LUA_TBOOLEAN && lua_toboolean(L, nIndex) != 0 ? 1.0 : 0.0;
}

// The string form of a string or number (numbers as Lua writes them); empty for anything else.
std::string TextOfValue(lua_State* L, int nIndex)
{
    const int nType = lua_type(L, nIndex);
    if (nType != LUA_TSTRING && nType != LUA_TNUMBER)
        return std::string();
    lua_pushvalue(L, nIndex); // converting a copy leaves the argument as it is
    std::string strText = StringArgument(L, -1);
    lua_pop(L, 1);
    return strText;
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. Values outside the int32 range are held
// at its ends (3e9 gives INT32_MAX), since casting them would be undefined. The first test is
// negated so that NaN, which fails every comparison, ends at INT32_MIN.
int32_t RoundHalfAway(double d)
{
    const double dRounded = std::round(d);
    if (!(dRounded >= static_cast<double>(INT32_MIN)))
        return INT32_MIN;
    if (dRounded > static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(dRounded);
}

CRuleScript* Engine(lua_State* L)
{
    return GetEngine(L);
}

// The error text on the stack top, taken off the stack. Nothing here allocates in Lua: this runs
// outside any protected call, possibly with the state at its memory limit.
std::string PopErrorText(lua_State* L)
{
    std::string strError;
    if (IsString(L, -1))
        strError = StringArgument(L, -1);
    else if (lua_isinteger(L, -1) != 0)
        strError = std::to_string(static_cast<long long>(lua_tointeger(L, -1)));
    else if (lua_type(L, -1) == LUA_TNUMBER)
    {
        // As Lua writes a float: a float that reads like an integer gets ".0".
        char szNumber[64];
        // Formatted here because lua_tolstring would create a new string in Lua's memory. The
        // value 2.0 prints as "2" and gets its ".0" back below, while 1e+20 holds other characters
        // and stays as it is.
        std::snprintf(szNumber, sizeof(szNumber), LUA_NUMBER_FMT, static_cast<double>(lua_tonumber(L, -1)));
        strError = szNumber;
        if (strError.find_first_not_of("-0123456789") == std::string::npos)
            strError += ".0";
    }
    else
        strError = std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
    lua_pop(L, 1);
    return strError;
}

// --- the registered functions ---------------------------------------------------------------------

int LuaPrint(lua_State* L)
{
    const int nArguments = lua_gettop(L);
    EyePrintf(g_pSysApp, "[rules] ");
    for (int i = 1; i <= nArguments; ++i)
    {
        switch (lua_type(L, i))
        {
        case LUA_TSTRING:
            EyePrintf(g_pSysApp, "%s ", lua_tostring(L, i));
            break;
        case LUA_TNUMBER:
            // The integer 3 is printed with all its digits, a float with the six significant
            // digits of %g. Nil, tables and functions appear as "<unknown>" rather than raising an
            // error.
            if (lua_isinteger(L, i) != 0)
                EyePrintf(g_pSysApp, "%lld ", static_cast<long long>(lua_tointeger(L, i)));
            else
                EyePrintf(g_pSysApp, "%g ", lua_tonumber(L, i));
            break;
        case LUA_TBOOLEAN:
            EyePrintf(g_pSysApp, "%s ", lua_toboolean(L, i) != 0 ? "true" : "false");
            break;
        default:
            EyePrintf(g_pSysApp, "<unknown> ");
            break;
        }
    }
    EyePrintf(g_pSysApp, "\n");
    return 0;
}

// As with every function registered in Lua, the return value is the number of results left on the
// stack. Without an engine or a model the script reads 0.
int LuaSeason(lua_State* L)
{
    if (lua_gettop(L) != 0)
        return RaiseScriptError(L, "season usage: <number> season()");
    CRuleScript* pEngine = Engine(L);
    lua_pushnumber(L, pEngine != nullptr && pEngine->m_pModel != nullptr
                          ? pEngine->m_pModel->m_sTimelineData.m_fSeason
                          : 0.0f);
    return 1;
}

int LuaSetSeason(lua_State* L)
{
    if (lua_gettop(L) != 1 || lua_isnumber(L, 1) == 0)
        return RaiseScriptError(L, "set_season usage: set_season(value<number>)");
    CRuleScript* pEngine = Engine(L);
    // The declaring run only collects parameters, so functions that change the model return here
    // without effect. Their arguments have been checked by then, so a wrong call is reported as
    // early as SetScript.
    if (pEngine == nullptr || pEngine->m_bDeclaring || pEngine->m_pModel == nullptr)
        return 0;
    const double dValue = lua_tonumber(L, 1);
    // NaN is caught first because std::clamp would hand it through; it becomes 1. Other values are
    // held in range: 1.7 gives 1 and -0.2 gives 0.
    const float fSeason = std::isnan(dValue) ? 1.0f : static_cast<float>(std::clamp(dValue, 0.0, 1.0));
    {
        // A copy of the whole record goes through the model's setter, so the other timeline fields
        // keep their values and the model gets to handle the change.
        STimelineData sRecord = pEngine->m_pModel->m_sTimelineData;
        sRecord.m_fSeason = fSeason;
        pEngine->m_pModel->SetTimelineData(sRecord);
    }
    return 0;
}

// The current frame and the end frame; false when there is no model or no end frame.
bool TimelineFrames(lua_State* L, float& fCurrent, float& fEnd)
{
    // Refusing an end frame of 0 here is what lets LuaTimeline divide by fEnd. On false, both
    // output values are left untouched.
    CRuleScript* pEngine = Engine(L);
    if (pEngine == nullptr || pEngine->m_pModel == nullptr ||
        pEngine->m_pModel->m_sTimelineData.m_uiEndFrame == 0)
        return false;
    fCurrent = static_cast<float>(pEngine->m_pModel->m_sTimelineData.m_uiCurrentFrame);
    fEnd = static_cast<float>(pEngine->m_pModel->m_sTimelineData.m_uiEndFrame);
    return true;
}

int LuaTimeline(lua_State* L)
{
    if (lua_gettop(L) != 0)
        return RaiseScriptError(L, "timeline usage: <number> timeline()");
    float fCurrent = 0.0f, fEnd = 0.0f;
    // The position as a fraction of the end frame: frame 30 of 120 gives 0.25. The division is
    // evaluated only after TimelineFrames has returned true.
    lua_pushnumber(L, TimelineFrames(L, fCurrent, fEnd) ? fCurrent / fEnd : 0.0f);
    return 1;
}

int LuaTimelineFrame(lua_State* L)
{
    if (lua_gettop(L) != 0)
        return RaiseScriptError(L, "timeline_frame usage: <number> timeline_frame()");
    float fCurrent = 0.0f, fEnd = 0.0f;
    lua_pushnumber(L, TimelineFrames(L, fCurrent, fEnd) ? fCurrent : 0.0f);
    return 1;
}

// The default counts only when the parameter is created; after that the stored value wins. With
// rule("Height", 2) the first run starts from 2, and once the user has entered 4, later runs get
// 4. The limits are set again on every call, so changed limits in the script take effect without
// losing the value.
int LuaRule(lua_State* L)
{
    const int nArguments = lua_gettop(L);
    if (nArguments < 1 || nArguments > 4 || !IsString(L, 1) || !AreNumbers(L, 2, nArguments))
        return RaiseScriptError(
            L, "rule usage: <number> rule(name<string>[, default<number>][, min<number>][, max<number>])");
    const float fDefault = nArguments >= 2 ? static_cast<float>(lua_tonumber(L, 2)) : 0.0f;
    // Limits left out span the whole float range, so the parameter is then practically unbounded.
    const float fMin = nArguments >= 3 ? static_cast<float>(lua_tonumber(L, 3)) : -FLT_MAX;
    const float fMax = nArguments >= 4 ? static_cast<float>(lua_tonumber(L, 4)) : FLT_MAX;
    double dValue = 0.0;
    if (CRuleScript* pEngine = Engine(L))
    {
        bool bCreated = false;
        EyeProperty* pRule = pEngine->FindOrCreateRule(StringArgument(L, 1), EyeProperty::eReal, bCreated);
        if (bCreated)
            pRule->SetReal(fDefault);
        pRule->SetClamp(fMin, fMax);
        pEngine->DeclareRule(pRule);
        dValue = pRule->GetReal();
    }
    lua_pushnumber(L, dValue);
    return 1;
}

// rule_int and rule_seed.
int DeclareInteger(lua_State* L, bool bSeed)
{
    const int nArguments = lua_gettop(L);
    const int nMaxArguments = bSeed ? 2 : 4;
    if (nArguments < 1 || nArguments > nMaxArguments || !IsString(L, 1) || !AreNumbers(L, 2, nArguments))
        return RaiseScriptError(
            L, bSeed ? "rule_seed usage: <number> rule_seed(name<string>[, default<number>])"
                     : "rule_int usage: <number> rule_int(name<string>[, default<number>][, min<number>][, "
                       "max<number>])");
    // A number with a fraction has no integer form in Lua and is read as 0: 4.0 gives 4, but 4.5
    // gives 0.
    auto Argument = [L, nArguments](int nIndex, int32_t nDefault)
    { return nArguments >= nIndex ? static_cast<int32_t>(lua_tointegerx(L, nIndex, nullptr)) : nDefault; };
    // Without a default a new seed starts at a random value from 0 to 29999. The number is drawn
    // on every such call, but DeclareIntegerRule uses it only when it creates the parameter.
    const int32_t nDefault = bSeed && nArguments < 2 ? std::rand() % 30000 : Argument(2, 0);
    // Seeds are never negative. The default span from -1073741823 to 1073741823 is 2147483646,
    // which still fits an int32.
    const int32_t nMin = bSeed ? 0 : Argument(3, -1073741823);
    const int32_t nMax = bSeed ? 1073741823 : Argument(4, 1073741823);
    int32_t nValue = 0;
    if (CRuleScript* pEngine = Engine(L))
        nValue = pEngine->DeclareIntegerRule(StringArgument(L, 1), nDefault, nMin, nMax, bSeed)->GetInt();
    lua_pushinteger(L, nValue);
    return 1;
}

int LuaRuleInt(lua_State* L)
{
    return DeclareInteger(L, false);
}

int LuaRuleSeed(lua_State* L)
{
    return DeclareInteger(L, true);
}

int LuaRuleCheck(lua_State* L)
{
    const int nArguments = lua_gettop(L);
    if (nArguments < 1 || nArguments > 2 || !IsString(L, 1) || (nArguments == 2 && !IsBool(L, 2)))
        return RaiseScriptError(L, "rule_check usage: <boolean> rule_check(name<string>[, default<bool>])");
    bool bValue = false;
    if (CRuleScript* pEngine = Engine(L))
    {
        // A missing default means false. As with rule, it is used for a new parameter alone, and
        // later runs return what the user has set.
        bool bCreated = false;
        EyeProperty* pRule = pEngine->FindOrCreateRule(StringArgument(L, 1), EyeProperty::eBoolean, bCreated);
        if (bCreated)
            pRule->SetBool(nArguments == 2 && lua_toboolean(L, 2) != 0);
        pEngine->DeclareRule(pRule);
        pRule->Refresh();
        bValue = pRule->GetBool();
    }
    lua_pushboolean(L, bValue ? 1 : 0);
    return 1;
}

constexpr char c_szComboUsage[] =
    "rule_combo usage: index<integer> rule_combo(name<string>, items<table of strings>)";

int LuaRuleCombo(lua_State* L)
{
    if (lua_gettop(L) != 2 || !IsString(L, 1) || !IsTable(L, 2))
        return RaiseScriptError(L, c_szComboUsage);
    // Failure is only noted inside the block and raised after it, because the long jump of
    // lua_error would skip the destructors of the two vectors and their strings.
    bool bUsable = true;
    int32_t nValue = 0;
    {
        std::vector<std::string> vNames;
        std::vector<int32_t> vValues;
        lua_pushnil(L);
        while (lua_next(L, 2) != 0)
        {
            if (lua_isinteger(L, -2) == 0)
            {
                // Both key and value go, since no further lua_next call will take the key off the
                // stack.
                lua_pop(L, 2);
                bUsable = false;
                break;
            }
            // The table's keys become the values of the choices: {"Oak", "Pine"} gives Oak the
            // value 1 and Pine the value 2, and a new parameter starts at 1. A table with
            // scattered keys is walked in an order Lua does not define, which then decides the
            // order of the choices and the first value.
            vValues.push_back(static_cast<int32_t>(lua_tointeger(L, -2)));
            const int nType = lua_type(L, -1);
            vNames.push_back(nType == LUA_TSTRING || nType == LUA_TNUMBER ? TextOfValue(L, -1) : "<unknown>");
            // Only the value is removed; the key must stay on top for the next lua_next call.
            lua_pop(L, 1);
        }
        // A list without items has no first choice to start from.
        bUsable = bUsable && !vValues.empty();
        if (bUsable)
            if (CRuleScript* pEngine = Engine(L))
                nValue = pEngine->DeclareComboRule(StringArgument(L, 1), vNames, vValues)->GetInt();
    }
    if (!bUsable)
        return RaiseScriptError(L, c_szComboUsage);
    lua_pushinteger(L, nValue);
    return 1;
}

int LuaSetVisible(lua_State* L)
{
    const int nArguments = lua_gettop(L);
    if (nArguments < 2 || nArguments > 3 || !IsString(L, 1) || !IsBool(L, 2) ||
        (nArguments == 3 && !IsBool(L, 3)))
        return RaiseScriptError(
            L, "set_visible usage: set_visible(name<string>, visible<bool>[, descendants<bool>])");
    CRuleScript* pEngine = Engine(L);
    if (pEngine == nullptr || pEngine->m_bDeclaring || pEngine->m_pModel == nullptr)
        return 0;
    // The script states visibility, the objects store hiddenness, so the flag is turned round once
    // for the objects and their descendants alike.
    const bool bHidden = lua_toboolean(L, 2) == 0;
    const bool bDescendants = nArguments == 3 && lua_toboolean(L, 3) != 0;
    for (EyeDisplayObject* pObject : pEngine->FindObjectsByName(StringArgument(L, 1)))
    {
        pObject->SetHidden(bHidden);
        // Names can also match forces, collision objects, the light or the fan. These have no
        // descendants, so for them the third argument makes no difference.
        CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject);
        if (!bDescendants || pGenerator == nullptr)
            continue;
        std::vector<CGenerator*> vDescendants;
        pEngine->m_pModel->GetDescendants(pGenerator, vDescendants);
        for (CGenerator* pDescendant : vDescendants)
            pDescendant->SetHidden(bHidden);
    }
    return 0;
}

constexpr char c_szValueUsage[] =
    "set_property_value usage: set_property_value(object<string>, property<string>, value<any>)";
constexpr char c_szVarianceUsage[] =
    "set_property_variance usage: set_property_variance(object<string>, property<string>, value<number>)";

// set_property_value and set_property_variance.
int SetPropertyNumber(lua_State* L, bool bVariance)
{
    if (lua_gettop(L) != 3 || !IsString(L, 1) || !IsString(L, 2) || lua_isnil(L, 3))
        return RaiseScriptError(L, bVariance ? c_szVarianceUsage : c_szValueUsage);
    CRuleScript* pEngine = Engine(L);
    if (pEngine == nullptr || pEngine->m_bDeclaring)
        return 0;
    const std::string strObject = StringArgument(L, 1);
    const std::string strProperty = StringArgument(L, 2);
    // The value is read in both forms before the loop, since only the type of each property found
    // decides which one applies. The argument true gives 1 and an empty text; "2" gives 2 and "2".
    const double dNumber = NumberOfValue(L, 3);
    const std::string strText = TextOfValue(L, 3);
    for (EyeDisplayObject* pObject : pEngine->FindObjectsByName(strObject))
    {
        if (bVariance)
            pEngine->AssignPropertyVariance(L, pObject, strObject, strProperty, dNumber);
        else
            pEngine->AssignPropertyValue(L, pObject, strObject, strProperty, dNumber, strText);
    }
    return 0;
}

int LuaSetPropertyValue(lua_State* L)
{
    return SetPropertyNumber(L, false);
}

int LuaSetPropertyVariance(lua_State* L)
{
    return SetPropertyNumber(L, true);
}

// The curve argument at nIndex (a preset name or a table of points); false after a warning.
bool ReadCurve(lua_State* L, int nIndex, EyeBezierSpline& cCurve)
{
    if (IsString(L, nIndex))
        return CRuleScript::ApplyCurvePreset(L, StringArgument(L, nIndex), cCurve);
    // Each inner table adds exactly four numbers, with missing ones as 0: {{0, 0}, {1, 1, 1, 0.5}}
    // becomes 0, 0, 0, 0, 1, 1, 1, 0.5. Entries that are not tables are skipped.
    std::vector<float> vPoints; // four numbers per point
    lua_pushnil(L);
    while (lua_next(L, nIndex) != 0)
    {
        if (IsTable(L, -1))
        {
            float afPoint[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            int nRead = 0;
            // The point's absolute index is taken now because the inner loop pushes keys and
            // values on top, after which -1 would name something else.
            const int nPoint = lua_gettop(L);
            lua_pushnil(L);
            while (lua_next(L, nPoint) != 0)
            {
                // A fifth entry ends the point. Its key and value are popped so that the point's
                // table is on top again for the outer loop.
                if (nRead == 4)
                {
                    lua_pop(L, 2);
                    break;
                }
                afPoint[nRead++] = static_cast<float>(lua_tonumberx(L, -1, nullptr));
                lua_pop(L, 1);
            }
            vPoints.insert(vPoints.end(), afPoint, afPoint + 4);
        }
        lua_pop(L, 1);
    }
    return CRuleScript::ApplyCurvePoints(L, vPoints, cCurve);
}

constexpr char c_szProfileUsage[] =
    "set_property_profile usage:\n    set_property_profile(object<string>, property<string>, "
    "preset<string>)\n"
    "    set_property_profile(object<string>, property<string>, curve<table of points { x, y[, tangent x][, "
    "tangent y] }>)";
constexpr char c_szParentUsage[] =
    "set_property_parent usage:\n    set_property_parent(object<string>, property<string>, level<integer>, "
    "preset<string>)\n    set_property_parent(object<string>, property<string>, level<integer>, curve<table "
    "of "
    "points { x, y[, tangent x][, tangent y] }>)";

// set_property_profile (no level argument) and set_property_parent.
int SetPropertyCurve(lua_State* L, bool bParent)
{
    const int nCurve = bParent ? 4 : 3;
    if (lua_gettop(L) != nCurve || !IsString(L, 1) || !IsString(L, 2) ||
        (bParent && lua_isnumber(L, 3) == 0) || (!IsString(L, nCurve) && !IsTable(L, nCurve)))
        return RaiseScriptError(L, bParent ? c_szParentUsage : c_szProfileUsage);
    CRuleScript* pEngine = Engine(L);
    if (pEngine == nullptr)
        return 0;
    // Level -1 means the profile curve to ApplyCurve. A parent level is rounded, and zero or
    // negative levels are passed on as 0 below, so that they get the warning about parent levels
    // instead of replacing the profile curve.
    const int nLevel = bParent ? RoundHalfAway(lua_tonumber(L, 3)) : -1;
    // Created after the argument checks that may raise an error, because Lua's long jump would
    // leave it undestroyed.
    EyeBezierSpline cCurve;
    // The declaring pass validates the curve (and warns) but changes nothing.
    if (ReadCurve(L, nCurve, cCurve) && !pEngine->m_bDeclaring)
        pEngine->ApplyCurve(L, StringArgument(L, 1), StringArgument(L, 2), bParent ? std::max(nLevel, 0) : -1,
                            cCurve);
    return 0;
}

int LuaSetPropertyProfile(lua_State* L)
{
    return SetPropertyCurve(L, false);
}

int LuaSetPropertyParent(lua_State* L)
{
    return SetPropertyCurve(L, true);
}

int LuaRandomize(lua_State* L)
{
    if (lua_gettop(L) != 3 || !IsString(L, 1) || lua_isnumber(L, 2) == 0 || !IsBool(L, 3))
        return RaiseScriptError(
            L, "randomize usage: randomize(generator_name<string>, seed<int>, descendants<bool>)");
    CRuleScript* pEngine = Engine(L);
    if (pEngine == nullptr || pEngine->m_bDeclaring || pEngine->m_pModel == nullptr)
        return 0;
    const int32_t nSeed = RoundHalfAway(lua_tonumber(L, 2));
    const bool bDescendants = lua_toboolean(L, 3) != 0;
    for (EyeDisplayObject* pObject : pEngine->FindObjectsByName(StringArgument(L, 1)))
    {
        CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject);
        if (pGenerator == nullptr)
            continue;
        // The stream starts again from the seed for each object found, so the result for one does
        // not depend on how many others share its name. Descendants draw on from the same stream,
        // which makes their results depend on the order GetDescendants returns.
        SRandomStream nStream = 0;
        ReduceSeed(nStream, static_cast<uint32_t>(nSeed));
        pGenerator->Randomize(&nStream);
        if (!bDescendants)
            continue;
        std::vector<CGenerator*> vDescendants;
        pEngine->m_pModel->GetDescendants(pGenerator, vDescendants);
        for (CGenerator* pDescendant : vDescendants)
            pDescendant->Randomize(&nStream);
    }
    return 0;
}

void GuardHook(lua_State* L, lua_Debug* pEvent);

// The guard looks at the run after every nInstructions instructions and at every call.
void SetGuard(lua_State* L, int nInstructions)
{
    // Setting a hook replaces the one before, so this call also serves to change the interval:
    // Interrupt shortens it to 1 and Run brings back c_nGuardInstructions.
    lua_sethook(L, GuardHook, LUA_MASKCALL | LUA_MASKCOUNT, nInstructions);
}

// The line the script is at, from that stack level up: the first Lua function's current line (a C
// function, such as pcall, has none).
int ScriptLine(lua_State* L, int nLevel)
{
    lua_Debug ar;
    for (; lua_getstack(L, nLevel, &ar) != 0; ++nLevel)
        if (lua_getinfo(L, "l", &ar) != 0 && ar.currentline >= 0)
            return ar.currentline;
    return -1;
}

// Once the user stopped a run, every later look of the guard ends it again at once, so neither a
// script's own pcall nor a later instruction brings the question back.
int Interrupt(lua_State* L, int nLevel)
{
    // The stop flag is tested first, so CheckRunTime is not reached, and asks nothing, once a run
    // has been stopped.
    CRuleScript* pEngine = Engine(L);
    if (pEngine == nullptr || (!pEngine->m_bStopped && !pEngine->CheckRunTime()))
        return 0;
    // With the interval at 1, a script that catches the error with pcall is ended again at its
    // next instruction. The flag stays set until SetScript clears it, and the next Run that gets
    // through restores the normal interval.
    SetGuard(L, 1);
    return RaiseErrorAtLine(L, ScriptLine(L, nLevel), "Execution stopped by user");
}

int LuaDebugInterrupt(lua_State* L)
{
    return Interrupt(L, 1);
}

// On a call event level 0 is the function being called: the script is at its caller's line.
void GuardHook(lua_State* L, lua_Debug* pEvent)
{
    const bool bCall = pEvent->event == LUA_HOOKCALL || pEvent->event == LUA_HOOKTAILCALL;
    Interrupt(L, bCall ? 1 : 0);
}

// The base library's setmetatable (upvalue 1) without finalizers: a __gc function would run outside
// the guard, at any collection and while the state closes with its model.
int LuaSetMetatable(lua_State* L)
{
    if (IsTable(L, 2))
    {
        lua_pushliteral(L, "__gc");
        // The raw read ignores any __index of the metatable itself, as Lua does when it looks for
        // __gc. Lua marks an object for finalization only if the field is present when the
        // metatable is set, so adding __gc to the metatable later has no effect.
        const bool bFinalizer = lua_rawget(L, 2) != LUA_TNIL;
        lua_pop(L, 1);
        if (bFinalizer)
            return RaiseScriptError(L, "setmetatable usage: setmetatable(table<table>, metatable<table "
                                       "without __gc or nil>)");
    }
    // The base function is moved below the arguments and gets them all: for two arguments the
    // stack becomes function, table, metatable. Its results, or its own errors for wrong types, go
    // to the script unchanged.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// These names become globals of the script. The pair of null pointers at the end tells
// luaL_setfuncs where to stop.
const luaL_Reg c_asFunctions[] = {
    {"print", LuaPrint},
    {"rule", LuaRule},
    {"rule_int", LuaRuleInt},
    {"rule_check", LuaRuleCheck},
    {"rule_combo", LuaRuleCombo},
    {"rule_seed", LuaRuleSeed},
    {"season", LuaSeason},
    {"set_season", LuaSetSeason},
    {"timeline", LuaTimeline},
    {"timeline_frame", LuaTimelineFrame},
    {"set_visible", LuaSetVisible},
    {"set_property_value", LuaSetPropertyValue},
    {"set_property_variance", LuaSetPropertyVariance},
    {"set_property_profile", LuaSetPropertyProfile},
    {"set_property_parent", LuaSetPropertyParent},
    {"randomize", LuaRandomize},
    {"debug_interrupt", LuaDebugInterrupt},
    {nullptr, nullptr},
};

// The rule pane's rows let go of the engine's parameters before one of them or the engine goes.
void ReleasePaneRows(const CRuleScript* pRules)
{
    // When g_pSysApp is not the main window, or the window has no script pane, there are no rows
    // to release.
    if (MainWindow* pMainWindow = dynamic_cast<MainWindow*>(g_pSysApp))
        if (CScriptPane* pPane = pMainWindow->GetScriptPane())
            pPane->ReleaseRowsOf(pRules);
}

CModelRuleScript* CreateRuleScript(CTreeModel* pModel)
{
    return new CRuleScript(pModel);
}

// The model's rule scripts run through this engine: registered while the core library loads.
const bool g_bRuleScriptRegistered = []
{
    GetModelServiceFactories().m_pfnCreateRuleScript = &CreateRuleScript;
    return true;
}();
} // namespace

CRuleScript::CRuleScript(CTreeModel* pModel) : m_pModel(pModel)
{
    // Must exist before OpenState, since lua_newstate already allocates through it.
    m_pLuaMemory = new LuaSandbox::SMemory;
    OpenState();
}

CRuleScript::~CRuleScript()
{
    // The order matters: the rows go while the parameters they show still exist, and the memory
    // record goes last because lua_close frees its blocks through the allocator that uses it.
    ReleasePaneRows(this);
    CloseState();
    delete m_pLuaMemory;
}

void CRuleScript::OpenState()
{
    // A null state means the allocation failed. The engine then stays usable but idle: HasChunk is
    // false and SetScript returns early.
    m_pLuaState = lua_newstate(LuaSandbox::LimitedAlloc, m_pLuaMemory);
    if (m_pLuaState == nullptr)
        return;
    lua_State* L = m_pLuaState;
    lua_atpanic(L, Panic);
    // No library that reaches files, processes, other modules or the interpreter's internals.
    static const luaL_Reg c_asLibraries[] = {
        {LUA_GNAME, luaopen_base},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_TABLIBNAME, luaopen_table},
    };
    for (const luaL_Reg& sLibrary : c_asLibraries)
    {
        // The last argument makes the library a global. The call also leaves the library table on
        // the stack, which is popped so that the stack is empty at the end.
        luaL_requiref(L, sLibrary.name, sLibrary.func, 1);
        lua_pop(L, 1);
    }
    // Lua's own pattern matcher cannot be stopped by the guard.
    LuaSandbox::InstallBoundedPatterns(L);
    // The base library's loaders read files (dofile, loadfile) or accept precompiled chunks (load).
    for (const char* szName : {"dofile", "loadfile", "load"})
    {
        lua_pushnil(L);
        lua_setglobal(L, szName);
    }
    // Comes after the libraries are opened, so that the engine's print replaces the one of the
    // base library.
    lua_pushglobaltable(L);
    luaL_setfuncs(L, c_asFunctions, 0);
    lua_pop(L, 1);
    // The original function is kept as upvalue 1 of the replacement, where LuaSetMetatable finds
    // it. A script sees only the replacement.
    lua_getglobal(L, "setmetatable");
    lua_pushcclosure(L, LuaSetMetatable, 1);
    lua_setglobal(L, "setmetatable");
    CRuleScript* pThis = this;
    // Stored before the prelude, the first Lua code to run, and before the guard is set, because
    // the hook and the registered functions look the engine up here.
    std::memcpy(lua_getextraspace(L), &pThis, sizeof(pThis));
    // If the prelude fails, its error value is popped and the state goes on without these math
    // helpers. Either way the stack ends empty.
    if (luaL_loadstring(L, c_szPrelude) == LUA_OK)
    {
        if (lua_pcall(L, 0, 0, 0) != LUA_OK)
            lua_pop(L, 1);
    }
    else
        lua_pop(L, 1);
    SetGuard(L, c_nGuardInstructions);
}

void CRuleScript::CloseState()
{
    // What still runs while the state closes finds no engine, so it cannot reach the model.
    m_bClosing = true;
    if (m_pLuaState != nullptr)
        lua_close(m_pLuaState);
    m_pLuaState = nullptr;
    // Cleared again because SetScript may open a new state right afterwards, and GetEngine would
    // otherwise hide the engine from it.
    m_bClosing = false;
}

bool CRuleScript::HasChunk() const
{
    // The compiled chunk lives at stack index 1 between runs, so a function there means a script
    // has compiled. After a failed compilation the stack is empty.
    return m_pLuaState != nullptr && lua_gettop(m_pLuaState) >= 1 && lua_isfunction(m_pLuaState, 1);
}

std::string CRuleScript::ToLineForm(const std::string& strError)
{
    const size_t nColon = strError.find(':');
    if (nColon == std::string::npos)
        return strError;
    std::string strLine = "line " + strError.substr(nColon + 1);
    const size_t nNext = strLine.find(':');
    // The test keeps the insertion within the string: with at least one character after the colon,
    // position nNext + 2 is at most the string's length.
    if (nNext != std::string::npos && nNext + 1 < strLine.size())
        strLine.insert(nNext + 2, " ");
    return strLine;
}

// Compiles the text, runs it once to declare its parameters and deletes those it no longer
// declares. If the text does not compile, the old parameters stay with their values, but there is
// no chunk left to run. Each exit must clear m_bDeclaring, or later runs would leave the model
// unchanged.
void CRuleScript::SetScript(const std::string& strScript)
{
    m_bDeclaring = true;
    // A new text gets a new chance after the user stopped the previous one; until then Run returns
    // at once.
    m_bStopped = false;
    m_strScript = strScript;
    m_setMessages.clear();
    if (m_pLuaState == nullptr)
    {
        m_bDeclaring = false;
        return;
    }
    // Drops the old chunk, so that the collection below can free it.
    lua_settop(m_pLuaState, 0);
    // A state whose globals still hold most of its memory after a collection (a script filled it
    // and kept it) could not even compile another script: it starts afresh.
    if (m_pLuaMemory->m_nUsed > LuaSandbox::c_nMemoryLimit / 2)
    {
        // The full collection is made only when usage is already high; garbage may account for all
        // of it, so the limit is tested again afterwards.
        lua_gc(m_pLuaState, LUA_GCCOLLECT);
        if (m_pLuaMemory->m_nUsed > LuaSandbox::c_nMemoryLimit / 2)
        {
            // All Lua globals are lost here, but the parameters are properties of this object and
            // keep their values.
            CloseState();
            OpenState();
            if (m_pLuaState == nullptr)
            {
                m_bDeclaring = false;
                return;
            }
        }
    }
    lua_State* L = m_pLuaState;
    // Text only: a model file is outside input, and a precompiled chunk is not checked by the interpreter.
    if (luaL_loadbufferx(L, strScript.data(), strScript.size(), "", "t") != LUA_OK)
    {
        // The parameters keep their values and places; nothing runs until a text compiles.
        m_setMessages.insert(ToLineForm(PopErrorText(L)));
        lua_settop(L, 0);
        m_bDeclaring = false;
        return;
    }
    // An index of 0 or more makes DeclareRule put the parameters in the order of the script; -1
    // afterwards leaves their places alone in later runs.
    m_iDeclareIndex = 0;
    Run();
    m_iDeclareIndex = -1;
    // The loop walks a separate list because DeleteProperty removes parameters from the object's
    // own. After a run that ended in an error, rules the script had not reached count as unused
    // and are deleted too.
    std::vector<EyeProperty*> vProperties;
    GetProperties(vProperties, false);
    for (EyeProperty* pProperty : vProperties)
        if (m_setUsedRules.count(pProperty) == 0)
            DeleteProperty(pProperty);
    m_bDeclaring = false;
}

// Executes the compiled chunk once. It makes the parameters the script did not declare read-only
// instead of deleting them, since only SetScript removes parameters.
void CRuleScript::Run()
{
    if (m_bStopped || !m_bEnabled)
        return;
    // Cleared before the test for an empty script, so that SetScript with an empty text then
    // deletes every parameter. A stopped or disabled engine has returned above with the previous
    // set intact.
    m_setUsedRules.clear();
    if (m_strScript.empty() || !HasChunk())
        return;
    lua_State* L = m_pLuaState;
    // While this is set, Compute ignores changes of the parameters, so declaring rules during a
    // run does not report an edit to the model.
    m_bRunning = true;
    m_setAssignments.clear();
    m_cRunTimer.Start();
    SetGuard(L, c_nGuardInstructions);
    // lua_pcall consumes the function it calls, so a copy is called and the chunk itself stays at
    // index 1 for the next run.
    lua_pushvalue(L, -1);
    if (lua_pcall(L, 0, 0, 0) != LUA_OK)
        m_setMessages.insert(ToLineForm(PopErrorText(L)));
    // Only the chunk stays on the stack, whether the call succeeded or failed.
    lua_settop(L, 1);

    bool bUndeclared = false;
    for (EyeProperty* pProperty : m_vProperties)
    {
        const bool bUsed = m_setUsedRules.count(pProperty) != 0;
        pProperty->SetEditable(bUsed);
        bUndeclared = bUndeclared || !bUsed;
    }
    // In the declaring run unused parameters are normal, as SetScript deletes them next. Later
    // they mean that the set of rules changed between runs, for example because a rule call stands
    // inside a condition on season().
    if (bUndeclared && m_iDeclareIndex < 0)
        m_setMessages.insert("Dynamically adding/removing rules is not supported.");
    m_setAssignments.clear();
    m_bRunning = false;
    if (MainWindow* pMainWindow = dynamic_cast<MainWindow*>(g_pSysApp))
        pMainWindow->SchedulePropertyBarRedraw(bUndeclared ? 100.0f : 2000.0f);
}

// Passes an edit of a parameter on to the model. Edits during a run or while a document loads are
// left out, since they come from the program rather than the user.
void CRuleScript::Compute()
{
    if (m_bRunning || IsLoadingDocument() || m_pModel == nullptr)
        return;
    m_pModel->OnPropertyEdited();
    RequestRedraw();
}

void CRuleScript::DeleteProperty(EyeProperty* pProperty)
{
    // Both sets hold plain pointers. An entry left behind could match a new property created at
    // the same address, which would then count as a seed or as declared.
    m_setSeedRules.erase(pProperty);
    m_setUsedRules.erase(pProperty);
    ReleasePaneRows(this);
    CModelRuleScript::DeleteProperty(pProperty);
}

bool CRuleScript::HasRandomizeButton(EyeProperty* pProperty)
{
    return m_setSeedRules.count(pProperty) != 0;
}

void CRuleScript::DeclareRule(EyeProperty* pProperty)
{
    // Outside the declaring run the index is -1 and the rule is only marked as used. With A, B, C
    // in the list and a script that declares C, then A, C moves to place 0 and A to place 1, which
    // gives C, A, B.
    if (m_iDeclareIndex >= 0)
    {
        // A parameter declared again moves on to its later place, at most to the end of the list.
        const int nLast = static_cast<int>(m_vProperties.size()) - 1;
        // The limit is needed when a script declares the same name twice: with a single parameter
        // the index is 1 at the second call, but the last valid place is 0.
        MoveProperty(pProperty, std::min(m_iDeclareIndex, nLast));
        ++m_iDeclareIndex;
    }
    m_setUsedRules.insert(pProperty);
}

// Returns the parameter of that name, or a new one if there is none of this type. Callers set the
// default only when bCreated is true, which is how a user's value outlives an edit of the script.
EyeProperty* CRuleScript::FindOrCreateRule(const std::string& strName, int32_t eType, bool& bCreated)
{
    const std::string strFullName = c_szRulePrefix + strName;
    EyeProperty* pRule = FindPropertyByLabel(strFullName);
    // A parameter whose type changed, say from rule to rule_check, counts as new: the old one is
    // deleted first, because both would carry the same label, and its value is lost.
    bCreated = pRule == nullptr || pRule->GetType() != eType;
    if (!bCreated)
        return pRule;
    if (pRule != nullptr)
        DeleteProperty(pRule);
    return CreateProperty(strFullName, eType, true);
}

EyeProperty* CRuleScript::DeclareIntegerRule(const std::string& strName, int32_t nDefault, int32_t nMin,
                                             int32_t nMax, bool bSeed)
{
    bool bCreated = false;
    EyeProperty* pRule = FindOrCreateRule(strName, EyeProperty::eInteger, bCreated);
    if (bCreated)
    {
        pRule->SetInt(nDefault);
        if (bSeed)
            m_setSeedRules.insert(pRule);
    }
    // Set on every declaration, not only at creation, so that limits edited in the script reach a
    // parameter that already exists.
    pRule->SetClamp(nMin, nMax);
    DeclareRule(pRule);
    return pRule;
}

// vNames and vValues run in parallel, and vValues must not be empty because a new parameter starts
// at its first value; LuaRuleCombo checks this before calling.
EyeProperty* CRuleScript::DeclareComboRule(const std::string& strName, const std::vector<std::string>& vNames,
                                           const std::vector<int32_t>& vValues)
{
    const std::string strFullName = c_szRulePrefix + strName;
    EyeProperty* pRule = FindPropertyByLabel(strFullName);
    // Type alone is not enough here: rule_int also creates integer properties, and one without
    // choices has to be replaced by a new one.
    if (pRule == nullptr || pRule->GetType() != EyeProperty::eInteger || !pRule->HasChoices())
    {
        if (pRule != nullptr)
            DeleteProperty(pRule);
        pRule = CreateProperty(strFullName, EyeProperty::eInteger, true);
        pRule->SetInt(vValues.front());
    }
    pRule->SetChoices(vNames, vValues);
    DeclareRule(pRule);
    return pRule;
}

// Collects every object with exactly this name, generators first, then forces, collision objects,
// the light and the fan. The result may hold several objects or none, and its pointers still
// belong to the model.
std::vector<EyeDisplayObject*> CRuleScript::FindObjectsByName(const std::string& strName) const
{
    std::vector<EyeDisplayObject*> vFound;
    if (m_pModel == nullptr)
        return vFound;
    auto Consider = [&](EyeDisplayObject* pObject)
    {
        if (pObject != nullptr && pObject->GetName() == strName)
            vFound.push_back(pObject);
    };
    for (CGenerator* pGenerator : m_pModel->m_vGenerators)
        Consider(pGenerator);
    for (CForceObject* pForce : m_pModel->m_vForces)
        Consider(pForce);
    for (CCollisionObject* pCollision : m_pModel->m_vCollisionObjects)
        Consider(pCollision);
    Consider(m_pModel->GetLightObject());
    Consider(GetFanObject(m_pModel->m_pFan));
    // The line comes from stack level 1, so it is meaningful only when this is called from within
    // a function that the script called.
    if (vFound.empty())
        EyePrintf(g_pSysApp, "<warning>[rules] line %d: Could not find any objects named '%s'\n",
                  m_pLuaState != nullptr ? CallingLine(m_pLuaState) : -1, strName.c_str());
    return vFound;
}

void CRuleScript::ReportLineWarning(lua_State* L, const std::string& strText)
{
    EyePrintf(g_pSysApp, "<warning>[rules] line %d: %s\n", CallingLine(L), strText.c_str());
}

// Warns when one run sets the same thing twice; the assignment itself still goes ahead, so the
// last one wins. nKind is 0 for a value, 1 for a variance, 2 for a profile curve and 3 for a
// parent curve, and nLevel is -1 except for parent curves.
void CRuleScript::NoteAssignment(lua_State* L, const std::string& strObject, const std::string& strProperty,
                                 int nKind, int nLevel)
{
    // Parent level 2 of Length in Trunk gives "TrunkLength_3_2". With the level in the key, curves
    // for levels 1 and 2 of one property do not count as a repetition.
    const std::string strKey =
        strObject + strProperty + "_" + std::to_string(nKind) + "_" + std::to_string(nLevel);
    if (m_setAssignments.insert(strKey).second)
        return;
    ReportLineWarning(L, (nKind < 2 ? "Property '" : "Curve on property '") + strProperty + "' in object '" +
                             strObject + "' was set more than once\n");
}

namespace
{
// A null result has already been reported with the script's line, so callers just skip the object.
EyeProperty* FindRuleTarget(lua_State* L, EyeDisplayObject* pObject, const std::string& strProperty)
{
    EyeProperty* pProperty = pObject->FindPropertyByLabel(strProperty);
    if (pProperty == nullptr)
        CRuleScript::ReportLineWarning(L, "Could not find property '" + strProperty + "' in object '" +
                                              pObject->GetName() + "'");
    return pProperty;
}
} // namespace

void CRuleScript::AssignPropertyValue(lua_State* L, EyeDisplayObject* pObject, const std::string& strObject,
                                      const std::string& strProperty, double dNumber,
                                      const std::string& strText)
{
    EyeProperty* pProperty = FindRuleTarget(L, pObject, strProperty);
    if (pProperty == nullptr)
        return;
    // Tested before the type switch, because a spline property takes the number as its base value
    // and keeps its curves and variance.
    if (pProperty->IsSplineProperty())
    {
        NoteAssignment(L, strObject, strProperty, 0, -1);
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
        // Both sides are compared as floats. A double 0.1 never equals the stored float 0.1, so
        // without the cast every run would notify a change that did not happen.
        if (pCurve->m_fValue != static_cast<float>(dNumber))
        {
            pCurve->m_fValue = static_cast<float>(dNumber);
            pCurve->NotifyChanged();
        }
        pCurve->GetReal();
        return;
    }
    switch (pProperty->GetType())
    {
    case EyeProperty::eBoolean:
        NoteAssignment(L, strObject, strProperty, 0, -1);
        // Any positive number counts as true: 0.5 and true set it, while 0, -1 and texts that are
        // not numbers clear it.
        pProperty->SetBool(dNumber > 0.0);
        pProperty->Refresh();
        break;
    case EyeProperty::eInteger:
        NoteAssignment(L, strObject, strProperty, 0, -1);
        pProperty->SetInt(RoundHalfAway(dNumber));
        pProperty->GetInt();
        break;
    case EyeProperty::eReal:
        NoteAssignment(L, strObject, strProperty, 0, -1);
        pProperty->SetReal(dNumber);
        pProperty->GetReal();
        break;
    case EyeProperty::eString:
    case EyeProperty::eFilename:
    case EyeProperty::eFolder:
        NoteAssignment(L, strObject, strProperty, 0, -1);
        // Text properties take the string form, so the number 5 arrives as "5", while a boolean or
        // a table arrives as an empty string.
        pProperty->SetString(strText);
        pProperty->Refresh();
        break;
    default:
        ReportLineWarning(L, "Could not set property '" + strProperty + "' in object '" + pObject->GetName() +
                                 "'");
        break;
    }
}

void CRuleScript::AssignPropertyVariance(lua_State* L, EyeDisplayObject* pObject,
                                         const std::string& strObject, const std::string& strProperty,
                                         double dNumber)
{
    EyeProperty* pProperty = FindRuleTarget(L, pObject, strProperty);
    if (pProperty == nullptr)
        return;
    if (!pProperty->IsSplineProperty())
    {
        ReportLineWarning(L, "Property '" + strProperty + "' in object '" + pObject->GetName() +
                                 "' does not have variance");
        return;
    }
    NoteAssignment(L, strObject, strProperty, 1, -1);
    CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
    // As with the value, a change is notified only if the variance differs as a float, so a script
    // that sets the same number on each run causes no extra work.
    if (pCurve->m_fVariance != static_cast<float>(dNumber))
    {
        pCurve->m_fVariance = static_cast<float>(dNumber);
        pCurve->NotifyChanged();
    }
    pCurve->GetReal();
}

bool CRuleScript::ApplyCurvePreset(lua_State* L, const std::string& strName, EyeBezierSpline& cCurve)
{
    // Starts at 1, so preset 0 cannot be chosen by name.
    for (int nPreset = 1; nPreset < EyeBezierSpline::c_nPresetCount; ++nPreset)
    {
        const char* szPreset = EyeBezierSpline::GetPresetName(nPreset);
        if (std::strlen(szPreset) == strName.size() &&
            strncasecmp(szPreset, strName.c_str(), strName.size()) == 0)
        {
            cCurve.SetPreset(nPreset);
            // A preset whose curve fails this test is refused with the same warning as an unknown
            // name.
            if (cCurve.IsMonotonic(1000))
                return true;
            break;
        }
    }
    ReportLineWarning(L, "Unknown property curve preset [" + strName + "]\n");
    return false;
}

bool CRuleScript::ApplyCurvePoints(lua_State* L, const std::vector<float>& vPoints, EyeBezierSpline& cCurve)
{
    // The division is exact because ReadCurve adds four numbers per point. The count is tested
    // first below, since the later tests read the first and last points.
    const size_t nPoints = vPoints.size() / 4;
    char szText[128];
    if (nPoints < 2)
        std::snprintf(szText, sizeof(szText), "Property curves expect at least two points, got %d\n",
                      static_cast<int>(nPoints));
    else if (vPoints[0] != 0.0f)
        std::snprintf(szText, sizeof(szText),
                      "Property curves expect the first point's X coordinate to be 0.0, got %g\n",
                      vPoints[0]);
    else if (vPoints[(nPoints - 1) * 4] != 1.0f)
        std::snprintf(szText, sizeof(szText),
                      "Property curves expect the last point's X coordinate to be 1.0, got %g\n",
                      vPoints[(nPoints - 1) * 4]);
    else
    {
        for (size_t i = 0; i < nPoints; ++i)
        {
            const float* pPoint = &vPoints[i * 4];
            EyeVec2 vTangent(pPoint[2], pPoint[3]);
            // The script gives a tangent as one vector, the spline wants direction and length: (3,
            // 4) becomes (0.6, 0.8) with length 5. A missing tangent has length 0 and is not
            // divided.
            const float fLength = std::sqrt(vTangent.x * vTangent.x + vTangent.y * vTangent.y);
            if (fLength > 0.0f)
                vTangent = EyeVec2(vTangent.x / fLength, vTangent.y / fLength);
            cCurve.AddControlPoint(EyeVec2(pPoint[0], pPoint[1]), vTangent, fLength);
        }
        return true;
    }
    ReportLineWarning(L, szText);
    return false;
}

void CRuleScript::ApplyCurve(lua_State* L, const std::string& strObject, const std::string& strProperty,
                             int nLevel, const EyeBezierSpline& cCurve)
{
    // Without a model the list is empty, so m_pModel is not null inside the loop. An unsuitable
    // object is reported and skipped, and the others still get the curve.
    for (EyeDisplayObject* pObject : FindObjectsByName(strObject))
    {
        EyeProperty* pProperty = FindRuleTarget(L, pObject, strProperty);
        if (pProperty == nullptr)
            continue;
        CSplineProperty* pCurve =
            pProperty->IsSplineProperty() ? static_cast<CSplineProperty*>(pProperty) : nullptr;
        const std::string strWhere = "Property '" + strProperty + "' in object '" + pObject->GetName() + "'";
        if (nLevel < 0)
        {
            if (pCurve == nullptr || !pCurve->m_bUseProfileCurve)
            {
                ReportLineWarning(L, strWhere + " does not have a profile curve");
                continue;
            }
            NoteAssignment(L, strObject, strProperty, 2, -1);
            pCurve->SetProfileCurve(cCurve);
            pCurve->NotifyChanged();
            continue;
        }
        if (pCurve == nullptr || !pCurve->m_bUseParentCurves)
        {
            ReportLineWarning(L, strWhere + " does not have a parent curve");
            continue;
        }
        if (nLevel < 1)
        {
            ReportLineWarning(L, "Parent levels must be 1 or greater");
            continue;
        }
        std::vector<CGenerator*> vAncestors;
        if (CGenerator* pGenerator = dynamic_cast<CGenerator*>(pObject))
            m_pModel->GetAncestors(pGenerator, vAncestors);
        // Objects that are not generators have no ancestors in the list, so every level is too
        // high for them.
        if (nLevel > static_cast<int>(vAncestors.size()))
        {
            ReportLineWarning(L, "Object '" + pObject->GetName() + "' has only " +
                                     std::to_string(vAncestors.size()) + " parent levels");
            continue;
        }
        NoteAssignment(L, strObject, strProperty, 3, nLevel);
        // The list only grows here; curves already set for higher levels are kept.
        if (static_cast<int>(pCurve->m_vParentCurves.size()) < nLevel)
            pCurve->EnsureParentCurveCount(nLevel);
        // Levels count from 1 and the vector from 0, so level 1 is stored at index 0.
        pCurve->m_vParentCurves[static_cast<size_t>(nLevel - 1)] = cCurve;
        pCurve->NotifyChanged();
    }
}

// Returns true when the run has to end. It sets m_bStopped at the same time, so that later looks
// of the guard and later calls of Run need not ask again.
bool CRuleScript::CheckRunTime()
{
    m_cRunTimer.Stop();
    if (m_cRunTimer.GetElapsedSeconds() <= c_fGuardSeconds)
        return false;
    // Without a window to ask in (batch runs, the model alone) nobody could answer: the run stops.
    MainWindow* pMainWindow = dynamic_cast<MainWindow*>(g_pSysApp);
    if (pMainWindow == nullptr || pMainWindow->IsBatchMode())
    {
        m_bStopped = true;
        return true;
    }
    // exec keeps handling events while the question is open, but the run is still in progress:
    // m_bRunning is set, so Compute ignores edits made meanwhile.
    QMessageBox cBox(pMainWindow);
    cBox.setText("The rule script is taking a long time to finish.\nDo you wish to stop execution?");
    cBox.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    cBox.button(QMessageBox::Yes)->setText("Stop");
    cBox.button(QMessageBox::No)->setText("Continue");
    cBox.setDefaultButton(QMessageBox::Yes);
    if (cBox.exec() == QMessageBox::Yes)
    {
        m_bStopped = true;
        return true;
    }
    // Starting afresh leaves out the time the question was open and gives the script another full
    // c_fGuardSeconds before the next one.
    m_cRunTimer.Start();
    return false;
}
