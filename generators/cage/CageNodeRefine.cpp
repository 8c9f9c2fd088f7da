// The cage's smooth surface: uniform Catmull-Clark refinement of the validated control mesh through
// OpenSubdiv, and the output of the refined (or unrefined) faces into the skins of the sources they came
// from. Normals and binormals are summed over the whole surface before it is cut, so shading runs on
// across the joints between sources; the per-corner values are interpolated inside their own quad only.

#include "generators/cage/CageNode.h"

#include "eye/EyeSysApp.h"
#include "generators/cage/CageRefinement.h"
#include "model/geometry/ComputeBudget.h"
#include "model/geometry/Skin.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_map>

namespace
{
constexpr int c_nCornerValues = 9;

// What one face of the finest level takes while it is refined and written: the positions of every
// level, its face-varying values, its corner values and its share of the output skins.
constexpr std::size_t c_uiBytesPerRefinedFace = 1536;

struct SPoint
{
    float m_af[3];
    void Clear(void* = nullptr) { m_af[0] = m_af[1] = m_af[2] = 0.0f; }
    void AddWithWeight(const SPoint& r, float w)
    {
        m_af[0] += w * r.m_af[0];
        m_af[1] += w * r.m_af[1];
        m_af[2] += w * r.m_af[2];
    }
};

struct SCornerValues
{
    float m_af[c_nCornerValues];
    void Clear(void* = nullptr) { std::fill(std::begin(m_af), std::end(m_af), 0.0f); }
    void AddWithWeight(const SCornerValues& r, float w)
    {
        for (int k = 0; k < c_nCornerValues; ++k)
            m_af[k] += w * r.m_af[k];
    }
};

int32_t Rounded(float f)
{
    return static_cast<int32_t>(f + 0.5f);
}

EyeVec3 Unit(const EyeVec3& v)
{
    const float f = v.Dot(v);
    return f != 0.0f ? v / std::sqrt(f) : v;
}

// One output corner before welding: its position and its nine values, compared bit for bit.
struct SCornerKey
{
    uint32_t m_uiPosition;
    uint32_t m_auiValues[c_nCornerValues];
    bool operator==(const SCornerKey& r) const
    {
        return m_uiPosition == r.m_uiPosition &&
               std::memcmp(m_auiValues, r.m_auiValues, sizeof(m_auiValues)) == 0;
    }
};
uint64_t MixWord(uint64_t h, uint32_t u)
{
    h ^= u + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 27);
}

struct SCornerKeyHash
{
    std::size_t operator()(const SCornerKey& r) const
    {
        uint64_t h = MixWord(0, r.m_uiPosition);
        for (uint32_t u : r.m_auiValues)
            h = MixWord(h, u);
        return static_cast<std::size_t>(h);
    }
};

// Whole output vertices, compared and hashed word for word.
struct SVertexHash
{
    std::size_t operator()(const SSkinVertex& r) const
    {
        uint32_t auiWords[sizeof(SSkinVertex) / 4];
        std::memcpy(auiWords, &r, sizeof(auiWords));
        uint64_t h = 0;
        for (uint32_t u : auiWords)
            h = MixWord(h, u);
        return static_cast<std::size_t>(h);
    }
};
struct SVertexEqual
{
    bool operator()(const SSkinVertex& a, const SSkinVertex& b) const
    {
        return std::memcmp(&a, &b, sizeof(SSkinVertex)) == 0;
    }
};
} // namespace

