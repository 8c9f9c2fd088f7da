// The rule-script engine of a model: the libraries a script sees, the declaring pass (parameters
// created, ordered, kept and deleted), the rule functions' results, their usage errors and warnings,
// messages in line form, print's format and the guard that ends a run that does not finish.

#include "app/RuleScript.h"
#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <iterator>
#include <string>
#include <vector>

namespace
{
class RuleScriptTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_pModel = std::make_unique<CTreeModel>();
        m_pRules = dynamic_cast<CRuleScript*>(m_pModel->m_pRuleScript);
        ASSERT_NE(m_pRules, nullptr) << "the model's rule script is not run by the engine";
    }

    EyeProperty* Rule(const std::string& strName) const { return m_pRules->FindProperty("Rules:" + strName); }

    std::vector<std::string> RuleNames() const
    {
        std::vector<std::string> vNames;
        for (size_t i = 0; i < m_pRules->GetPropertyCount(); ++i)
            vNames.push_back(m_pRules->GetProperty(i)->GetName());
        return vNames;
    }

    std::vector<std::string> Messages() const
    {
        return std::vector<std::string>(m_pRules->m_setMessages.begin(), m_pRules->m_setMessages.end());
    }

    // The messages of a script, and what it printed.
    std::string Printed(const std::string& strScript)
    {
        CCapturedOutput cOutput(false);
        m_pRules->SetScript(strScript);
        return cOutput.Text();
    }

    std::unique_ptr<CTreeModel> m_pModel;
    CRuleScript* m_pRules = nullptr;
};

TEST_F(RuleScriptTest, ScriptsSeeOnlyTheSafeLibrariesAndTheMathHelpers)
{
    struct SCase
    {
        const char* m_szExpression;
        bool m_bExpected;
    };
    const SCase asCases[] = {
        {"io == nil", true},
        {"os == nil", true},
        {"package == nil and require == nil", true},
        {"debug == nil", true},
        {"coroutine == nil and utf8 == nil", true},
        {"dofile == nil and loadfile == nil", true},
        {"type(string.format) == 'function' and type(table.insert) == 'function'", true},
        {"math.round(2.5) == 3 and math.round(-2.5) == -2", true},
        {"math.sign(0) == 0 and math.sign(-3) == -1 and math.sign(0.5) == 1", true},
        {"math.lerp(0, 10, 2) == 10 and math.lerp(0, 10, 0.5) == 5", true},
        {"math.clamp(5, 0, 1) == 1 and math.clamp(-5, 0, 1) == 0 and math.saturate(-1) == 0", true},
        {"type(debug_interrupt) == 'function' and type(randomize) == 'function'", true},
        // The engine is not among the globals a script could clear.
        {"CRuleScript == nil", true},
        // Metatables without a finalizer are set as the base library sets them.
        {"setmetatable({}, {__index = {x = 2}}).x == 2", true},
        {"not pcall(setmetatable, setmetatable({}, {__metatable = 1}), {})", true},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szExpression);
        m_pRules->SetScript(std::string("rule_check('probe', ") + sCase.m_szExpression + ")");
        EXPECT_TRUE(Messages().empty()) << Messages().front();
        ASSERT_NE(Rule("probe"), nullptr);
        EXPECT_EQ(Rule("probe")->GetBool(), sCase.m_bExpected);
        // A new declaration of another type starts from its default again.
        m_pRules->SetScript("rule('probe')");
    }
}

TEST_F(RuleScriptTest, TheDeclaringPassOrdersKeepsAndDeletesParameters)
{
    m_pRules->SetScript("rule('a', 1)\nrule('b', 2)");
    EXPECT_EQ(RuleNames(), (std::vector<std::string>{"Rules:a", "Rules:b"}));
    Rule("a")->SetReal(7.0);
    m_pRules->SetScript("rule('b', 2)\nrule('a', 1)");
    EXPECT_EQ(RuleNames(), (std::vector<std::string>{"Rules:b", "Rules:a"}));
    EXPECT_DOUBLE_EQ(Rule("a")->GetReal(), 7.0) << "a parameter keeps its value between scripts";

    // A branch the pass does not take deletes its parameter; another type starts from its default.
    m_pRules->SetScript("if false then rule('b') end\nrule_check('a', true)");
    EXPECT_EQ(RuleNames(), (std::vector<std::string>{"Rules:a"}));
    EXPECT_EQ(Rule("a")->GetType(), EyeProperty::eBoolean);
    EXPECT_TRUE(Rule("a")->GetBool());

    // A script that does not compile leaves the parameters alone and says where it failed.
    m_pRules->SetScript("rule('x')\n\nlocal = 3");
    EXPECT_EQ(RuleNames(), (std::vector<std::string>{"Rules:a"}));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("line 3:  ", 0), 0u) << Messages()[0];

    // An empty script declares nothing.
    m_pRules->SetScript("");
    EXPECT_TRUE(RuleNames().empty());
    EXPECT_TRUE(Messages().empty());
}

