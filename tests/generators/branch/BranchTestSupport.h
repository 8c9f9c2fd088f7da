#pragma once
// A tree model for the branch tests: the Tree generator, a trunk generator of branches on it and,
// when asked, a generator of branches on the trunk, with helpers that set generator properties by
// name the way the property bar does and compute the model.

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/branch/BranchNode.h"
#include "generators/cap/CapNode.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "support/KindModelFixture.h"
#include "support/StandInApp.h"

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

    // A trunk 12 long that splits into two even limbs (or does not split), untapered so that both limbs
    // end in rings with a radius (children at an end need one), with U tiled 4 times around.
    void ShapeSplitTrunk(bool bSplit)
    {
        SetCurve(pTrunks, "Spine:Length:Absolute", 12.0f);
        SetProfilePreset(pTrunks, "Skin:Radius:Absolute", 1);
        SetCurve(pTrunks, "Skin:Splits:Chance", bSplit ? 1.0f : 0.0f);
        SetCurve(pTrunks, "Skin:Splits:Spread 1", 0.5f);
        SetCurve(pTrunks, "Skin:Splits:Spread 2", 0.5f);
        SetCurve(pTrunks, "Skin:Splits:Balance", 0.5f);
        SetCurve(pTrunks, "UV Mapping:U:Absolute", 4.0f);
        SetCurve(pTrunks, "UV Mapping:U:+ Relative", 0.0f);
    }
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
class CScopedWindMode : public CStandInApp
{
  public:
    explicit CScopedWindMode(int nMode) : m_nMode(nMode) {}
    int GetWindMode() override { return m_nMode; }

  private:
    int m_nMode;
};

// A trunk 8 long with three limbs 3 long welded into it, blending by the given texture value and contrast
// (computed by the test).
struct SWeldedLimbsTree
{
    explicit SWeldedLimbsTree(float fBlendTexture, float fContrast = 0.0f)
    {
        SBranchModel::SetCurve(tree.pTrunks, "Spine:Length:Absolute", 8.0f);
        pLimbs = tree.AddBranches(tree.pTrunks, 3, "Limbs");
        SBranchModel::SetCurve(pLimbs, "Spine:Length:Absolute", 3.0f);
        SBranchModel::SetCurve(pLimbs, "Spine:Length:+ % of parent", 0.0f);
        SBranchModel::SetBool(pLimbs, "Skin:Welding:Enabled", true);
        SBranchModel::SetCurve(pLimbs, "Skin:Welding:Blend:Texture", fBlendTexture);
        SBranchModel::SetCurve(pLimbs, "Skin:Welding:Blend:Contrast", fContrast);
    }
    std::vector<CBranchNode*> WeldedLimbs()
    {
        std::vector<CBranchNode*> vLimbs;
        for (CBranchNode* pLimb : SBranchModel::Nodes(pLimbs))
            if (pLimb->WeldsIntoParent())
                vLimbs.push_back(pLimb);
        return vLimbs;
    }
    SBranchModel tree;
    CGenerator* pLimbs = nullptr;
};

// A model file's text with the own GUIDs of link and force records blanked out: a read makes them anew.
inline std::string WithoutRecordGuids(const std::string& strText)
{
    static const std::regex c_cRecordGuid("(<(Link|Force)>[\\s\\S]*?<GUID>)[^<]*(</GUID>)");
    return std::regex_replace(strText, c_cRecordGuid, "$1$3");
}

// While it lives, SubD branches keep their own polygon skin: they register with no cage, so no cage
// replaces the skin with its surface. For tests of the branch's side of subdivision (its cage records
// and the skin they are made from).
struct SCageIntakeOff
{
    SCageIntakeOff() : m_pfnIntake(g_pfnAddCageSource) { g_pfnAddCageSource = nullptr; }
    ~SCageIntakeOff() { g_pfnAddCageSource = m_pfnIntake; }
    SCageIntakeOff(const SCageIntakeOff&) = delete;
    SCageIntakeOff& operator=(const SCageIntakeOff&) = delete;
    TCageSourceIntake m_pfnIntake;
};
} // namespace BranchTest
