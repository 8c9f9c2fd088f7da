#pragma once
// A trunk with caps on its end for the cap tests: the branch test model plus a cap generator whose
// caps are placed on every end of the trunk, and small readers of the caps' meshes.

#include "generators/cap/CapNode.h"
#include "generators/common/KindRecords.h"
#include "tests/generators/branch/BranchTestSupport.h"

namespace CapTest
{
struct SCapModel : BranchTest::SBranchModel
{
    // bOnTrunk false: no caps yet (AddCaps puts them on another generator).
    explicit SCapModel(bool bOnTrunk = true, int32_t nRadialSegments = 5)
    {
        SetCurve(pTrunks, "Spine:Length:Absolute", 6.0f);
        SetCurve(pTrunks, "Segments:Radial: + Relative", 0.0f);
        SetCurve(pTrunks, "Segments:Radial:Absolute", static_cast<float>(nRadialSegments));
        if (bOnTrunk)
            AddCaps(pTrunks);
    }

    CGenerator* AddCaps(CGenerator* pParent)
    {
        CGenerator* pGenerator = AddGeneratorOf<CCapNode>(pParent, "Caps");
        FixSeeds(pGenerator);
        // One cap per branch end ("Any").
        SetInt(pGenerator, "Generation:Shared:Extend parent", 1);
        // No displacement: the cap's surface follows slope and offset alone.
        SetCurve(pGenerator, "Displacement:Amount", 0.0f);
        pCaps = pGenerator;
        return pGenerator;
    }

    CCapNode* Cap() const
    {
        const std::vector<CNode*>& vNodes = pCaps->GetNodes();
        return vNodes.empty() ? nullptr : static_cast<CCapNode*>(vNodes.front());
    }

    // The trunk's end spine point.
    const SSpinePoint& End() const { return Trunk()->m_sLod0.m_vSpine.back(); }

    CGenerator* pCaps = nullptr;
};

// Distance of a point from the line through C along the unit direction A, and its height along A.
inline float RadialDistance(const EyeVec3& p, const EyeVec3& C, const EyeVec3& A)
{
    const EyeVec3 d = p - C;
    return (d - A * A.Dot(d)).Length();
}
inline float Height(const EyeVec3& p, const EyeVec3& C, const EyeVec3& A)
{
    return A.Dot(p - C);
}
} // namespace CapTest