int32_t CCageNode::BoundLevelByBudget(int32_t nLevel)
{
    const std::size_t nQuads = m_vQuadCorners.size() / 4;
    SComputeBudget* pBudget = m_pGenerator != nullptr ? &m_pGenerator->m_sComputeBudget : nullptr;
    if (pBudget == nullptr || nQuads == 0)
        return nLevel;
    const std::size_t uiReserved = pBudget->m_uiReserved.load(std::memory_order_relaxed);
    const std::size_t uiFree = pBudget->m_uiLimit > uiReserved ? pBudget->m_uiLimit - uiReserved : 0;
    int32_t nFit = 0;
    std::size_t uiBytes = 0;
    for (int32_t L = 1; L <= nLevel; ++L)
    {
        // Four faces per face and level; a count past the free bytes ends the search.
        const double dBytes = double(nQuads) * std::pow(4.0, L) * double(c_uiBytesPerRefinedFace);
        if (dBytes > double(uiFree))
            break;
        nFit = L;
        uiBytes = static_cast<std::size_t>(dBytes);
    }
    if (nFit < nLevel)
        EyePrintf(g_pSysApp,
                  "<warning>Cage '%s': \"Subdivision:Level\" %d would take more memory than its generator "
                  "may use in one compute (%.1f MB); the surface is refined to level %d.\n",
                  GetName().c_str(), nLevel, double(pBudget->m_uiLimit) / double(1 << 20), nFit);
    if (nFit > 0)
        pBudget->Reserve(uiBytes);
    return nFit;
}

void CCageNode::RefineControlMesh(const std::vector<int32_t>& vFaces, const std::vector<int32_t>& vFaceQuads,
                                  int32_t nLevel)
{
    using namespace OpenSubdiv;
    m_pRefinement = std::make_unique<SCageRefinement>();
    SCageRefinement& rRefinement = *m_pRefinement;
    const int nFaces = static_cast<int>(vFaceQuads.size());
    const int nPoints = static_cast<int>(m_vControlPoints.size());

    // Every face corner has face-varying values of its own (its quad index differs from its
    // neighbours'), so values never mix between quads.
    std::vector<int> vVertsPerFace(static_cast<size_t>(nFaces), 4);
    std::vector<int> vValueIndices(vFaces.size());
    for (size_t i = 0; i < vValueIndices.size(); ++i)
        vValueIndices[i] = static_cast<int>(i);
    Far::TopologyDescriptor::FVarChannel sChannel;
    sChannel.numValues = static_cast<int>(vValueIndices.size());
    sChannel.valueIndices = vValueIndices.data();
    Far::TopologyDescriptor sDescriptor;
    sDescriptor.numVertices = nPoints;
    sDescriptor.numFaces = nFaces;
    sDescriptor.numVertsPerFace = vVertsPerFace.data();
    sDescriptor.vertIndicesPerFace = vFaces.data();
    sDescriptor.numFVarChannels = 1;
    sDescriptor.fvarChannels = &sChannel;

    Sdc::Options sOptions;
    sOptions.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    sOptions.SetFVarLinearInterpolation(Sdc::Options::FVAR_LINEAR_ALL);
    using TFactory = Far::TopologyRefinerFactory<Far::TopologyDescriptor>;
    rRefinement.m_pRefiner.reset(
        TFactory::Create(sDescriptor, TFactory::Options(Sdc::SCHEME_CATMARK, sOptions)));
    if (rRefinement.m_pRefiner == nullptr)
        throw std::runtime_error("subdivision topology refused");
    Far::TopologyRefiner& rRefiner = *rRefinement.m_pRefiner;
    Far::TopologyRefiner::UniformOptions sUniform(nLevel);
    sUniform.fullTopologyInLastLevel = false;
    rRefiner.RefineUniform(sUniform);

    // Positions of every level, the control points first.
    rRefinement.m_vPositions.resize(3 * static_cast<size_t>(rRefiner.GetNumVerticesTotal()));
    SPoint* pPoints = reinterpret_cast<SPoint*>(rRefinement.m_vPositions.data());
    for (int i = 0; i < nPoints; ++i)
    {
        const EyeVec3& P = m_vControlPoints[static_cast<size_t>(i)];
        pPoints[i].m_af[0] = P.x;
        pPoints[i].m_af[1] = P.y;
        pPoints[i].m_af[2] = P.z;
    }
    // Level 0's values: source position, quad index, u, v, four wind values, side value per corner.
    std::vector<SCornerValues> vCurrent(vFaces.size());
    for (int f = 0; f < nFaces; ++f)
    {
        const int32_t q = vFaceQuads[static_cast<size_t>(f)];
        const SCageQuad& rQuad = *m_vQuadRecords[static_cast<size_t>(q)];
        for (int c = 0; c < 4; ++c)
        {
            const SCageCorner& rCorner = rQuad.m_aCorners[c];
            float* v = vCurrent[static_cast<size_t>(4 * f + c)].m_af;
            v[0] = static_cast<float>(m_vQuadSources[static_cast<size_t>(q)]);
            v[1] = static_cast<float>(q);
            v[2] = rCorner.m_vTexCoords.x;
            v[3] = rCorner.m_vTexCoords.y;
            std::copy(std::begin(rCorner.m_afWind), std::end(rCorner.m_afWind), v + 4);
            v[8] = rCorner.m_fSide;
        }
    }
    Far::PrimvarRefiner cPrimvar(rRefiner);
    SPoint* pSource = pPoints;
    std::vector<SCornerValues> vNext;
    for (int L = 1; L <= nLevel; ++L)
    {
        SPoint* pDestination = pSource + rRefiner.GetLevel(L - 1).GetNumVertices();
        cPrimvar.Interpolate(L, pSource, pDestination);
        pSource = pDestination;
        vNext.resize(static_cast<size_t>(rRefiner.GetLevel(L).GetNumFVarValues(0)));
        const SCornerValues* pFrom = vCurrent.data();
        SCornerValues* pTo = vNext.data();
        cPrimvar.InterpolateFaceVarying(L, pFrom, pTo, 0);
        vCurrent.swap(vNext);
    }
    rRefinement.m_vCornerValues.resize(c_nCornerValues * vCurrent.size());
    if (!vCurrent.empty())
        std::memcpy(rRefinement.m_vCornerValues.data(), vCurrent.data(),
                    sizeof(float) * rRefinement.m_vCornerValues.size());
}

