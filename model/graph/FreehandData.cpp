// The freehand record of a node: the paint brush that writes into its paint layers, the table of
// vertex-edit records per skin and level of detail, and the paint layers' document form.

#include "model/graph/FreehandData.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/NodeHandData.h"
#include "model/tree/TreeModel.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <vector>

// Paint layers are written and read as the raw memory of their float vectors, with no byte
// swapping, so a build for a big-endian platform has to stop here.
static_assert(std::endian::native == std::endian::little, "document blobs hold little-endian values");

// Every pointer starts null, so each use has to test the one it calls, as GetMeshEdits does.
SVertexEditServices g_sVertexEditServices;

namespace
{
// The number of levels of detail the model keeps (1 without a model).
int32_t ModelLodCount(const CNode& rNode)
{
    const CTreeModel* pModel = rNode.GetTreeModel();
    // At least 1, so that every row of the vertex-edit table has an entry for level 0.
    return pModel != nullptr ? std::max(pModel->m_nLodCount, 1) : 1;
}

// Makes the layer the brush's square size, all zeros, unless it is that already.
void PrepareBrushLayer(SPaintLayer& rLayer)
{
    const size_t nCells = static_cast<size_t>(c_nPaintLayerSize) * static_cast<size_t>(c_nPaintLayerSize);
    // The data length is compared as well as the size. A layer of another size, say 512 x 512 from
    // a document, is not resampled: its values are replaced by zeros before the first dab.
    if (rLayer.m_nWidth == c_nPaintLayerSize && rLayer.m_nHeight == c_nPaintLayerSize &&
        rLayer.m_vData.size() == nCells)
        return;
    rLayer.m_nWidth = c_nPaintLayerSize;
    rLayer.m_nHeight = c_nPaintLayerSize;
    rLayer.m_vData.assign(nCells, 0.0f);
}

// The brush weight at a normalised distance d from the centre (d <= 1).
float BrushWeight(float d, float fFalloff)
{
    // The inner part of the brush has full weight: with a falloff of 0.25 it reaches out to d =
    // 0.75. A falloff of 0 returns here too, before the division by it below.
    const float f = 1.0f - fFalloff;
    if (d <= f || fFalloff <= 0.0f)
        return 1.0f;
    // t runs from 0 at the edge of the full part to 1 at the rim. The S-curve gives about 0.998 at
    // t = 0, 0.5 at t = 0.5 and 0.002 at t = 1, so it nearly but not exactly meets 1 and 0 at its
    // ends.
    const float t = (d - f) / fFalloff;
    return 1.0f - 1.0f / (1.0f + std::exp(-(12.0f * t - 6.0f)));
}

// One layer under one dab.
void PaintOneLayer(SPaintLayer& rLayer, float u, float v, float fAspect, float fRadius, float fFalloff,
                   float fStrength, float fTarget, int32_t nMode, bool bWrapU, bool bWrapV)
{
    const int32_t W = rLayer.m_nWidth;
    const int32_t H = rLayer.m_nHeight;
    // Scaling by W - 1 puts u = 0 on the first column and u = 1 on the last; adding 0.5 rounds to
    // the nearest cell. For W = 1024, u = 0.5 gives column 512.
    const int32_t cx = static_cast<int32_t>(static_cast<float>(W - 1) * u + 0.5f);
    const int32_t cy = static_cast<int32_t>(static_cast<float>(H - 1) * v + 0.5f);
    // The radius is a fraction of the shorter side: 0.05 of 1024 cells gives 51. A brush smaller
    // than one cell paints nothing.
    const int32_t rx = static_cast<int32_t>(static_cast<float>(std::min(W, H)) * fRadius);
    if (rx <= 0)
        return;
    // The aspect changes only the vertical radius: rx = 51 and an aspect of 2 give 25.5 + 0.5, so
    // ry = 26. The negated comparison below also turns away NaN, and the upper limit keeps the
    // value within what the conversion to int32_t can hold.
    const float fRows = static_cast<float>(rx) / fAspect + 0.5f;
    if (!(fRows >= 1.0f) || fRows > static_cast<float>(INT32_MAX / 4))
        return;
    const int32_t ry = static_cast<int32_t>(fRows);

    // The cells under the brush with their weights.
    struct SCell
    {
        size_t m_nIndex;
        float m_fWeight;
    };
    // Cells are gathered before any is written, because mode 1 needs a sum over the untouched
    // values. When a wrapping brush is wider than the layer, a cell is listed more than once and
    // is then painted once per entry.
    std::vector<SCell> vCells;
    const int64_t nWidth = W, nHeight = H;
    // Without wrapping only the part of the brush inside the layer is visited.
    int64_t nFirstX = static_cast<int64_t>(cx) - rx - 1, nLastX = static_cast<int64_t>(cx) + rx + 1;
    // One cell is added on each side because distances below are divided by rx + 1 and ry + 1; the
    // outermost cell on an axis then has d = 1, which still counts as under the brush.
    int64_t nFirstY = static_cast<int64_t>(cy) - ry - 1, nLastY = static_cast<int64_t>(cy) + ry + 1;
    if (!bWrapU)
    {
        nFirstX = std::max<int64_t>(nFirstX, 0);
        nLastX = std::min<int64_t>(nLastX, nWidth - 1);
    }
    if (!bWrapV)
    {
        nFirstY = std::max<int64_t>(nFirstY, 0);
        nLastY = std::min<int64_t>(nLastY, nHeight - 1);
    }
    for (int64_t x = nFirstX; x <= nLastX; ++x)
    {
        int64_t nColumn = x;
        if (nColumn < 0 || nColumn >= nWidth)
        {
            if (!bWrapU)
                continue;
            // The remainder of a negative number is negative in C++, so the width is added before
            // a second remainder: column -3 of 1024 becomes 1021.
            nColumn = ((nColumn % nWidth) + nWidth) % nWidth;
        }
        const float dx = static_cast<float>(cx - x) / static_cast<float>(rx + 1);
        for (int64_t y = nFirstY; y <= nLastY; ++y)
        {
            const float dy = static_cast<float>(cy - y) / static_cast<float>(ry + 1);
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d > 1.0f)
                continue;
            int64_t nRow = y;
            if (nRow < 0 || nRow >= nHeight)
            {
                if (!bWrapV)
                    continue;
                nRow = ((nRow % nHeight) + nHeight) % nHeight;
            }
            // Values are stored column by column: in a layer 1024 high, column 2, row 5 has index
            // 2053.
            vCells.push_back({static_cast<size_t>(nColumn * nHeight + nRow), BrushWeight(d, fFalloff)});
        }
    }