TEST_F(RuleScriptTest, RuleFunctionsAnswerTheirParametersValues)
{
    m_pRules->SetScript(
        "x = rule('x', 5, 0, 1)\n"
        "n = rule_int('n', 2.5)\n"
        "c = rule_combo('c', {'low', 'high'})\n"
        "s = rule_seed('s', 12)\n"
        "rule_check('ok', x == 1 and n == 0 and c == 1 and s == 12 and math.type(n) == 'integer')");
    ASSERT_TRUE(Messages().empty()) << Messages().front();
    EXPECT_EQ(RuleNames(),
              (std::vector<std::string>{"Rules:x", "Rules:n", "Rules:c", "Rules:s", "Rules:ok"}));
    EXPECT_TRUE(Rule("ok")->GetBool());
    EXPECT_FLOAT_EQ(Rule("x")->GetValue().GetFloat(), 5.0f) << "the default is stored unclamped";
    EXPECT_DOUBLE_EQ(Rule("x")->GetReal(), 1.0);

    std::vector<std::string> vNames;
    std::vector<int32_t> vValues;
    ASSERT_TRUE(Rule("c")->GetChoices(vNames, vValues));
    EXPECT_EQ(vNames, (std::vector<std::string>{"low", "high"}));
    EXPECT_EQ(vValues, (std::vector<int32_t>{1, 2}));

    // Only rule_seed makes a seed: its row gets the randomize button.
    EXPECT_TRUE(m_pRules->HasRandomizeButton(Rule("s")));
    EXPECT_FALSE(m_pRules->HasRandomizeButton(Rule("n")));
    m_pRules->SetScript("rule_seed('n', 3)");
    EXPECT_FALSE(m_pRules->HasRandomizeButton(Rule("n"))) << "an existing parameter never becomes a seed";
    EXPECT_EQ(Rule("n")->GetInt(), 0) << "an existing parameter keeps its value";
}

TEST_F(RuleScriptTest, WrongArgumentsEndTheRunWithTheUsage)
{
    struct SCase
    {
        const char* m_szScript;
        const char* m_szMessage;
    };
    const SCase asCases[] = {
        {"rule()",
         "line 1:  rule usage: <number> rule(name<string>[, default<number>][, min<number>][, max<number>])"},
        {"\nrule_int('n', 'x')",
         "line 2:  rule_int usage: <number> rule_int(name<string>[, default<number>][, "
         "min<number>][, max<number>])"},
        {"rule_seed('s', 1, 2)",
         "line 1:  rule_seed usage: <number> rule_seed(name<string>[, default<number>])"},
        {"rule_check('b', 1)",
         "line 1:  rule_check usage: <boolean> rule_check(name<string>[, default<bool>])"},
        {"rule_combo('c', {a = 'x'})",
         "line 1:  rule_combo usage: index<integer> rule_combo(name<string>, items<table of strings>)"},
        {"rule_combo('c', {})",
         "line 1:  rule_combo usage: index<integer> rule_combo(name<string>, items<table of strings>)"},
        {"season(1)", "line 1:  season usage: <number> season()"},
        {"set_season()", "line 1:  set_season usage: set_season(value<number>)"},
        {"set_property_value('a', 'b', nil)",
         "line 1:  set_property_value usage: set_property_value(object<string>, property<string>, "
         "value<any>)"},
        {"set_visible('a', 1)",
         "line 1:  set_visible usage: set_visible(name<string>, visible<bool>[, descendants<bool>])"},
        {"randomize('a', 1)",
         "line 1:  randomize usage: randomize(generator_name<string>, seed<int>, descendants<bool>)"},
        {"error({})", "(error object is a table value)"},
        // A finalizer would run outside the guard, also while the model is destroyed.
        {"setmetatable({}, {__gc = function() end})",
         "line 1:  setmetatable usage: setmetatable(table<table>, metatable<table without __gc or nil>)"},
        {"setmetatable({}, {__gc = false})",
         "line 1:  setmetatable usage: setmetatable(table<table>, metatable<table without __gc or nil>)"},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szScript);
        m_pRules->SetScript(std::string("rule('before') ") + sCase.m_szScript + "\nrule('after')");
        EXPECT_EQ(Messages(), (std::vector<std::string>{sCase.m_szMessage}));
        // The run ended at the error: what was declared before it stays, the rest is never reached.
        EXPECT_NE(Rule("before"), nullptr);
        EXPECT_EQ(Rule("after"), nullptr);
    }
}