void CCageNode::WriteRefinedSkins()
{
    if (m_pRefinement == nullptr || m_pRefinement->m_pRefiner == nullptr)
        return;
    const OpenSubdiv::Far::TopologyRefiner& rRefiner = *m_pRefinement->m_pRefiner;
    const int nLevel = rRefiner.GetMaxLevel();
    const OpenSubdiv::Far::TopologyLevel& rLevel = rRefiner.GetLevel(nLevel);
    // The finest level's faces address the whole buffer: its vertices follow those of the levels before.
    uint32_t uiFirst = 0;
    for (int L = 0; L < nLevel; ++L)
        uiFirst += static_cast<uint32_t>(rRefiner.GetLevel(L).GetNumVertices());
    const int nFaces = rLevel.GetNumFaces();
    std::vector<uint32_t> vQuads(4 * static_cast<size_t>(nFaces));
    std::vector<float> vCorners(c_nCornerValues * vQuads.size());
    const float* pValues = m_pRefinement->m_vCornerValues.data();
    for (int f = 0; f < nFaces; ++f)
    {
        const OpenSubdiv::Far::ConstIndexArray aVertices = rLevel.GetFaceVertices(f);
        const OpenSubdiv::Far::ConstIndexArray aValues = rLevel.GetFaceFVarValues(f, 0);
        for (int c = 0; c < 4 && c < aVertices.size(); ++c)
        {
            vQuads[4 * static_cast<size_t>(f) + static_cast<size_t>(c)] =
                uiFirst + static_cast<uint32_t>(aVertices[c]);
            std::memcpy(&vCorners[c_nCornerValues * (4 * static_cast<size_t>(f) + static_cast<size_t>(c))],
                        pValues + c_nCornerValues * static_cast<size_t>(aValues[c]),
                        sizeof(float) * c_nCornerValues);
        }
    }
    WriteSourceSkins(m_pRefinement->m_vPositions.data(), m_pRefinement->m_vPositions.size() / 3,
                     vCorners.data(), vQuads);
}