    float fGoal = fTarget;
    // Mode 1 takes its goal from the values already under the brush, weighted by the brush, and
    // all cells then move toward that one goal. Without any weight the goal stays at fTarget,
    // which also avoids dividing by 0.
    if (nMode == 1)
    {
        float fWeights = 0.0f, fSum = 0.0f;
        for (const SCell& cell : vCells)
        {
            fWeights += cell.m_fWeight;
            fSum += cell.m_fWeight * rLayer.m_vData[cell.m_nIndex];
        }
        if (fWeights > 0.0f)
            fGoal = (fTarget + fSum) / fWeights;
    }
    for (const SCell& cell : vCells)
    {
        float& rValue = rLayer.m_vData[cell.m_nIndex];
        if (nMode == 0)
            rValue += cell.m_fWeight * fStrength;
        else if (nMode == 1 || nMode == 2)
        {
            // The share of the way to the goal covered by this dab: weight 0.5 and strength 0.2
            // give 0.3. The upper limit of 1 keeps a strong dab from overshooting, and a negative
            // strength changes nothing in these modes.
            const float k = std::clamp(3.0f * cell.m_fWeight * fStrength, 0.0f, 1.0f);
            rValue += k * (fGoal - rValue);
        }
        rValue = std::clamp(rValue, -c_fMostPaintValue, c_fMostPaintValue);
    }
}
} // namespace

// Every float of a blob is a finite number (a writer writes no others).
bool AllFinite(const float* pf, size_t nCount)
{
    for (size_t i = 0; i < nCount; ++i)
    {
        if (!std::isfinite(pf[i]))
            return false;
    }
    return true;
}

