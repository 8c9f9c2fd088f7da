#pragma once
// A tree model for the branch tests: the Tree generator, a trunk generator of branches on it and,
// when asked, a generator of branches on the trunk, with helpers that set generator properties by
// name the way the property bar does and compute the model.

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/branch/BranchNode.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "support/KindModelFixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace BranchTest
{
struct SBranchModel : TKindModel<CBranchNode>
{
    SBranchModel()
    {
        pTrunks = AddBranches(model.FindTreeGenerator(), 1, "Trunk");
        // The trunk stands up from the ground: its start frame turns a quarter turn off the ground disk.
        SetCurve(pTrunks, "Spine:Orientation:Start angle", 0.5f);
        // Its length is its own, not a share of the ground disk's radius.
        SetCurve(pTrunks, "Spine:Length:+ % of parent", 0.0f);
        SetCurve(pTrunks, "Skin:Radius:Absolute", 1.0f);
        SetCurve(pTrunks, "Skin:Radius:+ % of parent", 0.0f);
        Curve(pTrunks, "Skin:Radius:+ % of parent")->SetVariance(0.0f);
    }

    // A generator of branches below pParent, nFrequency per parent node, with fixed seeds.
    CGenerator* AddBranches(CGenerator* pParent, int nFrequency, const char* szName)
    {
        CGenerator* pGenerator = AddKindGenerator(pParent, nFrequency, szName);
        FixSeeds(pGenerator);
        return pGenerator;
    }

    static void FixSeeds(CGenerator* pGenerator) { FixSeedsFrom(pGenerator, 1234); }
};
} // namespace BranchTest

namespace BranchTest
{
// Whether the generator collected message nMessage for the node in its last compute pass.
inline bool HasMessage(CGenerator* pGenerator, CNode* pNode, int32_t nMessage)
{
    for (const SMessageSet& rSet : pGenerator->m_cMessages.m_vMessages)
        if (rSet.m_nMessage == nMessage &&
            rSet.m_setReporters.count(static_cast<SMessageReporterObject*>(pNode)) != 0)
            return true;
    return false;
}

// Every vertex index of the level's triangle list lies inside the skin.
inline bool IndicesInside(const CSkin& rSkin)
{
    for (uint32_t i = 0; i < rSkin.m_uiNumIndices; ++i)
        if (rSkin.m_pIndices[i] >= rSkin.m_uiNumVertices)
            return false;
    return true;
}
// Stands in for the application with a chosen wind mode while it lives.
class CScopedWindMode : public EyeSysApp
{
  public:
    explicit CScopedWindMode(int nMode) : EyeSysApp(Detach(this)), m_nMode(nMode) {}
    ~CScopedWindMode() override { g_pSysApp = s_pPrevious; }
    EyeGuid CreateGuid() override { return s_pPrevious->CreateGuid(); }
    void Print(const std::string& strText) override { s_pPrevious->Print(strText); }
    int GetWindMode() override { return m_nMode; }

  private:
    static EyeSysApp* Detach(EyeSysApp* pSelf)
    {
        s_pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        return pSelf;
    }
    static inline EyeSysApp* s_pPrevious = nullptr;
    int m_nMode;
};

// A model file's text with the own GUIDs of link and force records blanked out: a read makes them anew.
inline std::string WithoutRecordGuids(const std::string& strText)
{
    static const std::regex c_cRecordGuid("(<(Link|Force)>[\\s\\S]*?<GUID>)[^<]*(</GUID>)");
    return std::regex_replace(strText, c_cRecordGuid, "$1$3");
}
} // namespace BranchTest
