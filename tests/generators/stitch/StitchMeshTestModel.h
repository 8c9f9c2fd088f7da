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

// A round tube along z from 0 to 10 of radius 1: 21 rings of some sides (16 unless told, the seam column
// repeated). Each open column (0 .. sides - 1) has no faces between z 3 and 6: a slit in the wall.
inline SMeshData MakeRoundTube(int nSides = 16, const std::vector<int>& vOpenColumns = {})
{
    SMeshData d;
    constexpr int c_nRings = 21;
    for (int k = 0; k < c_nRings; ++k)
        for (int c = 0; c <= nSides; ++c)
        {
            const float a = 6.2831853f * static_cast<float>(c % nSides) / nSides;
            SMeshVertex v;
            const float t = static_cast<float>(k) / static_cast<float>(c_nRings - 1);
            v.m_vPosition = EyeVec3(std::cos(a), std::sin(a), 10.0f * t);
            v.m_vNormal = EyeVec3(std::cos(a), std::sin(a), 0.0f);
            v.m_vBinormal = EyeVec3(0.0f, 0.0f, 1.0f);
            v.m_vTangent = v.m_vBinormal.Cross(v.m_vNormal);
            v.m_vTexCoords = EyeVec2(static_cast<float>(c) / nSides, t);
            d.m_vVertices.push_back(v);
        }
    const uint32_t w = static_cast<uint32_t>(nSides) + 1;
    for (uint32_t k = 0; k + 1 < c_nRings; ++k)
        for (uint32_t c = 0; c < static_cast<uint32_t>(nSides); ++c)
        {
            if (k >= 6 && k < 12 &&
                std::find(vOpenColumns.begin(), vOpenColumns.end(), static_cast<int>(c)) !=
                    vOpenColumns.end())
                continue;
            const uint32_t a = w * k + c, b = a + 1;
            for (uint32_t n : {a, b, b + w, a, b + w, a + w})
                d.m_vIndices.push_back(n);
        }
    d.m_cExtents = EyeBounds(EyeVec3(-1.0f, -1.0f, 0.0f), EyeVec3(1.0f, 1.0f, 10.0f));
    d.m_cOrigExtents = d.m_cExtents;
    d.m_fOrigScale = 1.0f;
    return d;
}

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
        rMesh.m_vLods.assign(1, MakeRoundTube(nSides, vOpenColumns));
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
