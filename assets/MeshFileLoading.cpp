// Loading the levels of a mesh asset from their files and bringing them into the form generators use:
// oriented, cleaned, unitized, with tangent frames and leaf references attached to the surface.

#include "assets/Assets.h"
#include "assets/FbxSceneLoader.h"
#include "assets/MeshFiles.h"
#include "assets/MeshTextFile.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeTextScanner.h"
#include "model/geometry/MeshInfo.h"
#include "model/geometry/Skin.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// The linear map of an orientation and flip code: (x, y, z) becomes x A + y B + z C; the parity is
// set when the map mirrors.
struct SMeshOrientation
{
    EyeVec3 m_vA{1.0f, 0.0f, 0.0f};
    EyeVec3 m_vB{0.0f, 1.0f, 0.0f};
    EyeVec3 m_vC{0.0f, 0.0f, 1.0f};
    bool m_bParity = false;

    EyeVec3 Map(const EyeVec3& v) const { return m_vA * v.x + m_vB * v.y + m_vC * v.z; }
};

SMeshOrientation GetMeshOrientation(int32_t nOrient, int32_t nFlip)
{
    const EyeVec3 X(1.0f, 0.0f, 0.0f);
    const EyeVec3 Y(0.0f, 1.0f, 0.0f);
    const EyeVec3 Z(0.0f, 0.0f, 1.0f);
    SMeshOrientation s;
    auto Set = [&s](const EyeVec3& a, const EyeVec3& b, const EyeVec3& c, bool bParity)
    {
        s.m_vA = a;
        s.m_vB = b;
        s.m_vC = c;
        s.m_bParity = bParity;
    };
    switch (nOrient)
    {
    case 1:
    case 9:
        Set(X, Z, Y, true);
        break;
    case 2:
        Set(Y, X, Z, true);
        break;
    case 3:
        Set(-Z, X, -Y, false);
        break;
    case 4:
        Set(Y, -Z, -X, false);
        break;
    case 5:
        Set(Z, Y, X, true);
        break;
    case 7:
        Set(X, Z, -Y, false);
        break;
    case 8:
        Set(X, Y, -Z, true);
        break;
    default:
        break;
    }
    // Flip codes 1 to 7: the negated result components.
    static const bool c_aabNegate[8][3] = {{false, false, false}, {true, false, false}, {false, true, false},
                                           {false, false, true},  {true, true, false},  {true, false, true},
                                           {false, true, true},   {true, true, true}};
    if (nFlip >= 1 && nFlip <= 7)
    {
        for (int k = 0; k < 3; ++k)
        {
            if (!c_aabNegate[nFlip][k])
                continue;
            s.m_vA[k] = -s.m_vA[k];
            s.m_vB[k] = -s.m_vB[k];
            s.m_vC[k] = -s.m_vC[k];
            s.m_bParity = !s.m_bParity;
        }
    }
    return s;
}

void ResetMeshLevel(SMeshData& rLevel)
{
    rLevel.m_vVertices.clear();
    rLevel.m_vIndices.clear();
    rLevel.m_vQuadIndices.clear();
    rLevel.m_vVertexRadii.clear();
    rLevel.m_cRayCast.Release();
    rLevel.m_cRayCast.m_pSkin = nullptr;
    delete rLevel.m_pSkin;
    rLevel.m_pSkin = nullptr;
    rLevel.m_cExtents = EyeBounds();
    rLevel.m_cOrigExtents = EyeBounds();
    rLevel.m_vLeafReferences.clear();
}

// Every triangle and quad is whole and names existing vertices.
bool MeshLevelIndicesValid(const SMeshData& rLevel)
{
    const size_t nVertices = rLevel.m_vVertices.size();
    if (rLevel.m_vIndices.size() % 3 != 0 || rLevel.m_vQuadIndices.size() % 4 != 0)
        return false;
    for (uint32_t uiIndex : rLevel.m_vIndices)
        if (uiIndex >= nVertices)
            return false;
    for (uint32_t uiIndex : rLevel.m_vQuadIndices)
        if (uiIndex >= nVertices)
            return false;
    return true;
}