TEST_F(RuleScriptTest, PrintAndCurveWarningsReachTheConsole)
{
    EXPECT_EQ(Printed("print('a', 1, 2.5, true, nil)"), "[rules] a 1 2.5 true <unknown> \n");
    EXPECT_EQ(Printed("print(1, 'a')"), "[rules] 1 a \n");

    // The declaring pass checks curves but changes no object, so no object is looked for.
    struct SCase
    {
        const char* m_szScript;
        const char* m_szPrinted;
    };
    const SCase asCases[] = {
        {"set_property_profile('Trunk', 'Length', {{0, 0}, {1, 1}})", ""},
        {"set_property_profile('Trunk', 'Length', 'max')", ""},
        {"set_property_profile('Trunk', 'Length', {{0.1, 0}, {1, 1}})",
         "<warning>[rules] line 1: Property curves expect the first point's X coordinate to be 0.0, got "
         "0.1\n\n"},
        {"set_property_parent('Trunk', 'Length', 1, {{0, 0}})",
         "<warning>[rules] line 1: Property curves expect at least two points, got 1\n\n"},
        {"\nset_property_parent('Trunk', 'Length', 1, 'Sharp')",
         "<warning>[rules] line 2: Unknown property curve preset [Sharp]\n\n"},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szScript);
        EXPECT_EQ(Printed(sCase.m_szScript), sCase.m_szPrinted);
        EXPECT_TRUE(Messages().empty()) << Messages().front();
    }
}

// A model file may hold any bytes as its script: a precompiled chunk, which the interpreter runs
// unchecked, is refused like text that does not compile.
TEST_F(RuleScriptTest, APrecompiledChunkIsRefusedAndDeclaresNothing)
{
    lua_State* L = luaL_newstate();
    ASSERT_EQ(luaL_loadstring(L, "rule('a', 1)"), LUA_OK);
    std::string strChunk;
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t n, void* pOut)
        {
            static_cast<std::string*>(pOut)->append(static_cast<const char*>(p), n);
            return 0;
        },
        &strChunk, 1);
    lua_close(L);
    ASSERT_EQ(strChunk.rfind("\x1bLua", 0), 0u);

    m_pRules->SetScript(strChunk);
    EXPECT_TRUE(RuleNames().empty());
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("binary"), std::string::npos) << Messages()[0];
    m_pRules->SetScript("rule('a', 1)");
    EXPECT_EQ(RuleNames(), (std::vector<std::string>{"Rules:a"})) << "the same rule as text runs";
}

TEST_F(RuleScriptTest, ADisabledScriptCompilesButDoesNotRun)
{
    m_pRules->SetScript("rule('a')\nrule('b')");
    m_pRules->m_bEnabled = false;
    m_pRules->SetScript("rule('a')\nrule('c')\n)");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("line 3:  ", 0), 0u) << Messages()[0];
    m_pRules->SetScript("rule('c')");
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(RuleNames(), (std::vector<std::string>{"Rules:a", "Rules:b"}))
        << "the parameters of the last run that took place stay";
}

// Without a window to ask in, a script that does not finish is stopped after its five seconds and
// runs no more until a script is set again.
TEST_F(RuleScriptTest, AScriptThatNeverEndsIsStopped)
{
    const auto tStart = std::chrono::steady_clock::now();
    m_pRules->SetScript("rule('a')\nwhile true do\nend");
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    EXPECT_GE(dSeconds, 5.0);
    // The guard stops the script soon after its five seconds; the bound is only a hang guard.
    EXPECT_LT(dSeconds, 60.0);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find("Execution stopped by user"), std::string::npos) << Messages()[0];
    EXPECT_EQ(Messages()[0].rfind("line ", 0), 0u) << Messages()[0];
    EXPECT_TRUE(m_pRules->m_bStopped);
    m_pRules->Run();
    EXPECT_EQ(Messages().size(), 1u);

    m_pRules->SetScript("rule('b')");
    EXPECT_FALSE(m_pRules->m_bStopped);
    EXPECT_EQ(RuleNames(), (std::vector<std::string>{"Rules:b"}));
}

