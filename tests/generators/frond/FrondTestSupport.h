#pragma once
// An upright trunk with one frond generator on it for the frond tests, and small readers of the fronds.

#include "generators/common/KindRecords.h"
#include "generators/frond/FrondNode.h"
#include "tests/generators/branch/BranchTestSupport.h"

namespace FrondTest
{
struct SFrondModel : BranchTest::SBranchModel
{
    // A trunk 6 long with a frond generator on it.
    SFrondModel()
    {
        SetCurve(pTrunks, "Spine:Length:Absolute", 6.0f);
        pFronds = AddFronds(pTrunks);
    }

    CGenerator* AddFronds(CGenerator* pParent)
    {
        CGenerator* pGenerator = AddGeneratorOf<CFrondNode>(pParent, "Fronds");
        FixSeeds(pGenerator);
        // A frond that does not flip, so that its sides are known.
        SetBool(pGenerator, "Material:Flip", false);
        return pGenerator;
    }

    CFrondNode* Frond() const
    {
        const std::vector<CNode*>& vNodes = pFronds->GetNodes();
        return vNodes.empty() ? nullptr : static_cast<CFrondNode*>(vNodes.front());
    }

    CGenerator* pFronds = nullptr;
};
} // namespace FrondTest
