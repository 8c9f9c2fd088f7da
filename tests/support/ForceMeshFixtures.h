#pragma once
// Closed meshes for geometry-force tests and benchmarks, written into level 0 of a mesh asset (a cube
// and a sphere, their triangles wound counter-clockwise seen from outside), and behaviour rows.

#include "eye/EyeMultiProperty.h"
#include "model/geometry/MeshInfo.h"
#include "model/graph/ForceObject.h"

#include <cmath>
#include <cstdint>

// The cube [-h, h]^3 around vCentre: 24 vertices (a normal per face) and 12 triangles.
inline void FillForceCube(SMeshData& rLevel, const EyeVec3& vCentre, float h)
{
    rLevel.m_vVertices.clear();
    rLevel.m_vIndices.clear();
    for (int nAxis = 0; nAxis < 3; ++nAxis)
        for (int nSign = -1; nSign <= 1; nSign += 2)
        {
            EyeVec3 n;
            n[nAxis] = static_cast<float>(nSign);
            // u x v = n, so the corners c + (+-u +-v) in this order run counter-clockwise around n.
            EyeVec3 u;
            u[(nAxis + 1) % 3] = 1.0f;
            const EyeVec3 v = n.Cross(u);
            const uint32_t uiBase = static_cast<uint32_t>(rLevel.m_vVertices.size());
            const float afU[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
            const float afV[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
            for (int k = 0; k < 4; ++k)
            {
                SMeshVertex sVertex;
                sVertex.m_vPosition = vCentre + (n + u * afU[k] + v * afV[k]) * h;
                sVertex.m_vNormal = n;
                sVertex.m_vBinormal = u;
                sVertex.m_vTangent = v;
                rLevel.m_vVertices.push_back(sVertex);
            }
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
                rLevel.m_vIndices.push_back(uiBase + i);
        }
}

// A sphere of radius r around vCentre from nRings x nSegments quads (2 nRings nSegments triangles).
inline void FillForceSphere(SMeshData& rLevel, const EyeVec3& vCentre, float r, int nRings, int nSegments)
{
    rLevel.m_vVertices.clear();
    rLevel.m_vIndices.clear();
    const float c_fPi = 3.14159265f;
    for (int i = 0; i <= nRings; ++i)
    {
        const float fTheta = c_fPi * static_cast<float>(i) / static_cast<float>(nRings);
        for (int j = 0; j <= nSegments; ++j)
        {
            const float fPhi = 2.0f * c_fPi * static_cast<float>(j) / static_cast<float>(nSegments);
            const EyeVec3 n(std::sin(fTheta) * std::cos(fPhi), std::sin(fTheta) * std::sin(fPhi),
                            std::cos(fTheta));
            SMeshVertex sVertex;
            sVertex.m_vPosition = vCentre + n * r;
            sVertex.m_vNormal = n;
            sVertex.m_vBinormal = EyeVec3(-std::sin(fPhi), std::cos(fPhi), 0.0f);
            sVertex.m_vTangent = n.Cross(sVertex.m_vBinormal);
            rLevel.m_vVertices.push_back(sVertex);
        }
    }
    const uint32_t w = static_cast<uint32_t>(nSegments + 1);
    for (uint32_t i = 0; i < static_cast<uint32_t>(nRings); ++i)
        for (uint32_t j = 0; j < static_cast<uint32_t>(nSegments); ++j)
        {
            const uint32_t a = i * w + j;
            const uint32_t b = a + w;
            // Seen from outside: a (upper ring), b (lower ring), b + 1, a + 1 run counter-clockwise.
            for (uint32_t k : {a, b, b + 1, a, b + 1, a + 1})
                rLevel.m_vIndices.push_back(k);
        }
}

// The behaviour table of the force: found, or made with the columns of a Geometry force.
inline EyeMultiProperty* ForceBehaviorTable(CForceObject* pForce)
{
    EyeProperty* pActions = pForce->FindProperty("Behavior:Actions");
    if (pActions == nullptr)
        return pForce->CreateMultiProperty(
            "Behavior:Actions", {":Set %d:Hidden ID", ":Set %d:Name", ":Set %d:Force", ":Set %d:Collide"},
            {EyeProperty::eInteger, EyeProperty::eString, EyeProperty::eInteger, EyeProperty::eInteger},
            true);
    return pActions->IsMultiProperty() ? static_cast<EyeMultiProperty*>(pActions) : nullptr;
}

// Appends a behaviour row with the collide action (force action None); its ID is its position.
inline int32_t AddForceBehavior(CForceObject* pForce, int32_t nCollide)
{
    EyeMultiProperty* pTable = ForceBehaviorTable(pForce);
    pTable->AddRow();
    const int nRow = static_cast<int>(pTable->GetRowCount()) - 1;
    pForce->EyePropertyContainer::Update();
    pTable->GetChild(nRow, 0)->SetInt(nRow);
    pTable->GetChild(nRow, 2)->SetInt(2);
    pTable->GetChild(nRow, 3)->SetInt(nCollide);
    pForce->EyePropertyContainer::Update();
    return nRow;
}
