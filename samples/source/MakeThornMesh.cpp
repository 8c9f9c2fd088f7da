// A thorn for fins: a cone whose base ring lies across the fin's base (x across, z off the surface)
// and whose tip points along +y, the direction a fin grows away from its parent. Each side face has its
// own corners so that the faces are lit flat, and the texture runs around (u) and up (v).

#include "samples/source/MakeThornMesh.h"
#include "samples/source/SampleGenerators.h"

#include "assets/Assets.h"
#include "eye/EyeMultiProperty.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <cmath>
#include <cstdio>

namespace
{
constexpr float c_fPi = 3.14159265f;

// Refills one level with nSides separate triangles, three vertices and three indices a side, so 8
// sides give 24 of each. nSides should be at least 3 for a closed cone; with 0 the loop does not
// run and the level stays empty.
void FillThornLevel(SMeshData& rLevel, int nSides)
{
    rLevel.m_vVertices.clear();
    rLevel.m_vIndices.clear();
    rLevel.m_vQuadIndices.clear();
    rLevel.m_cExtents.SetEmpty();
    const float fRadius = 0.12f;
    const EyeVec3 vTip(0.0f, 1.0f, 0.0f);
    auto Ring = [fRadius, nSides](int i)
    {
        // For i = nSides the angle is a full turn, so the last side's b meets the first side's a,
        // up to rounding. With 8 sides, i = 2 gives a quarter turn: (0, 0, 0.12).
        const float a = 2.0f * c_fPi * static_cast<float>(i) / static_cast<float>(nSides);
        return EyeVec3(fRadius * std::cos(a), 0.0f, fRadius * std::sin(a));
    };
    for (int i = 0; i < nSides; ++i)
    {
        const EyeVec3 a = Ring(i);
        const EyeVec3 b = Ring(i + 1);
        // Outward face normal; the winding (a, tip, b) faces it.
        EyeVec3 n = (vTip - a).Cross(b - a);
        const float fLength = n.Length();
        // A face without area has no normal to scale; it takes +z instead of dividing by zero.
        n = fLength > 0.0f ? n * (1.0f / fLength) : EyeVec3(0.0f, 0.0f, 1.0f);
        // The sum a + b points from the axis towards the middle of the base edge, so a negative
        // dot product means the normal looks inward.
        if (n.Dot(a + b) < 0.0f)
            n = n * -1.0f;
        // From the middle of the base edge to the tip: it lies in the face, hence square to n, and
        // the cross product below has unit length without scaling.
        EyeVec3 vAlong = vTip - (a + b) * 0.5f;
        vAlong = vAlong * (1.0f / vAlong.Length());
        const EyeVec3 vAcross = vAlong.Cross(n);
        const float u0 = static_cast<float>(i) / static_cast<float>(nSides);
        const float u1 = static_cast<float>(i + 1) / static_cast<float>(nSides);
        const EyeVec3 avCorners[3] = {a, b, vTip};
        // The tip takes the u of its side's middle: side 2 of 8 spans 0.25 to 0.375 and its tip
        // gets 0.3125.
        const EyeVec2 avUv[3] = {EyeVec2(u0, 0.0f), EyeVec2(u1, 0.0f), EyeVec2(0.5f * (u0 + u1), 1.0f)};
        const uint32_t uiFirst = static_cast<uint32_t>(rLevel.m_vVertices.size());
        for (int k = 0; k < 3; ++k)
        {
            SMeshVertex v;
            v.m_vPosition = avCorners[k];
            v.m_vNormal = n;
            v.m_vBinormal = vAlong;
            v.m_vTangent = vAcross;
            v.m_vTexCoords = avUv[k];
            v.m_vTexCoords2 = avUv[k];
            rLevel.m_vVertices.push_back(v);
            rLevel.m_cExtents.Include(v.m_vPosition);
        }
        // Counter-clockwise seen from outside.
        const bool bOutward = (b - a).Cross(vTip - a).Dot(n) > 0.0f;
        if (bOutward)
            rLevel.m_vIndices.insert(rLevel.m_vIndices.end(), {uiFirst, uiFirst + 1, uiFirst + 2});
        else
            rLevel.m_vIndices.insert(rLevel.m_vIndices.end(), {uiFirst, uiFirst + 2, uiFirst + 1});
    }
}
} // namespace

bool AddThornMesh(CTreeModel& rModel, int32_t nMeshId, int32_t nMaterialId)
{
    return AddSampleCutoutMesh(rModel, nMeshId, nMaterialId, "Thorn",
                               [](SMeshData& rLevel, size_t L)
                               {
                                   // One entry for each level that AddSampleCutoutMesh asks for, L
                                   // = 0 to 2.
                                   const int anSides[3] = {8, 5, 3};
                                   FillThornLevel(rLevel, anSides[L]);
                               });
}

bool ChooseListMesh(CGenerator* pGenerator, const std::string& strList, int32_t nMeshId)
{
    EyeProperty* pList = pGenerator != nullptr ? pGenerator->FindProperty(strList) : nullptr;
    // The kind is checked before the cast below. This exit is silent; the message at the end is
    // for a list without a matching cell.
    if (pList == nullptr || !pList->IsMultiProperty())
        return false;
    EyeMultiProperty* pRows = static_cast<EyeMultiProperty*>(pList);
    bool bChosen = false;
    const std::string strSuffix = ":Mesh";
    for (size_t nRow = 0; nRow < pRows->GetRowCount(); ++nRow)
        for (EyeProperty* pCell : pRows->GetRow(static_cast<int>(nRow)))
        {
            // A null cell gets an empty name, which the length test rejects before the cell is
            // used. That test also comes first so that the subtraction in the comparison cannot
            // wrap below zero.
            const std::string strName = pCell != nullptr ? pCell->GetName() : std::string();
            if (strName.size() < strSuffix.size() ||
                strName.compare(strName.size() - strSuffix.size(), strSuffix.size(), strSuffix) != 0)
                continue;
            pCell->SetInt(nMeshId);
            bChosen = true;
        }
    pGenerator->EyePropertyContainer::Update();
    if (!bChosen)
        std::printf("<grovix error> '%s' of '%s' has no mesh row.\n", strList.c_str(),
                    pGenerator->GetName().c_str());
    return bChosen;
}
