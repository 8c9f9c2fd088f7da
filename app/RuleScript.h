#pragma once
// The rule-script engine: one Lua state per tree model. It compiles the model's script, runs it in a
// declaring pass whenever a script is set or loaded, collects its messages, and keeps the rule
// parameters the script declares ("Rules:" + name) as its own properties.

#include "eye/EyeTimer.h"
#include "model/graph/GrovixBaseObject.h"
#include "model/tree/ModelServices.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class EyeBezierSpline;
class EyeDisplayObject;
struct lua_State;
namespace LuaSandbox
{
struct SMemory;
}

class CRuleScript : public CModelRuleScript, public CGrovixBaseObject
{
  public:
    explicit CRuleScript(CTreeModel* pModel);
    ~CRuleScript() override;

    // Stores and compiles the text, then runs the declaring pass: declared parameters are created and
    // ordered, the others deleted. A text that does not compile leaves the parameters as they are.
    void SetScript(const std::string& strScript) override;
    // Runs the compiled script once (nothing while stopped, disabled or without a compiled chunk).
    void Run();
    // Scripts run only in the declaring pass: the compute and the timeline never run them.
    bool IsActive() const { return false; }
    // A rule parameter was edited: the model reacts as to any property edit.
    void Compute() override;
    // Also forgets the parameter in the seed and declared sets.
    void DeleteProperty(EyeProperty* pProperty) override;
    // Parameters made by rule_seed get the randomize button.
    bool HasRandomizeButton(EyeProperty* pProperty) override;

    // The library's helpers (called by the Lua functions).
    void DeclareRule(EyeProperty* pProperty);
    // The parameter "Rules:" + name of the type; an existing one of another type is deleted first.
    // bCreated tells whether it was made now.
    EyeProperty* FindOrCreateRule(const std::string& strName, int32_t eType, bool& bCreated);
    EyeProperty* DeclareIntegerRule(const std::string& strName, int32_t nDefault, int32_t nMin, int32_t nMax,
                                    bool bSeed);
    EyeProperty* DeclareComboRule(const std::string& strName, const std::vector<std::string>& vNames,
                                  const std::vector<int32_t>& vValues);
    // The model's objects of that exact name: generators, forces, collision objects, light, wind.
    std::vector<EyeDisplayObject*> FindObjectsByName(const std::string& strName) const;
    // Notes an assignment of the run; false (after a warning) when the same one was made before.
    void NoteAssignment(lua_State* L, const std::string& strObject, const std::string& strProperty, int nKind,
                        int nLevel);
    void AssignPropertyValue(lua_State* L, EyeDisplayObject* pObject, const std::string& strObject,
                             const std::string& strProperty, double dNumber, const std::string& strText);
    void AssignPropertyVariance(lua_State* L, EyeDisplayObject* pObject, const std::string& strObject,
                                const std::string& strProperty, double dNumber);
    // Applies a profile curve (level below 0) or parent curve number nLevel to every named object.
    void ApplyCurve(lua_State* L, const std::string& strObject, const std::string& strProperty, int nLevel,
                    const EyeBezierSpline& cCurve);
    // True when the preset name matches a preset that makes a usable curve (else a warning).
    static bool ApplyCurvePreset(lua_State* L, const std::string& strName, EyeBezierSpline& cCurve);
    // True when the points make a usable curve (else a warning).
    static bool ApplyCurvePoints(lua_State* L, const std::vector<float>& vPoints, EyeBezierSpline& cCurve);
    // "<warning>[rules] line N: text" with the calling script line.
    static void ReportLineWarning(lua_State* L, const std::string& strText);
    // The run-time guard: after five seconds of one run, asks whether to stop it; true when the user
    // chose to stop (the caller then raises the error).
    bool CheckRunTime();

    // Compile and run errors in line form, sorted, duplicates collapsed.
    static std::string ToLineForm(const std::string& strError);

    CTreeModel* m_pModel = nullptr;
    lua_State* m_pLuaState = nullptr;
    std::set<std::string> m_setMessages;
    std::set<EyeProperty*> m_setUsedRules;
    std::set<EyeProperty*> m_setSeedRules;
    int32_t m_iDeclareIndex = -1;
    bool m_bRunning = false;
    bool m_bDeclaring = false;
    EyeTimer m_cRunTimer;
    bool m_bStopped = false;
    // Set while the Lua state closes: the library functions then find no engine.
    bool m_bClosing = false;
    std::set<std::string> m_setAssignments;

  private:
    bool HasChunk() const;
    // Opens the Lua state with the script libraries and the guard; closes it.
    void OpenState();
    void CloseState();
    // What the Lua state holds, against its limit.
    LuaSandbox::SMemory* m_pLuaMemory = nullptr;
};