// Every position and normal is a finite number: a file number beyond the float range reads as
// infinite, and the orientation, face normals and unitizing turn that into NaN geometry.
bool MeshLevelNumbersFinite(const SMeshData& rLevel)
{
    for (const SMeshVertex& rVertex : rLevel.m_vVertices)
    {
        for (int k = 0; k < 3; ++k)
            if (!std::isfinite(rVertex.m_vPosition[k]) || !std::isfinite(rVertex.m_vNormal[k]))
                return false;
    }
    return true;
}

std::string LowerExtension(const std::string& strPath)
{
    std::string strExtension = GetSuffixAfterLast(strPath, '.');
    // A "." of a folder name is no extension.
    if (strExtension.find_first_of("/\\") != std::string::npos)
        strExtension.clear();
    for (char& c : strExtension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return strExtension;
}

// Reads the file at strPath into the level by the extension of strFormatName, the name that tells
// the format (the readers need the level's file name for their selectors).
void ReadMeshLevelFile(SMeshData& rLevel, const std::string& strPath, const std::string& strFormatName,
                       std::string* pstrReason = nullptr)
{
    const std::string strExtension = LowerExtension(strFormatName);
    if (strExtension == "gxh" || strExtension == "obj")
    {
        EyeTextScanner cScanner;
        cScanner.SetNumbersAsReal(true);
        cScanner.SetBlankSeparates(true);
        cScanner.SetQuotedStrings(true);
        if (!cScanner.Open(strPath.c_str()))
            return;
        if (strExtension == "gxh")
            ReadMeshTextFile(cScanner, rLevel);
        else
            ReadObjMesh(cScanner, rLevel);
        cScanner.Close();
    }
    else if (strExtension == "xml")
        ReadRawXmlMesh(rLevel);
    else
    {
        // Every other extension is an FBX scene; a file the loader cannot read adds nothing.
        TFbxSceneHolder pScene;
        CreateFbxScene(pScene, strPath);
        if (pScene && pScene->ImportScene())
        {
            pScene->ReadMeshData(rLevel);
            // Deformers that could not be used leave their part of the mesh in its stored shape.
            for (const std::string& strProblem : pScene->GetReadProblems())
                EyePrintf(g_pSysApp, "<warning>Mesh file [%s]: %s; that part keeps its stored shape.\n",
                          strPath.c_str(), strProblem.c_str());
        }
        else if (pScene && pstrReason != nullptr)
            *pstrReason = pScene->GetImportError();
        DeleteFbxScene(pScene);
    }
}

// The name whose extension tells the format of a plain load. The whole name is opened, but a selector
// does not hide the format: only the raw XML reader splits the selector off itself, so "x.xml#Object"
// reads that object and "x.obj#Group" opens no file. A "#" followed by a folder separator belongs to a
// folder name ("a#1/x.gxh"), not to a selector, and a whole name that already ends in a format's
// extension ("leaf#2.obj") has none.
std::string PlainLoadFormatName(const std::string& strName)
{
    const std::string strWhole = LowerExtension(strName);
    if (strWhole == "gxh" || strWhole == "obj" || strWhole == "xml")
        return strName;
    const size_t uiHash = strName.rfind('#');
    if (uiHash == std::string::npos || strName.find_first_of("/\\", uiHash) != std::string::npos)
        return strName;
    return strName.substr(0, uiHash);
}

// The angle between two vectors in degrees (0 when either is zero).
float AngleBetween(const EyeVec3& a, const EyeVec3& b)
{
    const float fLengths = a.Length() * b.Length();
    if (fLengths == 0.0f)
        return 0.0f;
    const float fDot = a.Dot(b) / fLengths;
    if (fDot >= 1.0f)
        return 0.0f;
    if (fDot <= -1.0f)
        return 180.0f;
    return std::acos(fDot) * 57.295776f;
}

// A file without normals (an FBX mesh without a normal layer gives zero ones) gets smooth normals:
// each vertex whose normal is zero takes the sum of the unit normals of the faces using it, as they
// are wound now. A vertex that no face uses takes the mean of all faces (up when there is none), so
// that no vertex of the level stays without a direction.
void FillMissingNormals(SMeshData& rLevel)
{
    std::vector<SMeshVertex>& vVertices = rLevel.m_vVertices;
    std::vector<char> vMissing(vVertices.size(), 0);
    bool bAnyMissing = false;
    for (size_t i = 0; i < vVertices.size(); ++i)
        if (vVertices[i].m_vNormal.LengthSquared() < 1e-12f)
        {
            vMissing[i] = 1;
            bAnyMissing = true;
        }
    if (!bAnyMissing)
        return;
    std::vector<EyeVec3> vSums(vVertices.size());
    EyeVec3 vAll;
    auto Add = [&](const uint32_t* c, int nCorners, const EyeVec3& n)
    {
        if (n.LengthSquared() < 1e-12f)
            return;
        const EyeVec3 u = n.Normalized();
        vAll += u;
        for (int k = 0; k < nCorners; ++k)
            vSums[c[k]] += u;
    };
    auto At = [&](uint32_t i) -> const EyeVec3& { return vVertices[i].m_vPosition; };
    for (size_t i = 0; i + 2 < rLevel.m_vIndices.size(); i += 3)
    {
        const uint32_t* c = rLevel.m_vIndices.data() + i;
        Add(c, 3, (At(c[1]) - At(c[0])).Cross(At(c[2]) - At(c[0])));
    }
    // The quads are the same surface as the triangles; they count only when there are no triangles.
    for (size_t i = 0; rLevel.m_vIndices.empty() && i + 3 < rLevel.m_vQuadIndices.size(); i += 4)
    {
        const uint32_t* c = rLevel.m_vQuadIndices.data() + i;
        Add(c, 4, (At(c[2]) - At(c[0])).Cross(At(c[3]) - At(c[1])));
    }
    const EyeVec3 vFallback = vAll.LengthSquared() >= 1e-12f ? vAll.Normalized() : EyeVec3(0.0f, 0.0f, 1.0f);
    for (size_t i = 0; i < vVertices.size(); ++i)
        if (vMissing[i])
            vVertices[i].m_vNormal = vSums[i].LengthSquared() >= 1e-12f ? vSums[i].Normalized() : vFallback;
}

// Orients, cleans, unitizes and completes a level that was just read (steps after the file).
void ProcessLoadedLevel(CAssets::SMesh& rMesh, int nLevel, const SMeshOrientation& sOrient, bool bReverse)
{
    SMeshData& rLevel = rMesh.m_vLods[static_cast<size_t>(nLevel)];
    std::vector<SMeshVertex>& vVertices = rLevel.m_vVertices;
    for (SMeshVertex& rVertex : vVertices)
    {
        rVertex.m_vPosition = sOrient.Map(rVertex.m_vPosition);
        rVertex.m_vNormal = sOrient.Map(rVertex.m_vNormal);
        if (rMesh.m_bFlipNormals)
            rVertex.m_vNormal = -rVertex.m_vNormal;
        if (std::isnan(rVertex.m_vTexCoords.x) || std::isnan(rVertex.m_vTexCoords.y))
            rVertex.m_vTexCoords = EyeVec2(0.0f, 0.0f);
        rVertex.m_vBinormal = EyeVec3();
        rVertex.m_vTangent = EyeVec3();
    }

    // Triangles: winding, degenerate ones removed, winding repair, binormals accumulated.
    std::vector<uint32_t> vTriangles;
    vTriangles.reserve(rLevel.m_vIndices.size());
    for (size_t i = 0; i + 2 < rLevel.m_vIndices.size(); i += 3)
    {
        uint32_t c[3] = {rLevel.m_vIndices[i], rLevel.m_vIndices[i + 1], rLevel.m_vIndices[i + 2]};
        if (bReverse)
            std::swap(c[1], c[2]);
        const EyeVec3& p0 = vVertices[c[0]].m_vPosition;
        const EyeVec3 n = (vVertices[c[1]].m_vPosition - p0).Cross(vVertices[c[2]].m_vPosition - p0);
        if (n.LengthSquared() < 1e-12f)
            continue;
        if (rMesh.m_bFixWinding)
        {
            const EyeVec3 vSum =
                (vVertices[c[0]].m_vNormal + vVertices[c[1]].m_vNormal + vVertices[c[2]].m_vNormal)
                    .Normalized();
            if (AngleBetween(vSum, n) > 90.0f)
                std::swap(c[1], c[2]);
        }
        const EyeVec3& q0 = vVertices[c[0]].m_vPosition;
        const EyeVec3 e1 = vVertices[c[1]].m_vPosition - q0;
        const EyeVec3 e2 = vVertices[c[2]].m_vPosition - q0;
        const EyeVec2& t0 = vVertices[c[0]].m_vTexCoords;
        const float fU1 = vVertices[c[1]].m_vTexCoords.x - t0.x;
        const float fV1 = vVertices[c[1]].m_vTexCoords.y - t0.y;
        const float fU2 = vVertices[c[2]].m_vTexCoords.x - t0.x;
        const float fV2 = vVertices[c[2]].m_vTexCoords.y - t0.y;
        const float d = fU1 * fV2 - fU2 * fV1;
        EyeVec3 vBinormal = e2 * fU1 - e1 * fU2;
        if (d != 0.0f)
            vBinormal = vBinormal / d;
        for (uint32_t uiCorner : c)
            vVertices[uiCorner].m_vBinormal += vBinormal;
        vTriangles.insert(vTriangles.end(), c, c + 3);
    }
    rLevel.m_vIndices = std::move(vTriangles);

    std::vector<uint32_t> vQuads;
    vQuads.reserve(rLevel.m_vQuadIndices.size());
    for (size_t i = 0; i + 3 < rLevel.m_vQuadIndices.size(); i += 4)
    {
        uint32_t c[4] = {rLevel.m_vQuadIndices[i], rLevel.m_vQuadIndices[i + 1], rLevel.m_vQuadIndices[i + 2],
                         rLevel.m_vQuadIndices[i + 3]};
        if (bReverse)
            std::swap(c[1], c[3]);
        const EyeVec3& p0 = vVertices[c[0]].m_vPosition;
        const EyeVec3 h1 = (vVertices[c[1]].m_vPosition - p0).Cross(vVertices[c[2]].m_vPosition - p0);
        const EyeVec3 h2 = (vVertices[c[2]].m_vPosition - p0).Cross(vVertices[c[3]].m_vPosition - p0);
        const bool bFirst = h1.LengthSquared() > 1e-12f;
        const bool bSecond = h2.LengthSquared() > 1e-12f;
        EyeVec3 n;
        if (bFirst)
            n += h1.Normalized();
        if (bSecond)
            n += h2.Normalized();
        if ((!bFirst && !bSecond) || n.LengthSquared() < 1e-12f)
            continue;
        if (rMesh.m_bFixWinding)
        {
            const EyeVec3 vSum = (vVertices[c[0]].m_vNormal + vVertices[c[1]].m_vNormal +
                                  vVertices[c[2]].m_vNormal + vVertices[c[3]].m_vNormal)
                                     .Normalized();
            if (AngleBetween(vSum, n) > 90.0f)
                std::swap(c[1], c[3]);
        }
        vQuads.insert(vQuads.end(), c, c + 4);
    }
    rLevel.m_vQuadIndices = std::move(vQuads);
    FillMissingNormals(rLevel);
}
} // namespace

