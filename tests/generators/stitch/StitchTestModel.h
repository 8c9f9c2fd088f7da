#pragma once
// A round upright trunk with one band stitch and a round child branch growing from the stitch, for the
// tests of the stitch's join steps and of its rebuild.

#include "generators/stitch/StitchNode.h"
#include "tests/generators/branch/BranchTestSupport.h"

// A round upright trunk of radius 1 and length 8 with one band stitch, and a round branch of radius 0.6
// growing from the stitch along its axis.
struct SStitchedChildModel : BranchTest::SBranchModel
{
    SStitchedChildModel()
    {
        MakeRound(pTrunks, 8.0f);
        pStitches = AddGeneratorOf<CStitchNode>(pTrunks, "Stitches");
        FixSeeds(pStitches);
        SetCurve(pStitches, "Generation:Frequency", 1.0f);
        SetInt(pStitches, "Settings:Style", CStitchNode::eStyleBand);
        SetCurve(pStitches, "Blend Region:Height", 0.5f);
        pChildren = AddBranches(pStitches, 1, "Child");
        MakeRound(pChildren, 3.0f);
        SetCurve(pChildren, "Spine:Orientation:Start angle", 0.5f);
        SetCurve(pChildren, "Skin:Radius:Absolute", 0.6f);
        SetCurve(pChildren, "Skin:Radius:+ % of parent", 0.0f);
    }
    void MakeRound(CGenerator* pGenerator, float fLength)
    {
        SetProfilePreset(pGenerator, "Skin:Radius:Absolute", 1);
        SetCurve(pGenerator, "Spine:Length:Absolute", fLength);
        SetCurve(pGenerator, "Spine:Length:+ % of parent", 0.0f);
        SetCurve(pGenerator, "Displacement:Amount", 0.0f);
        SetCurve(pGenerator, "Spine:Noise:Early:Amount", 0.0f);
        SetCurve(pGenerator, "Spine:Noise:Late:Amount", 0.0f);
        SetCurve(pGenerator, "Segments:Radial:Absolute", 16.0f);
        SetCurve(pGenerator, "Segments:Radial: + Relative", 0.0f);
    }
    CStitchNode* Stitch() const { return static_cast<CStitchNode*>(pStitches->GetNodes().at(0)); }
    CNode* Child() const { return pChildren->GetNodes().empty() ? nullptr : pChildren->GetNodes().front(); }

    // The band road's steps in order on level 0, on the whole meshes (the compute's own build gives
    // back what it took first).
    void BuildBand()
    {
        CStitchNode& r = *Stitch();
        SStitchLodData& rData = *r.GetLodData(0);
        r.GiveBackSkins(0);
        rData.Reset();
        r.BuildChildBakeSkin(*Child(), 0);
        r.CutParentSide(rData, *Trunk(), 0);
        r.CutChildSide(rData, *Child(), 0);
        bParentLoop = r.FindLoop(rData.m_vParentCutPoints, rData.m_cParentSkin, rData.m_vParentLoop);
        bChildLoop = r.FindLoop(rData.m_vSecondCutPoints, rData.m_cChildSkin, rData.m_vSecondLoop);
        r.PrepareStitchSpine(rData);
        r.BuildBandSurface(rData);
        r.ZipBandRings(rData);
        r.SplitBandSeam(rData);
        pStitches->m_cMessages.Collect();
    }

    CGenerator* pStitches = nullptr;
    CGenerator* pChildren = nullptr;
    bool bParentLoop = false;
    bool bChildLoop = false;
};

// Triangles a cut has cleared: all three corners 0.
inline uint32_t DegenerateTriangles(const CSkin& rSkin)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i + 2 < rSkin.m_uiNumIndices; i += 3)
        if (rSkin.m_pIndices[i] == 0 && rSkin.m_pIndices[i + 1] == 0 && rSkin.m_pIndices[i + 2] == 0)
            ++n;
    return n;
}
