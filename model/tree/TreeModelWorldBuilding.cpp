// World-building export: the proxies' placed instances written as a text file for level editors,
// optionally repeated on a square grid of tiles sized by the zones' box.

#include "eye/EyeSysApp.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/tree/TreeModel.h"
#include "model/tree/WorldBuilding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

// Turns records gathered from the node tree into a text listing of instances, one block per map
// key with a name line, a count line and a line per copy. The predicate decides whether a node is
// eligible: its model must have draw flag 0x1000 set, and the node and its generator, if it has
// one, must not be hidden. The export collects records and box in one pass, sizes the tiles from
// that box, then writes each record once per tile of a grid centred on the original.
bool IsCollectedForWorldBuilding(CNode& rNode)
{
    const CTreeModel* pModel = rNode.GetTreeModel();
    if (pModel == nullptr || (pModel->m_uiDrawFlags & 0x1000u) == 0)
        return false;
    if (rNode.m_bCulled || rNode.m_bDeleted || rNode.m_bExcluded || rNode.IsHiddenOrIsolated())
        return false;
    CGenerator* pGenerator = rNode.GetGenerator();
    if (pGenerator != nullptr && pGenerator->IsHidden())
        return false;
    return rNode.m_bValidPosition;
}

// Gives two lines with the closing newline included, so callers add one only for a blank line.
std::string FormatBoundsText(const EyeBounds& cBox)
{
    return "{ min:" + Vec3ToString(cBox.vMin) + "\n" + "  max:" + Vec3ToString(cBox.vMax) + " }\n";
}

namespace
{
// The text after the last "/" or "\"; the whole text without either.
std::string WorldFileNamePart(const std::string& strName)
{
    const size_t nSlash = strName.find_last_of("/\\");
    return nSlash == std::string::npos ? strName : strName.substr(nSlash + 1);
}

// The text before the last "/" or "\"; the whole text without either.
std::string WorldFolderPart(const std::string& strPath)
{
    const size_t nSlash = strPath.find_last_of("/\\");
    return nSlash == std::string::npos ? strPath : strPath.substr(0, nSlash);
}

double AsPrinted(float f)
{
    return static_cast<double>(f);
}
} // namespace

// Results are reported as messages only. A null root ends silently; the other paths reach the
// closing line, with a count of 0 when nothing was written. An nFormat other than 0 or 1 writes no
// file.
void CTreeModel::ExportWorldBuilding(const std::string& strPath, int32_t nNameSource, int32_t nTileCount,
                                     int32_t nFormat)
{
    if (m_pRootNode == nullptr)
        return;
    EyePrintf(g_pSysApp, "Exporting [%s]...\n\n", strPath.c_str());

    SWorldBuildingData sData;
    m_pRootNode->CollectWorldBuilding(sData, nNameSource, WorldFolderPart(strPath));

    float fTileX = 0.0f;
    float fTileY = 0.0f;
    if (sData.m_cBox.IsValid())
    {
        // The grid repeats along X and Y only. Without a valid box both sizes stay 0 and no copy
        // is shifted.
        fTileX = sData.m_cBox.vMax.x - sData.m_cBox.vMin.x;
        fTileY = sData.m_cBox.vMax.y - sData.m_cBox.vMin.y;
    }
    // A tile count below 1 gives no grid at all (its side 2 x count - 1 would be negative and the
    // count line would promise instances that are not there): nothing is written.
    const int64_t n = nTileCount >= 1 ? 2 * static_cast<int64_t>(nTileCount) - 1 : 0;
    // The side n is odd, so tile h is the middle one and keeps the original position. A tile count
    // of 3 gives n = 5 and h = 2; with tiles 10 wide the copies shift by -20, -10, 0, 10 and 20.
    const int64_t h = n / 2;
    const float fOffsetX = -(static_cast<float>(h) * fTileX);
    const float fOffsetY = -(static_cast<float>(h) * fTileY);

    EyePrintf(g_pSysApp, "tile: %g %g\n\n", AsPrinted(fTileX), AsPrinted(fTileY));
    EyePrintf(g_pSysApp, "extents: %s\n\n", FormatBoundsText(sData.m_cBox).c_str());

    // Counted in 64 bits: the largest grid (199,999 tiles a side) overflows an int with one record.
    int64_t nTrees = 0;
    if (sData.m_mapRecords.empty())
        EyePrintf(g_pSysApp, "<warning> No world building data available.\n");
    else if (n < 1)
        EyePrintf(g_pSysApp, "<warning> A tile count of %d gives no tiles: nothing was written.\n", nTileCount);
    else if (nFormat == 0 || nFormat == 1)
    {
        // Opening with "w" empties an existing file, so it happens only after the checks for
        // records, tile count and format have passed.
        std::FILE* pFile = std::fopen(strPath.c_str(), "w");
        if (pFile == nullptr)
            EyePrintf(g_pSysApp, "<error> Could not open [%s] for writing.\n", strPath.c_str());
        else
        {
            for (const auto& rEntry : sData.m_mapRecords)
            {
                const std::string strFileName = WorldFileNamePart(rEntry.first);
                if (nFormat == 1)
                    std::fprintf(pFile, "%s\n", strFileName.c_str());
                else
                    std::fprintf(pFile, "\"%s\"\n", rEntry.first.c_str());
                // Must equal the number of lines the loops below write: 2 records on a 5 by 5 grid
                // give 50.
                const int64_t t = n * static_cast<int64_t>(rEntry.second.size()) * n;
                std::fprintf(pFile, "%lld\n", static_cast<long long>(t));
                for (const SWorldBuildingRecord& r : rEntry.second)
                {
                    // In radians, and used by format 1 only, which writes it negated: r[3] = 0 and
                    // r[4] = 1 give about 1.571, written as -1.571.
                    const float a = std::atan2(r[4], r[3]);
                    for (int64_t i = 0; i < n; ++i)
                        for (int64_t j = 0; j < n; ++j)
                        {
                            // With r[0] = 3, tiles 10 wide and an offset of -20, i = 0 gives -17
                            // and i = 2 gives 3 again.
                            const float x = r[0] + static_cast<float>(i) * fTileX + fOffsetX;
                            const float y = r[1] + static_cast<float>(j) * fTileY + fOffsetY;
                            if (nFormat == 1)
                                std::fprintf(pFile, "%g %g %g %g %g\n", AsPrinted(x), AsPrinted(y),
                                             AsPrinted(r[2]), AsPrinted(-a), AsPrinted(r[12]));
                            else
                                std::fprintf(pFile, "%g %g %g %g %g %g %g %g %g %g\n", AsPrinted(x),
                                             AsPrinted(y), AsPrinted(r[2]), AsPrinted(r[9]), AsPrinted(r[10]),
                                             AsPrinted(r[11]), AsPrinted(r[3]), AsPrinted(r[4]),
                                             AsPrinted(r[5]), AsPrinted(r[12]));
                        }
                }
                std::fprintf(pFile, "\n");
                nTrees += t;
                EyePrintf(g_pSysApp, "%lld\t%s\n", static_cast<long long>(t), strFileName.c_str());
            }
            std::fclose(pFile);
        }
    }
    EyePrintf(g_pSysApp, "\ndone [exported %lld trees].\n", static_cast<long long>(nTrees));
}