void CCageNode::WriteCageSkins()
{
    // Quads with a corner that is no point are left out: they have nothing to draw.
    const size_t nQuads = std::min(m_vQuadCorners.size() / 4, m_vQuadRecords.size());
    std::vector<uint32_t> vQuads;
    vQuads.reserve(4 * nQuads);
    std::vector<float> vCorners;
    vCorners.reserve(c_nCornerValues * 4 * nQuads);
    for (size_t q = 0; q < nQuads; ++q)
    {
        const int32_t* n = &m_vQuadCorners[4 * q];
        if (std::any_of(n, n + 4, [](int32_t i) { return i < 0; }))
            continue;
        const SCageQuad& rQuad = *m_vQuadRecords[q];
        for (int c = 0; c < 4; ++c)
        {
            vQuads.push_back(static_cast<uint32_t>(n[c]));
            const SCageCorner& rCorner = rQuad.m_aCorners[c];
            vCorners.push_back(static_cast<float>(m_vQuadSources[q]));
            vCorners.push_back(static_cast<float>(q));
            vCorners.push_back(rCorner.m_vTexCoords.x);
            vCorners.push_back(rCorner.m_vTexCoords.y);
            vCorners.insert(vCorners.end(), std::begin(rCorner.m_afWind), std::end(rCorner.m_afWind));
            vCorners.push_back(rCorner.m_fSide);
        }
    }
    static_assert(sizeof(EyeVec3) == 3 * sizeof(float));
    WriteSourceSkins(m_vControlPoints.empty() ? nullptr : &m_vControlPoints[0].x, m_vControlPoints.size(),
                     vCorners.data(), vQuads);
}

