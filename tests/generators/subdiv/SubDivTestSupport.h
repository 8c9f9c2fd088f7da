#pragma once
// A tree for the subdivision-branch tests: the Tree generator, a cage generator on it and a generator of
// subdivision branches under the cage, with the helpers of the kind-model fixture.

#include "generators/cage/CageNode.h"
#include "generators/subdiv/SubDivNode.h"
#include "support/KindModelFixture.h"

#include <vector>

namespace SubDivTest
{
// TCage: the cage kind (CCageNode or a test's probe made from it).
template <class TCage = CCageNode> struct TCagedSubDivs : TKindModel<CSubDivNode>
{
    TCagedSubDivs()
    {
        pCages = AddGeneratorOf<TCage>(model.FindTreeGenerator(), "Cage");
        FixSeedsFrom(pCages, 77);
        SetCurve(pCages, "Generation:Frequency", 1.0f);
        pTrunks = AddKindGenerator(pCages, 1, "Trunk");
        FixSeedsFrom(pTrunks, 1234);
    }
    // Straight and untapered (no perturbance, no variance), upright from the ground, with a fixed number
    // of rings of eight vertices.
    void Straighten(CGenerator* pGenerator, float fLength, float fRadius, int32_t nRings)
    {
        SetBool(pGenerator, "Spine:Perturbance:Enabled", false);
        SetCurve(pGenerator, "Spine:Length", fLength);
        Curve(pGenerator, "Spine:Length")->SetVariance(0.0f);
        SetCurve(pGenerator, "Branch:Absolute radius", fRadius);
        Curve(pGenerator, "Branch:Absolute radius")->SetVariance(0.0f);
        SetProfilePreset(pGenerator, "Branch:Absolute radius", 1);
        SetCurve(pGenerator, "Segments:Absolute length", static_cast<float>(nRings));
        SetCurve(pGenerator, "Segments:Radial", 8.0f);
        SetCurve(pGenerator, "Spine:Start angle", 0.0f);
    }
    CSubDivNode* Node(CGenerator* pGenerator, size_t i = 0) const
    {
        return pGenerator->GetNodes().size() > i ? static_cast<CSubDivNode*>(pGenerator->GetNodes()[i])
                                                 : nullptr;
    }
    CNode* Cage() const { return pCages->GetNodes().empty() ? nullptr : pCages->GetNodes().front(); }
    CGenerator* pCages = nullptr;
};
using SCagedSubDivs = TCagedSubDivs<>;
} // namespace SubDivTest