bool CAssets::LoadMeshFile(SMesh& rMesh, int nLevel)
{
    if (nLevel < -1 || nLevel > 2)
        return false;
    rMesh.m_vLods.resize(3);
    rMesh.m_bLightmapUVs = true;
    const int nFirst = nLevel < 0 ? 0 : nLevel;
    const int nLast = nLevel < 0 ? 2 : nLevel;

    if (rMesh.m_bEmbedded)
    {
        bool bAllValid = true;
        for (int L = nFirst; L <= nLast; ++L)
        {
            SMeshData& rLevel = rMesh.m_vLods[static_cast<size_t>(L)];
            // Stored geometry whose indices leave its vertices is not used.
            if (!MeshLevelIndicesValid(rLevel))
            {
                EyePrintf(g_pSysApp, "<warning>Mesh [%s] failed to load%s.\n", rMesh.m_strName.c_str(),
                          " (its stored geometry is damaged)");
                rLevel.m_vVertices.clear();
                rLevel.m_vIndices.clear();
                rLevel.m_vQuadIndices.clear();
                bAllValid = false;
            }
            ComputeVertexRadii(rLevel);
            if (rMesh.m_nCutoutMaterialID >= 0)
            {
                size_t nStoodFor = 0;
                for (size_t i = 0; i + 3 < rLevel.m_vQuadIndices.size(); i += 4)
                {
                    const uint32_t* q = rLevel.m_vQuadIndices.data() + i;
                    if (q[0] != q[1] && q[1] != q[2] && q[0] != q[2])
                        ++nStoodFor;
                    if (q[0] != q[2] && q[2] != q[3] && q[0] != q[3])
                        ++nStoodFor;
                }
                if (3 * nStoodFor != rLevel.m_vIndices.size())
                    rLevel.m_vQuadIndices.clear();
            }
            SyncTrianglesAndQuads(rLevel, true);
            CheckMeshUVOverlap(rMesh, L);
        }
        return bAllValid;
    }

    const SMeshOrientation sOrient = GetMeshOrientation(rMesh.m_nOrient, rMesh.m_nFlip);
    const bool bReverse = sOrient.m_bParity != rMesh.m_bFlipNormals;
    bool bAllLoaded = true;
    for (int L = nFirst; L <= nLast; ++L)
    {
        // Level 0 is about to change the base the other levels were divided by.
        if (L == 0 && !rMesh.m_bUnitized)
        {
            ScaleMeshLevel(rMesh, 1);
            ScaleMeshLevel(rMesh, 2);
        }
        SMeshData& rLevel = rMesh.m_vLods[static_cast<size_t>(L)];
        ResetMeshLevel(rLevel);
        const std::string strPath = GetPrefixBeforeLast(rLevel.m_strFilename, '#');
        std::string strReason;
        if (!strPath.empty())
            ReadMeshLevelFile(rLevel, strPath, strPath, &strReason);

        bool bLoaded = !rLevel.m_vVertices.empty() &&
                       (!rLevel.m_vIndices.empty() || !rLevel.m_vQuadIndices.empty()) &&
                       MeshLevelIndicesValid(rLevel);
        const bool bFinite = MeshLevelNumbersFinite(rLevel);
        bLoaded = bLoaded && bFinite;
        float fBase = 0.0f;
        if (bLoaded)
        {
            SyncTrianglesAndQuads(rLevel, false);
            ProcessLoadedLevel(rMesh, L, sOrient, bReverse);
            // Faces that were all degenerate leave nothing to use.
            bLoaded = !rLevel.m_vIndices.empty() || !rLevel.m_vQuadIndices.empty();
        }
        if (bLoaded)
        {
            EyeBounds cBox;
            float fLargest = 0.0f;
            for (const SMeshVertex& rVertex : rLevel.m_vVertices)
            {
                cBox.Include(rVertex.m_vPosition);
                fLargest = std::max(fLargest, rVertex.m_vPosition.LengthSquared());
            }
            for (int k = 0; k < 3; ++k)
            {
                cBox.vMin[k] = std::min(cBox.vMin[k], 0.0f);
                cBox.vMax[k] = std::max(cBox.vMax[k], 0.0f);
            }
            if (L > 0 && rMesh.m_vLods[0].m_cOrigExtents.IsValid())
                cBox.Include(rMesh.m_vLods[0].m_cOrigExtents);
            rLevel.m_cOrigExtents = cBox;
            rLevel.m_fOrigScale = std::sqrt(fLargest);
            // The base is the same one ray casts and writers multiply by again; a base of 0 would
            // collapse the level, so it is refused.
            fBase = rMesh.GetLevelBase(L);
            bLoaded = fBase > 0.0f && std::isfinite(fBase);
        }
        if (!bLoaded)
        {
            if (!strPath.empty())
            {
                if (!bFinite)
                    strReason = "it holds a position or normal that is no finite number";
                EyePrintf(g_pSysApp, "<warning>Mesh [%s] failed to load%s.\n", strPath.c_str(),
                          strReason.empty() ? "" : (" (" + strReason + ")").c_str());
                bAllLoaded = false;
            }
            rLevel.m_vVertices.clear();
            rLevel.m_vIndices.clear();
            rLevel.m_vQuadIndices.clear();
            rLevel.m_vLeafReferences.clear();
            rLevel.m_cExtents = EyeBounds(EyeVec3(), EyeVec3());
            rLevel.m_cOrigExtents = EyeBounds(EyeVec3(), EyeVec3());
        }
        else
        {
            const float fFactor = 1.0f / fBase;
            rLevel.m_cExtents =
                EyeBounds(rLevel.m_cOrigExtents.vMin * fFactor, rLevel.m_cOrigExtents.vMax * fFactor);
            for (SMeshVertex& rVertex : rLevel.m_vVertices)
            {
                rVertex.m_vPosition *= fFactor;
                const EyeVec3& N = rVertex.m_vNormal;
                rVertex.m_vTangent = rVertex.m_vBinormal.Cross(N).Normalized();
                rVertex.m_vBinormal = N.Cross(rVertex.m_vTangent).Normalized();
                if (bReverse)
                    rVertex.m_vTangent = -rVertex.m_vTangent;
                FillTangentFrame(rVertex);
            }
            if (!rLevel.m_vLeafReferences.empty())
            {
                rMesh.PrepareRayCast(L);
                for (SMeshLeafReference& rReference : rLevel.m_vLeafReferences)
                {
                    const EyeVec3 vMapped = sOrient.Map(rReference.m_vPosition);
                    rReference.m_fDistance = vMapped.Length() * fFactor;
                    EyeMatrix3 mRotation;
                    for (int r = 0; r < 3; ++r)
                        mRotation.SetRow(
                            r, sOrient.Map(EyeVec3(rReference.m_mRotation[r][0], rReference.m_mRotation[r][1],
                                                   rReference.m_mRotation[r][2])));
                    mRotation.Orthonormalize();
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 3; ++c)
                            rReference.m_mRotation[r][c] = mRotation(r, c);
                    rReference.m_vPosition = vMapped;
                    if (rLevel.m_pSkin == nullptr)
                        continue;
                    EyeVec3 vClosest;
                    float fDistance = 0.0f;
                    rReference.m_nTriangle =
                        rLevel.m_pSkin->FindClosestTriangle(vMapped, vClosest, fDistance, true);
                    uint32_t uiFirst = 0;
                    if (!rLevel.m_cRayCast.FindClosestPoint(vMapped, vClosest, uiFirst, FLT_MAX) ||
                        uiFirst + 2 >= rLevel.m_vIndices.size())
                        continue;
                    rReference.m_nTriangle = static_cast<int32_t>(uiFirst);
                    const EyeVec3& p0 = rLevel.m_vVertices[rLevel.m_vIndices[uiFirst]].m_vPosition;
                    const EyeVec3& p1 = rLevel.m_vVertices[rLevel.m_vIndices[uiFirst + 1]].m_vPosition;
                    const EyeVec3& p2 = rLevel.m_vVertices[rLevel.m_vIndices[uiFirst + 2]].m_vPosition;
                    const EyeVec3 q = vClosest * fFactor;
                    const EyeVec3 g1 = p1 - p0;
                    const EyeVec3 g2 = p2 - p0;
                    const EyeVec3 g3 = q - p0;
                    const float a11 = g1.Dot(g1);
                    const float a12 = g1.Dot(g2);
                    const float a22 = g2.Dot(g2);
                    const float b1 = g3.Dot(g1);
                    const float b2 = g3.Dot(g2);
                    const float fDen = a11 * a22 - a12 * a12;
                    if (fDen != 0.0f)
                    {
                        const float w1 = (b1 * a22 - b2 * a12) / fDen;
                        const float w2 = (b2 * a11 - b1 * a12) / fDen;
                        rReference.m_vPosition = EyeVec3(1.0f - w1 - w2, w1, w2);
                    }
                    rReference.m_vNormal = (p0 - p1).Normalized().Cross((p2 - p1).Normalized()).Normalized();
                    rReference.m_vSide = rReference.m_vNormal.Cross((p1 - p0).Normalized()).Normalized();
                }
            }
            rLevel.m_bLoaded = true;
            ComputeVertexRadii(rLevel);
            CheckMeshUVOverlap(rMesh, L);
        }
        // Levels 1 and 2 go back to level 0's (possibly new) base; after a failed level 0 the base is
        // unchanged and they are where they were.
        if (L == 0 && !rMesh.m_bUnitized)
        {
            UnscaleMeshLevel(rMesh, 1);
            UnscaleMeshLevel(rMesh, 2);
        }
    }
    return bAllLoaded;
}