void CCageNode::WriteSourceSkins(const float* pPositions, size_t nPositions, const float* pCornerValues,
                                 const std::vector<uint32_t>& vQuadIndices)
{
    const size_t nFaces = vQuadIndices.size() / 4;
    const size_t nQuads = m_vQuadRecords.size();
    auto Position = [pPositions](uint32_t i) {
        return EyeVec3(pPositions[3 * size_t(i)], pPositions[3 * size_t(i) + 1],
                       pPositions[3 * size_t(i) + 2]);
    };
    auto Values = [pCornerValues](size_t nCorner) { return pCornerValues + c_nCornerValues * nCorner; };

    // Frames over the whole surface, per skin index: normal and binormal sums at every position.
    std::vector<EyeVec3> avNormals[2], avBinormals[2];
    for (int s = 0; s < 2; ++s)
    {
        avNormals[s].assign(nPositions, EyeVec3());
        avBinormals[s].assign(nPositions, EyeVec3());
    }
    std::vector<uint8_t> vFaceSkins(nFaces);
    for (size_t f = 0; f < nFaces; ++f)
    {
        const float* v = Values(4 * f);
        const uint32_t* n = &vQuadIndices[4 * f];
        const int32_t nSource = Rounded(v[0]);
        const int32_t nQuad = Rounded(v[1]);
        if (!(v[1] >= 0.0f) || !(v[0] >= 0.0f) || nQuad < 0 || static_cast<size_t>(nQuad) >= nQuads ||
            nSource < 0 || static_cast<size_t>(nSource) >= m_vSources.size() ||
            m_vSources[static_cast<size_t>(nSource)].m_pNode == nullptr ||
            std::any_of(n, n + 4, [nPositions](uint32_t i) { return i >= nPositions; }))
        {
            EyePrintf(g_pSysApp, "<error> Invalid subdivsion surface detected.\n");
            return;
        }
        const int s = m_vQuadRecords[static_cast<size_t>(nQuad)]->m_nSkin == 1 ? 1 : 0;
        vFaceSkins[f] = static_cast<uint8_t>(s);
        const EyeVec3 pa = Position(n[0]), pb = Position(n[1]), pc = Position(n[2]), pd = Position(n[3]);
        const EyeVec3 vAC = pa - pc, vBD = pb - pd;
        const EyeVec3 vNormal = Unit(vAC.Cross(vBD));
        const float dU1 = Values(4 * f)[2] - Values(4 * f + 2)[2];
        const float dU2 = Values(4 * f + 1)[2] - Values(4 * f + 3)[2];
        const float dV1 = Values(4 * f)[3] - Values(4 * f + 2)[3];
        const float dV2 = Values(4 * f + 1)[3] - Values(4 * f + 3)[3];
        EyeVec3 vBinormal = vBD * dU1 - vAC * dU2;
        const float fDivisor = dU1 * dV2 - dU2 * dV1;
        if (fDivisor != 0.0f)
            vBinormal = vBinormal / fDivisor;
        for (int c = 0; c < 4; ++c)
        {
            avNormals[s][n[c]] = avNormals[s][n[c]] + vNormal;
            avBinormals[s][n[c]] = avBinormals[s][n[c]] + vBinormal;
        }
    }
    const int64_t nCount = static_cast<int64_t>(nPositions);
#pragma omp parallel for schedule(static) if (nCount >= c_nMinParallelSkinItems)
    for (int64_t i = 0; i < nCount; ++i)
        for (int s = 0; s < 2; ++s)
        {
            avNormals[s][static_cast<size_t>(i)] = Unit(avNormals[s][static_cast<size_t>(i)]);
            avBinormals[s][static_cast<size_t>(i)] = Unit(avBinormals[s][static_cast<size_t>(i)]);
        }

    // Each source's faces, in face order.
    const size_t nSources = m_vSources.size();
    std::vector<std::vector<uint32_t>> vSourceFaces(nSources);
    for (size_t f = 0; f < nFaces; ++f)
        vSourceFaces[static_cast<size_t>(Rounded(Values(4 * f)[0]))].push_back(static_cast<uint32_t>(f));
    CTreeModel* pModel = GetTreeModel();
    const int nWindMode = CTreeModel::GetWindMode(pModel);
    const bool bWindValues = nWindMode == 6 || nWindMode == 7;
    const bool bKeepQuads = pModel != nullptr && pModel->UseQuadsForSubdivision();
    std::vector<std::vector<CSkin*>> vSkins(nSources);
    std::vector<SBranchWindBlock> vWind(nSources);
    std::vector<int32_t> vWindLevels(nSources);
    for (size_t i = 0; i < nSources; ++i)
    {
        m_vSources[i].m_pNode->CollectPrepassGeometry(vSkins[i]);
        vSkins[i].resize(2, nullptr);
        m_vSources[i].m_pNode->GetPrepassWind(vWind[i]);
        vWindLevels[i] = m_vSources[i].m_pNode->GetWindLevel();
    }

    // Vertices per source and skin index, welded; then the skins. Each source is written by one thread.
    auto WriteSource = [&](int64_t i)
    {
        SCageSource& rSource = m_vSources[static_cast<size_t>(i)];
        const size_t nCorners = 4 * vSourceFaces[static_cast<size_t>(i)].size();
        for (int s = 0; s < 2; ++s)
        {
            rSource.m_auiVertexCounts[s] = 0;
            rSource.m_avVertices[s].clear();
            rSource.m_avIndices[s].clear();
            rSource.m_avIndices[s].reserve(nCorners);
        }
        // Corners with the same position and values are the same vertex: the weld of whole vertices is
        // asked once per distinct corner.
        std::unordered_map<SCornerKey, uint32_t, SCornerKeyHash> amapCorners[2];
        std::unordered_map<SSkinVertex, uint32_t, SVertexHash, SVertexEqual> amapVertices[2];
        for (int s = 0; s < 2; ++s)
        {
            amapCorners[s].reserve(nCorners / 2);
            amapVertices[s].reserve(nCorners / 2);
        }
        for (uint32_t f : vSourceFaces[static_cast<size_t>(i)])
        {
            const int s = vFaceSkins[f];
            for (int c = 0; c < 4; ++c)
            {
                const size_t nCorner = 4 * size_t(f) + size_t(c);
                const uint32_t uiPosition = vQuadIndices[nCorner];
                const float* v = Values(nCorner);
                SCornerKey sKey;
                sKey.m_uiPosition = uiPosition;
                std::memcpy(sKey.m_auiValues, v, sizeof(sKey.m_auiValues));
                auto itCorner = amapCorners[s].find(sKey);
                if (itCorner != amapCorners[s].end())
                {
                    rSource.m_avIndices[s].push_back(itCorner->second);
                    continue;
                }
                SSkinVertex sVertex;
                sVertex.InitWhite();
                sVertex.m_vPosition = Position(uiPosition);
                // The side value rides in the position's fourth word through the weld.
                sVertex.m_fAmbientOcclusion = v[8];
                sVertex.m_vNormal = avNormals[s][uiPosition];
                sVertex.m_vBinormal = avBinormals[s][uiPosition];
                sVertex.m_vTangent = sVertex.m_vBinormal.Cross(sVertex.m_vNormal);
                sVertex.m_vBinormal = Unit(sVertex.m_vBinormal);
                sVertex.m_vTexCoords = EyeVec2(v[2], v[3]);
                sVertex.m_vLodPosition = sVertex.m_vPosition;
                std::memcpy(sVertex.m_sBranchWind.m_afWords, vWind[static_cast<size_t>(i)].m_afValues,
                            sizeof(sVertex.m_sBranchWind.m_afWords));
                if (bWindValues)
                {
                    float* w = sVertex.m_sBranchWind.m_afWords;
                    const int32_t nLevels = vWindLevels[static_cast<size_t>(i)];
                    for (int k = 0; k < 4; ++k)
                    {
                        float fValue = v[4 + k];
                        if (nLevels < k + 1 || fValue < 0.1f)
                            fValue = 0.0f;
                        w[3 * k + 2] = fValue;
                    }
                }
                uint32_t uiIndex = 0;
                auto itVertex = amapVertices[s].find(sVertex);
                if (itVertex != amapVertices[s].end())
                    uiIndex = itVertex->second;
                else
                {
                    uiIndex = rSource.m_auiVertexCounts[s]++;
                    rSource.m_avVertices[s].push_back(sVertex);
                    amapVertices[s].emplace(sVertex, uiIndex);
                }
                amapCorners[s].emplace(sKey, uiIndex);
                rSource.m_avIndices[s].push_back(uiIndex);
            }
        }
        for (int s = 0; s < 2; ++s)
        {
            CSkin* pSkin = vSkins[static_cast<size_t>(i)][static_cast<size_t>(s)];
            if (pSkin == nullptr)
                continue;
            if (rSource.m_avIndices[s].empty())
            {
                pSkin->Reset();
                continue;
            }
            pSkin->SetVertices(rSource.m_avVertices[s]);
            for (uint32_t k = 0; k < pSkin->m_uiNumVertices; ++k)
            {
                SSkinVertexExtra& rExtra = pSkin->m_pVertexExtras[k];
                rExtra.Reset();
                rExtra.m_fBoneParameter = pSkin->m_pVertices[k].m_fAmbientOcclusion;
                pSkin->m_pVertices[k].m_fAmbientOcclusion = 1.0f;
            }
            pSkin->SetQuads(rSource.m_avIndices[s], bKeepQuads);
            pSkin->ApplyAmbientOcclusion(true, false);
            EyeBounds cBounds;
            pSkin->ComputeBounds(cBounds);
            pSkin->SetBounds(cBounds);
        }
    };
    const int64_t nSourceCount = static_cast<int64_t>(nSources);
    // An allocation that fails inside the loop is handed on after it (no exception may leave a team).
    std::atomic<bool> bFailed{false};
#pragma omp parallel for schedule(dynamic) if (nFaces >= 4096 && nSources > 1)
    for (int64_t i = 0; i < nSourceCount; ++i)
        try
        {
            WriteSource(i);
        }
        catch (const std::exception&)
        {
            bFailed.store(true);
        }
    if (bFailed.load())
        throw std::bad_alloc();
}