// A blob holding a float that is no finite number is damaged: reported, and dropped as an
// undecodable one is.
bool CheckFiniteBlob(const float* pf, size_t nCount, const char* szName)
{
    if (AllFinite(pf, nCount))
        return true;
    EyePrintf(g_pSysApp,
              "<error>Damaged node record: \"%s\" holds a number that is not finite. It is dropped.\n",
              szName);
    return false;
}

void SavePaintLayer(EyeXMLInterface* pXml, const SPaintLayer& rLayer)
{
    if (pXml == nullptr)
        return;
    pXml->WriteInt("m_nWidth", rLayer.m_nWidth);
    pXml->WriteInt("m_nHeight", rLayer.m_nHeight);
    // The length is passed in bytes as an int, hence the limit on the number of floats. An empty
    // layer writes its size alone.
    if (!rLayer.m_vData.empty() && rLayer.m_vData.size() <= static_cast<size_t>(INT_MAX / 4))
        pXml->WriteBinary("m_pData", rLayer.m_vData.data(), static_cast<int>(rLayer.m_vData.size() * 4));
}

bool LoadPaintLayer(EyeXMLInterface* pXml, SPaintLayer& rLayer, const char* szOwnerName)
{
    if (pXml == nullptr)
        return false;
    const int32_t nWidth = pXml->ReadInt("m_nWidth", rLayer.m_nWidth);
    const int32_t nHeight = pXml->ReadInt("m_nHeight", rLayer.m_nHeight);
    rLayer.m_vData.clear();
    if (nWidth <= 0 || nHeight <= 0)
    {
        // No data; a size of 0 keeps width x height in step with the (empty) data.
        rLayer.m_nWidth = 0;
        rLayer.m_nHeight = 0;
        return true;
    }
    const int64_t nCells = static_cast<int64_t>(nWidth) * static_cast<int64_t>(nHeight);
    const int64_t nBytes = nCells * 4;
    // The stored length is compared with the size before the layer is allocated. A 1024 x 1024
    // layer needs 4194304 bytes; longer data is accepted and only the needed bytes are requested.
    if (nBytes > INT_MAX || pXml->GetBinaryLength("m_pData") < nBytes)
    {
        EyePrintf(g_pSysApp,
                  "<error>Damaged paint layer in the record of '%s': %d x %d values but only %d bytes of "
                  "data. The layer is dropped.\n",
                  szOwnerName ? szOwnerName : "", nWidth, nHeight,
                  std::max(pXml->GetBinaryLength("m_pData"), 0));
        rLayer.m_nWidth = 0;
        rLayer.m_nHeight = 0;
        return false;
    }
    rLayer.m_nWidth = nWidth;
    rLayer.m_nHeight = nHeight;
    rLayer.m_vData.assign(static_cast<size_t>(nCells), 0.0f);
    pXml->ReadBinary("m_pData", rLayer.m_vData.data(), static_cast<int>(nBytes));
    // This has to come before the clamping below, which would turn an infinity into a limit value
    // and let NaN through.
    if (!CheckFiniteBlob(rLayer.m_vData.data(), rLayer.m_vData.size(), "m_pData"))
    {
        rLayer.m_vData.clear();
        rLayer.m_nWidth = 0;
        rLayer.m_nHeight = 0;
        return false;
    }
    for (float& rValue : rLayer.m_vData)
        rValue = std::clamp(rValue, -c_fMostPaintValue, c_fMostPaintValue);
    return true;
}