// The guard's message names the line the script is at, also when it stops the run at a call (where the
// function being called is not the one running), and a script that clears or replaces the global of
// the engine's old name is still guarded and still declares.
TEST_F(RuleScriptTest, TheGuardStopsAtTheLineOfTheRunningScript)
{
    const char* aszScripts[] = {
        // Nearly every look of the guard comes at a call of the library function.
        "rule('a')\nlocal x\nwhile true do x = type(x) end",
        "CRuleScript = nil\nrule('b')\nwhile true do end",
    };
    const char* aszLines[] = {"line 3:  ", "line 3:  "};
    m_pRules->SetScript("CRuleScript = nil\n_G.CRuleScript = 1\nrule_int('n', 4)");
    ASSERT_NE(Rule("n"), nullptr) << "the library lost its engine";
    EXPECT_EQ(Rule("n")->GetInt(), 4);
    for (size_t i = 0; i < std::size(aszScripts); ++i)
    {
        SCOPED_TRACE(aszScripts[i]);
        m_pRules->SetScript(aszScripts[i]);
        ASSERT_EQ(Messages().size(), 1u);
        EXPECT_EQ(Messages()[0], std::string(aszLines[i]) + "Execution stopped by user");
    }
}

// A script that keeps taking memory fails on the memory, not at the guard's five seconds (its message
// says which), and the state stays usable.
TEST_F(RuleScriptTest, AScriptThatFillsTheMemoryFails)
{
    const auto tStart = std::chrono::steady_clock::now();
    m_pRules->SetScript("local t = {}\nfor i = 1, 1e10 do t[i] = string.rep('x', 1000000) .. i end");
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    EXPECT_LT(dSeconds, 60.0) << "hang guard";
    EXPECT_EQ(Messages(), (std::vector<std::string>{"not enough memory"}));
    m_pRules->SetScript("rule_int('n', #string.rep('ab', 1000))");
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    ASSERT_NE(Rule("n"), nullptr);
    EXPECT_EQ(Rule("n")->GetInt(), 2000);
}

// A state that cannot take one more byte: allocations fail once the script calls arm().
struct SFullState
{
    lua_Alloc m_pfnAlloc = nullptr;
    void* m_pAllocUser = nullptr;
    bool m_bArmed = false;

    static void* Alloc(void* pUser, void* pBlock, size_t nOldSize, size_t nNewSize)
    {
        SFullState* pThis = static_cast<SFullState*>(pUser);
        if (pThis->m_bArmed && nNewSize > (pBlock != nullptr ? nOldSize : 0))
            return nullptr;
        return pThis->m_pfnAlloc(pThis->m_pAllocUser, pBlock, nOldSize, nNewSize);
    }
    static int Arm(lua_State* L)
    {
        void* pUser = nullptr;
        lua_getallocf(L, &pUser);
        static_cast<SFullState*>(pUser)->m_bArmed = true;
        return 0;
    }
};

// An error object that is a number becomes its text without taking memory of the state, which may
// have none left: the text is what Lua writes for the number.
TEST_F(RuleScriptTest, ANumberErrorIsReadWithoutMemoryLeft)
{
    struct SCase
    {
        const char* m_szValue;
        const char* m_szMessage;
    };
    const SCase asCases[] = {
        {"12", "12"},
        {"-7", "-7"},
        {"2.5", "2.5"},
        {"3.0", "3.0"},
        {"-2^63", "-9.2233720368548e+18"},
        {"1/3", "0.33333333333333"},
        {"1/0", "inf"},
    };
    lua_State* L = m_pRules->m_pLuaState;
    ASSERT_NE(L, nullptr);
    SFullState sFull;
    sFull.m_pfnAlloc = lua_getallocf(L, &sFull.m_pAllocUser);
    lua_setallocf(L, SFullState::Alloc, &sFull);
    lua_register(L, "arm", SFullState::Arm);
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szValue);
        m_pRules->SetScript(std::string("rule('a')\nlocal v = ") + sCase.m_szValue + "\narm()\nerror(v)");
        EXPECT_TRUE(sFull.m_bArmed);
        sFull.m_bArmed = false;
        EXPECT_EQ(Messages(), (std::vector<std::string>{sCase.m_szMessage}));
        EXPECT_NE(Rule("a"), nullptr);
    }
    lua_setallocf(L, sFull.m_pfnAlloc, sFull.m_pAllocUser);
}

