#pragma once
// A tube mesh standing for an upright trunk, placed rigidly under the tree's root, with one stitch on it and
// a round branch growing from the stitch, for the tests of stitches on meshes.

#include "generators/branch_mesh/BranchMeshNode.h"
#include "generators/stitch/StitchNode.h"
#include "tests/generators/branch/BranchTestSupport.h"
#include "tests/generators/common/KindRowsSupport.h"

#include "assets/Assets.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/AssetChoices.h"
#include "support/RoundTubeMesh.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Whether the generator's collected messages hold nMessage for the node.
inline bool MessageAfterCollect(CGenerator* pGenerator, CNode* pNode, int32_t nMessage)
{
    pGenerator->m_cMessages.Collect();
    return BranchTest::HasMessage(pGenerator, pNode, nMessage);
}

inline constexpr int32_t c_nMaterial = 3;
inline constexpr int32_t c_nRender = 4;
inline constexpr int32_t c_nMesh = 60;

struct SMeshApp
{
    KindRowsTest::CKindRowsApp m_cApp;
};

struct SStitchedMeshTree : SMeshApp, BranchTest::SBranchModel
{
    explicit SStitchedMeshTree(int32_t nStyle, int nSides = 16, const std::vector<int>& vOpenColumns = {})
    {
        SetProfilePreset(pTrunks, "Skin:Radius:Absolute", 1);
        SetCurve(pTrunks, "Spine:Length:Absolute", 10.0f);
        // Placed rigidly under the tree's root, the tube standing for a trunk.
        pMeshes = AddGeneratorOf<CBranchMeshNode>(model.FindTreeGenerator(), "Meshes");
        FixSeeds(pMeshes);
        SetCurve(pMeshes, "Generation:Frequency", 1.0f);
        CAssets* pAssets = model.GetAssets();
        pAssets->AddMaterial("Bark", c_nMaterial);
        pAssets->AddMaterial("Baked", c_nRender);
        const unsigned nIndex = pAssets->AddMesh("Tube", c_nMesh);
        SMeshInfo& rMesh = pAssets->GetMeshes()[nIndex];
        rMesh.m_vLods.assign(1, TestSupport::MakeRoundTube(nSides, vOpenColumns));
        rMesh.m_fScale = 1.0f;
        SetMaterialCutoutMesh(pAssets, c_nMaterial, c_nMesh, false);
        model.RefreshMaterialChoices(true, true);
        EyeMultiProperty* pList = GetMaterialListProperty(pMeshes, CBranchMeshNode::eMaterial);
        if (pList != nullptr && !pList->GetRow(0).empty())
            pList->GetRow(0).at(0)->SetInt(c_nMaterial);
        pMeshes->EyePropertyContainer::Update();

        pStitches = AddGeneratorOf<CStitchNode>(pMeshes, "Stitches");
        FixSeeds(pStitches);
        SetCurve(pStitches, "Generation:Frequency", 1.0f);
        SetInt(pStitches, "Settings:Style", nStyle);
        pChildren = AddBranches(pStitches, 1, "Child");
        SetProfilePreset(pChildren, "Skin:Radius:Absolute", 1);
        SetCurve(pChildren, "Spine:Length:Absolute", 3.0f);
        SetCurve(pChildren, "Spine:Length:+ % of parent", 0.0f);
        SetCurve(pChildren, "Spine:Orientation:Start angle", 0.5f);
        SetCurve(pChildren, "Skin:Radius:Absolute", 0.3f);
        SetCurve(pChildren, "Skin:Radius:+ % of parent", 0.0f);
    }
    CBranchMeshNode& Mesh() const { return *static_cast<CBranchMeshNode*>(pMeshes->GetNodes().at(0)); }
    CNode* Child() const { return pChildren->GetNodes().empty() ? nullptr : pChildren->GetNodes().front(); }
    CStitchNode& Stitch() const { return *static_cast<CStitchNode*>(pStitches->GetNodes().at(0)); }
    CGenerator* pMeshes = nullptr;
    CGenerator* pStitches = nullptr;
    CGenerator* pChildren = nullptr;
};

// The stitch sits 4.25 up the tube's axis (between two of its rings).
inline void PlaceStitch(SStitchedMeshTree& tree)
{
    tree.Stitch().m_fGizmoOffset = 4.25f;
    tree.Stitch().Invalidate();
}
