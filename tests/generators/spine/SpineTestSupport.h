#pragma once
// A tree model for the spine tests: the Tree generator with a generator of spine nodes on it and,
// when asked, spines on those spines; helpers set generator properties by name the way the property
// bar does and compute the model.

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "generators/spine/SpineNode.h"
#include "model/graph/GenerationMessages.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "support/KindModelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SpineTest
{
struct SSpineModel : TKindModel<CSpineNode>
{
    explicit SSpineModel(bool bFixedLength = true) : m_bFixedLength(bFixedLength)
    {
        pTrunks = AddSpines(model.FindTreeGenerator(), 1, "Trunk");
    }

    // A generator of spines below pParent, nFrequency per parent node, with fixed seeds and (unless
    // the model keeps the defaults) no length variance and no forks.
    CGenerator* AddSpines(CGenerator* pParent, int nFrequency, const char* szName)
    {
        CGenerator* pGenerator = AddKindGenerator(pParent, nFrequency, szName);
        if (m_bFixedLength)
        {
            if (CSplineProperty* pLength = Curve(pGenerator, "Spine:Length"))
                pLength->SetVariance(0.0f);
            SetCurve(pGenerator, "Bifurcation:Chance", 0.0f);
        }
        FixSeeds(pGenerator);
        return pGenerator;
    }

    static void FixSeeds(CGenerator* pGenerator) { FixSeedsFrom(pGenerator, 4321); }

    bool m_bFixedLength = true;
};

// Whether the generator collected message nMessage for the node in its last compute pass.
inline bool SpineHasMessage(CGenerator* pGenerator, CNode* pNode, int32_t nMessage)
{
    for (const SMessageSet& rSet : pGenerator->m_cMessages.m_vMessages)
        if (rSet.m_nMessage == nMessage &&
            rSet.m_setReporters.count(static_cast<SMessageReporterObject*>(pNode)) != 0)
            return true;
    return false;
}

// Gives a node an edit of one record with an integer code or offset.
inline void EditRecordInt(CSpineNode* pNode, int32_t nRecord, int32_t nOffset)
{
    SEditableValue& rValue = pNode->m_aDerivedValues[nRecord];
    if (rValue.m_nEditIndex < 0)
    {
        pNode->m_vEdits.emplace_back();
        rValue.m_nEditIndex = static_cast<int16_t>(pNode->m_vEdits.size() - 1);
    }
    pNode->m_vEdits[static_cast<size_t>(rValue.m_nEditIndex)].SetOffsetInt(nOffset);
}
} // namespace SpineTest
