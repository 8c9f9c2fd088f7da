#pragma once
// The common half of the generator-kind test models: a tree model, its trunk generator, a generator of
// TNode nodes added below a parent, and helpers that set generator properties by name the way the
// property bar does, fix the seeds and compute the model.

#include "eye/EyeProperty.h"
#include "model/graph/Generator.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/TreeModel.h"
#include "tests/support/TemplateGenerator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

template <class TNode> struct TKindModel
{
    // The tests compute without wind unless they choose a mode (a new model's wind object would give
    // it the visual-effects mode).
    TKindModel() { SetWindMode(c_nWindModeOff); }

    // A generator of TKind nodes named szName below pParent, with the kind's template in the model.
    template <class TKind> CGenerator* AddGeneratorOf(CGenerator* pParent, const char* szName)
    {
        return TestSupport::AddTemplateGenerator(model, new TKind, pParent, szName);
    }

    // A generator of TNode nodes below pParent, nFrequency per parent node.
    CGenerator* AddKindGenerator(CGenerator* pParent, int nFrequency, const char* szName)
    {
        CGenerator* pGenerator = AddGeneratorOf<TNode>(pParent, szName);
        SetCurve(pGenerator, "Generation:Frequency", static_cast<float>(nFrequency));
        return pGenerator;
    }

    // New generators draw their seeds from the clock; tests that compare runs fix them, counting up
    // from nFirstSeed.
    static void FixSeedsFrom(CGenerator* pGenerator, int32_t nFirstSeed)
    {
        int32_t nSeed = nFirstSeed;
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

    static std::vector<TNode*> Nodes(CGenerator* pGenerator)
    {
        std::vector<TNode*> vNodes;
        for (CNode* pNode : pGenerator->GetNodes())
            vNodes.push_back(static_cast<TNode*>(pNode));
        return vNodes;
    }
    TNode* Trunk() const
    {
        const std::vector<CNode*>& vNodes = pTrunks->GetNodes();
        return vNodes.empty() ? nullptr : static_cast<TNode*>(vNodes.front());
    }

    // The model's own wind mode, which its nodes fill their wind data and rows by (as the wind object
    // sets it).
    void SetWindMode(int nMode) { model.m_sWindState.SetMode(nMode); }

    CTreeModel model;
    CGenerator* pTrunks = nullptr;
};