bool SMeshData::LoadFile()
{
    if (m_strFilename.empty())
        return false;
    const size_t nVertices = m_vVertices.size();
    const size_t nIndices = m_vIndices.size();
    const size_t nQuads = m_vQuadIndices.size();
    ReadMeshLevelFile(*this, m_strFilename, PlainLoadFormatName(m_strFilename));
    if (!MeshLevelIndicesValid(*this) || !MeshLevelNumbersFinite(*this))
    {
        // What the file added cannot be used.
        m_vVertices.resize(nVertices);
        m_vIndices.resize(nIndices);
        m_vQuadIndices.resize(nQuads);
        return false;
    }
    m_vIndices.reserve(m_vIndices.size() + m_vQuadIndices.size() * 3 / 4 + 1);
    for (size_t i = 0; i + 3 < m_vQuadIndices.size(); i += 4)
    {
        const uint32_t a = m_vQuadIndices[i], b = m_vQuadIndices[i + 1], c = m_vQuadIndices[i + 2],
                       d = m_vQuadIndices[i + 3];
        if (a != b && b != d && a != d)
            m_vIndices.insert(m_vIndices.end(), {a, b, d});
        if (b != c && c != d && b != d)
            m_vIndices.insert(m_vIndices.end(), {b, c, d});
    }
    m_vQuadIndices.clear();
    for (const SMeshVertex& rVertex : m_vVertices)
        m_cExtents.Include(rVertex.m_vPosition);
    return !m_vVertices.empty() && !m_vIndices.empty();
}

void SMeshInfo::InitCutouts()
{
    for (SMeshData& rLevel : m_vLods)
    {
        if (rLevel.m_bIsCutout)
            continue;
        rLevel.m_fTessellation = 0.0f;
        rLevel.m_bTwoSided = false;
        rLevel.m_fPivotX = 0.5f;
        rLevel.m_fPivotY = 0.25f;
        rLevel.m_vPoints.insert(rLevel.m_vPoints.end(), {EyeVec2(0.1f, 0.1f), EyeVec2(0.9f, 0.1f),
                                                         EyeVec2(0.9f, 0.9f), EyeVec2(0.1f, 0.9f)});
        rLevel.m_vSolidMask.m_uiBitCount = 65536;
        rLevel.m_vSolidMask.m_vWords.assign(65536 / 32, 0xFFFFFFFFu);
        rLevel.m_vCutoutAnchors.clear();
        rLevel.m_vColors.assign(65536, 0xFFFFFFFFu);
        rLevel.m_bIsCutout = true;
    }
}