// A script that fills the memory into a global keeps it after its run; the next script still compiles
// and runs.
TEST_F(RuleScriptTest, AScriptThatKeepsTheMemoryFullLeavesTheModelUsable)
{
    // Distinct strings of shrinking sizes into slots made beforehand, until not even the shortest fits.
    m_pRules->SetScript(
        "hold = {}\nfor i = 1, 4000 do hold[i] = false end\n"
        "local n, size = 0, 1 << 20\n"
        "local function fill() while true do n = n + 1 hold[n] = string.rep('y', size) .. n end end\n"
        "while size > 0 and n < 4000 do pcall(fill) size = size // 2 end");
    m_pRules->SetScript("rule_int('n', #string.rep('ab', 1000))");
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    ASSERT_NE(Rule("n"), nullptr);
    EXPECT_EQ(Rule("n")->GetInt(), 2000);
}

// Runs outside the declaring pass (the engine's own Run) change the named objects: visibility down the
// graph, values of curve and plain properties, with warnings for doubled assignments and for names
// that match nothing; rules the run no longer declares are reported.
TEST_F(RuleScriptTest, ARunOutsideTheDeclaringPassChangesTheNamedObjects)
{
    CNode* pTemplate = m_pModel->FindNodeTemplateByClassName("Branch");
    ASSERT_NE(pTemplate, nullptr);
    CGenerator* pTrunk = m_pModel->CreateGenerator(pTemplate);
    pTrunk->SetName("Trunk");
    CGenerator* pLimbs = m_pModel->CreateGenerator(pTemplate);
    pLimbs->SetName("Limbs");
    m_pModel->CreateLink(pTrunk, pLimbs);
    CSplineProperty* pCurve = nullptr;
    for (size_t i = 0; i < pTrunk->GetPropertyCount() && pCurve == nullptr; ++i)
        if (pTrunk->GetProperty(i)->IsSplineProperty())
            pCurve = static_cast<CSplineProperty*>(pTrunk->GetProperty(i));
    ASSERT_NE(pCurve, nullptr);
    EyeProperty* pBool = pTrunk->FindPropertyByLabel("Generation:Classic:Steps:Enabled");
    EyeProperty* pText = pTrunk->FindPropertyByLabel("Generation:Shared:Force Containers:Include");
    ASSERT_NE(pBool, nullptr);
    ASSERT_NE(pText, nullptr);
    pBool->SetBool(false);
    pText->SetString("");
    const std::string strCurve = pCurve->GetLabel();
    const float fCurveBefore = pCurve->m_fValue;

    const std::string strScript =
        "rule('r')\n"
        "set_visible('Trunk', false, true)\n"
        "set_property_value('Trunk', '" +
        strCurve +
        "', 0.5)\n"
        "set_property_value('Trunk', '" +
        strCurve +
        "', 0.75)\n"
        "set_property_value('Trunk', 'Generation:Classic:Steps:Enabled', true)\n"
        "set_property_variance('Trunk', 'Generation:Classic:Steps:Enabled', 1)\n"
        "set_visible('Nobody', true)\n"
        "set_property_value('Trunk', 'Generation:Shared:Force Containers:Include', 0.5)";
    // The declaring pass leaves the objects alone.
    EXPECT_EQ(Printed(strScript), "");
    EXPECT_FALSE(pTrunk->IsHidden());
    EXPECT_FALSE(pLimbs->IsHidden());
    EXPECT_FLOAT_EQ(pCurve->m_fValue, fCurveBefore);
    EXPECT_FALSE(pBool->GetBool());

    std::string strPrinted;
    {
        CCapturedOutput cOutput(false);
        m_pRules->Run();
        strPrinted = cOutput.Text();
    }
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    EXPECT_TRUE(pTrunk->IsHidden());
    EXPECT_TRUE(pLimbs->IsHidden()) << "descendants are hidden with their generator";
    EXPECT_FLOAT_EQ(pCurve->m_fValue, 0.75f);
    EXPECT_TRUE(pBool->GetBool());
    EXPECT_EQ(pText->GetString(), "0.5");
    EXPECT_EQ(strPrinted,
              "<warning>[rules] line 4: Property '" + strCurve +
                  "' in object 'Trunk' was set more than once\n\n"
                  "<warning>[rules] line 6: Property 'Generation:Classic:Steps:Enabled' in object "
                  "'Trunk' does not have variance\n"
                  "<warning>[rules] line 7: Could not find any objects named 'Nobody'\n");

    // A rule that only the declaring pass declared is reported by a later run.
    m_pRules->SetScript("if not g_bDeclared then g_bDeclared = true rule('once') end");
    m_pRules->Run();
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Dynamically adding/removing rules is not supported."}));
    EXPECT_FALSE(Rule("once")->m_bEditable);
}
// Curves and seeds outside the declaring pass: a profile and a parent curve are set, parent levels
// are checked against the generator's ancestors, and a seed taken modulo 9999 draws the same seeds.
TEST_F(RuleScriptTest, ARunOutsideTheDeclaringPassSetsCurvesAndSeeds)
{
    CNode* pTemplate = m_pModel->FindNodeTemplateByClassName("Branch");
    ASSERT_NE(pTemplate, nullptr);
    CGenerator* pTrunk = m_pModel->CreateGenerator(pTemplate);
    pTrunk->SetName("Trunk");
    CGenerator* pLimbs = m_pModel->CreateGenerator(pTemplate);
    pLimbs->SetName("Limbs");
    m_pModel->CreateLink(pTrunk, pLimbs);
    CSplineProperty* pParented = nullptr;
    CSplineProperty* pProfiled = nullptr;
    for (size_t i = 0; i < pLimbs->GetPropertyCount(); ++i)
    {
        if (!pLimbs->GetProperty(i)->IsSplineProperty())
            continue;
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pLimbs->GetProperty(i));
        if (pParented == nullptr && pCurve->m_bUseParentCurves)
            pParented = pCurve;
        if (pProfiled == nullptr && pCurve->m_bUseProfileCurve)
            pProfiled = pCurve;
    }
    ASSERT_NE(pParented, nullptr);
    ASSERT_NE(pProfiled, nullptr);
    const std::string strParented = pParented->GetLabel();
    const std::string strProfiled = pProfiled->GetLabel();
    EyeBezierSpline cBell;
    cBell.SetPreset(11);
    ASSERT_TRUE(pProfiled->m_pProfileCurve.Get() == nullptr ||
                pProfiled->m_pProfileCurve.Get()->GetControlPointCount() != cBell.GetControlPointCount());

    m_pRules->SetScript("set_property_parent('Limbs', '" + strParented +
                        "', 1, {{0, 0.25}, {0.5, 1, 1, 0}, {1, 0.5}})\n"
                        "set_property_parent('Limbs', '" +
                        strParented +
                        "', 0, 'Max')\n"
                        "set_property_parent('Limbs', '" +
                        strParented +
                        "', 2, 'Max')\n"
                        "set_property_profile('Limbs', '" +
                        strProfiled + "', 'bell')");
    std::string strPrinted;
    {
        CCapturedOutput cOutput(false);
        m_pRules->Run();
        strPrinted = cOutput.Text();
    }
    EXPECT_TRUE(Messages().empty()) << Messages().front();
    ASSERT_GE(pParented->m_vParentCurves.size(), 1u);
    ASSERT_EQ(pParented->m_vParentCurves[0].GetControlPointCount(), 3);
    EXPECT_FLOAT_EQ(pParented->m_vParentCurves[0].GetControlPoints()[1].m_vPosition.y, 1.0f);
    ASSERT_NE(pProfiled->m_pProfileCurve.Get(), nullptr);
    EXPECT_EQ(pProfiled->m_pProfileCurve.Get()->GetControlPointCount(), cBell.GetControlPointCount());
    EXPECT_EQ(strPrinted, "<warning>[rules] line 2: Parent levels must be 1 or greater\n"
                          "<warning>[rules] line 3: Object 'Limbs' has only 1 parent levels\n");

    // Seeds 12 and 10011 start the same stream.
    auto Seeds = [&]
    {
        std::vector<int32_t> vSeeds;
        for (size_t i = 0; i < pTrunk->GetPropertyCount(); ++i)
            if (pTrunk->GetProperty(i)->GetType() == EyeProperty::eInteger)
                vSeeds.push_back(pTrunk->GetProperty(i)->GetInt());
        return vSeeds;
    };
    m_pRules->SetScript("randomize('Trunk', 12, false)");
    m_pRules->Run();
    const std::vector<int32_t> vTwelve = Seeds();
    m_pRules->SetScript("randomize('Trunk', 777, false)");
    m_pRules->Run();
    EXPECT_NE(Seeds(), vTwelve);
    m_pRules->SetScript("randomize('Trunk', 10011, false)");
    m_pRules->Run();
    EXPECT_EQ(Seeds(), vTwelve);
}
} // namespace