// Turns a hit on the node's surface into layer coordinates, picks the layers to paint and puts the
// same dab on each. Only the goal value differs between the layers.
void CNode::PaintLayers(const void* pHit, float fHitU, float fHitV, float fRadius, float fFalloff,
                        float fStrength, float fValue, const float afColor[3], uint32_t uChannels,
                        int32_t nLayer, int32_t nMode)
{
    if (GetPaintSurface() == nullptr)
        return;
    if (m_pFreeHand == nullptr)
        m_pFreeHand = new SFreeHandData();

    bool bWrapU = false, bWrapV = false;
    GetLayerWrap(bWrapU, bWrapV);
    float u = 0.0f, v = 0.0f, fAspect = 1.0f;
    if (!MapHitToLayer(pHit, fHitU, fHitV, u, v, fAspect))
        return;
    // Written so that a NaN aspect is refused too. The coordinates are converted to integer cells
    // later, which has no defined result for NaN or infinity.
    if (!(fAspect > 0.0f) || !std::isfinite(u) || !std::isfinite(v))
        return;

    // The chosen layers with the value each is painted toward.
    std::vector<std::pair<SPaintLayer*, float>> vLayers;
    SPaintLayer* aLayers = m_pFreeHand->m_aPaintLayers;
    if (nLayer == 0)
        vLayers.emplace_back(&aLayers[SFreeHandData::ePaintDisplacement], fValue);
    else if (nLayer == 1)
        vLayers.emplace_back(&aLayers[SFreeHandData::ePaintVertices], fValue);
    else if (nLayer == 2)
    {
        // Bits 0, 1 and 2 of uChannels select red, green and blue: a value of 5 paints red and
        // blue and leaves green alone. Without a colour the chosen channels are painted toward 0.
        const int aColorLayers[3] = {SFreeHandData::ePaintRed, SFreeHandData::ePaintGreen,
                                     SFreeHandData::ePaintBlue};
        for (int c = 0; c < 3; ++c)
            if ((uChannels & (1u << c)) != 0)
                vLayers.emplace_back(&aLayers[aColorLayers[c]], afColor ? afColor[c] : 0.0f);
    }
    for (auto& [pLayer, fTarget] : vLayers)
    {
        // A layer gets its full-size storage only when it is first painted, so layers that were
        // not chosen are left as they are.
        PrepareBrushLayer(*pLayer);
        PaintOneLayer(*pLayer, u, v, fAspect, fRadius, fFalloff, fStrength, fTarget, nMode, bWrapU, bWrapV);
    }
    Invalidate();
}

// Sizes the table to skins x levels of detail. New entries are null until GetMeshEdits creates
// them, existing ones keep their place, and those beyond a reduced count are dropped.
void CNode::EnsureVertexEditTable()
{
    const int32_t nSkins = GetVertexEditSkinCount();
    if (nSkins <= 0)
        return;
    if (m_pFreeHand == nullptr)
        m_pFreeHand = new SFreeHandData();
    const size_t nLods = static_cast<size_t>(ModelLodCount(*this));
    auto& vTable = m_pFreeHand->m_vVertexEdits;
    vTable.resize(static_cast<size_t>(nSkins));
    for (auto& vRow : vTable)
        vRow.resize(nLods);
}

// Never enlarges the table: an index outside it gives null even with bCreate, so
// EnsureVertexEditTable has to run first.
SVertexEdits* CNode::GetMeshEdits(int32_t nSkin, int32_t nLod, bool bCreate)
{
    if (m_pFreeHand == nullptr || nSkin < 0 || nLod < 0)
        return nullptr;
    auto& vTable = m_pFreeHand->m_vVertexEdits;
    if (static_cast<size_t>(nSkin) >= vTable.size())
        return nullptr;
    auto& vRow = vTable[static_cast<size_t>(nSkin)];
    if (static_cast<size_t>(nLod) >= vRow.size())
        return nullptr;
    std::shared_ptr<SVertexEdits>& rEntry = vRow[static_cast<size_t>(nLod)];
    if (!rEntry && bCreate && g_sVertexEditServices.m_pfnCreate != nullptr)
    {
        rEntry = g_sVertexEditServices.m_pfnCreate(nSkin, nLod);
        // Only a new record is bound here; one that already exists is returned without being bound
        // again.
        if (rEntry && g_sVertexEditServices.m_pfnBindToMesh != nullptr)
            g_sVertexEditServices.m_pfnBindToMesh(*rEntry, this, GetSkin(nLod, nSkin), nSkin, nLod);
    }
    // The table keeps a share in the record, so the plain pointer is good only as long as
    // something still holds that entry.
    return rEntry.get();
}
