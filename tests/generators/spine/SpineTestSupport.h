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

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SpineTest
{
struct SSpineModel
{
    explicit SSpineModel(bool bFixedLength = true) : m_bFixedLength(bFixedLength)
    {
        pTrunks = AddSpines(model.FindTreeGenerator(), 1, "Trunk");
    }

    // A generator of spines below pParent, nFrequency per parent node, with fixed seeds and (unless
    // the model keeps the defaults) no length variance and no forks.
    CGenerator* AddSpines(CGenerator* pParent, int nFrequency, const char* szName)
    {
        CSpineNode* pTemplate = new CSpineNode;
        pTemplate->BuildPropertyRecords();
        pTemplate->BuildRecordIndexMap();
        model.AddNodeTemplate(pTemplate);
        CGenerator* pGenerator = model.CreateGenerator(pTemplate);
        pGenerator->SetName(szName);
        model.CreateLink(pParent, pGenerator);
        SetCurve(pGenerator, "Generation:Frequency", static_cast<float>(nFrequency));
        if (m_bFixedLength)
        {
            if (CSplineProperty* pLength = Curve(pGenerator, "Spine:Length"))
                pLength->SetVariance(0.0f);
            SetCurve(pGenerator, "Bifurcation:Chance", 0.0f);
        }
        FixSeeds(pGenerator);
        return pGenerator;
    }

    static void FixSeeds(CGenerator* pGenerator)
    {
        int32_t nSeed = 4321;
        for (const SSeedProperty& rSeed : pGenerator->GetSeedProperties())
            if (rSeed.m_pProperty != nullptr)
                rSeed.m_pProperty->SetInt(nSeed++);
        for (EyeProperty* pProperty :
             {pGenerator->m_pGenerationSeedProperty, pGenerator->m_pForcesSeedProperty})
            if (pProperty != nullptr)
                pProperty->SetInt(nSeed++);
        pGenerator->EyePropertyContainer::Update();
    }

    static CSplineProperty* Curve(CGenerator* pGenerator, const std::string& strName)
    {
        EyeProperty* pProperty = pGenerator->FindProperty(strName);
        EXPECT_NE(pProperty, nullptr) << strName;
        return pProperty != nullptr && pProperty->IsSplineProperty()
                   ? static_cast<CSplineProperty*>(pProperty)
                   : nullptr;
    }
    static void SetCurve(CGenerator* pGenerator, const std::string& strName, float fValue)
    {
        if (CSplineProperty* pCurve = Curve(pGenerator, strName))
            pCurve->SetValue(fValue);
        pGenerator->EyePropertyContainer::Update();
    }
    static void SetInt(CGenerator* pGenerator, const std::string& strName, int32_t nValue)
    {
        EyeProperty* pProperty = pGenerator->FindProperty(strName);
        ASSERT_NE(pProperty, nullptr) << strName;
        pProperty->SetInt(nValue);
        pGenerator->EyePropertyContainer::Update();
    }
    static void SetBool(CGenerator* pGenerator, const std::string& strName, bool bValue)
    {
        EyeProperty* pProperty = pGenerator->FindProperty(strName);
        ASSERT_NE(pProperty, nullptr) << strName;
        pProperty->SetBool(bValue);
        pGenerator->EyePropertyContainer::Update();
    }
    // The profile curve of a curve property set to a preset.
    static void SetProfilePreset(CGenerator* pGenerator, const std::string& strName, int nPreset)
    {
        CSplineProperty* pCurve = Curve(pGenerator, strName);
        ASSERT_NE(pCurve, nullptr);
        pCurve->GetProfileSpline().SetPreset(nPreset);
        pCurve->NotifyChanged();
        pGenerator->EyePropertyContainer::Update();
    }

    bool Compute()
    {
        model.MarkAllDirty();
        return model.ComputeModel();
    }

    static std::vector<CSpineNode*> Nodes(CGenerator* pGenerator)
    {
        std::vector<CSpineNode*> vNodes;
        for (CNode* pNode : pGenerator->GetNodes())
            vNodes.push_back(static_cast<CSpineNode*>(pNode));
        return vNodes;
    }
    CSpineNode* Trunk() const
    {
        const std::vector<CNode*>& vNodes = pTrunks->GetNodes();
        return vNodes.empty() ? nullptr : static_cast<CSpineNode*>(vNodes.front());
    }

    bool m_bFixedLength = true;
    CTreeModel model;
    CGenerator* pTrunks = nullptr;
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
