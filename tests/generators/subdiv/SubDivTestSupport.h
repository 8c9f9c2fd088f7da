#pragma once
// A tree for the subdivision-branch tests: the Tree generator, a cage generator on it and a generator of
// subdivision branches under the cage, with the helpers of the kind-model fixture.

#include "generators/cage/CageNode.h"
#include "generators/subdiv/SubDivNode.h"
#include "support/KindModelFixture.h"

#include <vector>

namespace SubDivTest
{
struct SCagedSubDivs : TKindModel<CSubDivNode>
{
    SCagedSubDivs()
    {
        pCages = AddGeneratorOf<CCageNode>(model.FindTreeGenerator(), "Cage");
        FixSeedsFrom(pCages, 77);
        SetCurve(pCages, "Generation:Frequency", 1.0f);
        pTrunks = AddKindGenerator(pCages, 1, "Trunk");
        FixSeedsFrom(pTrunks, 1234);
    }
    CSubDivNode* Node(CGenerator* pGenerator, size_t i = 0) const
    {
        return pGenerator->GetNodes().size() > i ? static_cast<CSubDivNode*>(pGenerator->GetNodes()[i])
                                                 : nullptr;
    }
    CNode* Cage() const { return pCages->GetNodes().empty() ? nullptr : pCages->GetNodes().front(); }
    CGenerator* pCages = nullptr;
};
} // namespace SubDivTest
