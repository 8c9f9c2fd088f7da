// The mesh pane's rules that need no window: which files of a folder become a mesh's Med and Low
// levels, how the wind and ripple settings show, and the scale taken from the texture area.
#include "assets/Assets.h"
#include "editors/AssetMeshPane.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// One folder's contents, the file the user picks in it and the names that must then stand in
// levels 1 and 2.
struct SLodCase
{
    const char* m_szTitle;
    std::vector<const char*> m_vFiles;
    const char* m_szChosen;
    const char* m_szMed; // expected file names; "" keeps the level's own file
    const char* m_szLow;
};

// The files are created empty, so the levels can only be found by name. Each case gets a folder of
// its own, which keeps the files of one case from matching in the next.
TEST(AssetMeshPaneLodTest, FindsTheLevelsListedAfterTheChosenFile)
{
    // Levels fill in listing order, not by the digit in the name: oak_LOD1.fbx and oak_LOD1.obj
    // take Med and Low although both say LOD1. A chosen file needs no LOD suffix, as tree01.obj
    // shows.
    const SLodCase asCases[] = {
        {"three levels of four",
         {"oak_LOD0.obj", "oak_LOD1.obj", "oak_LOD2.obj", "oak_LOD3.obj"},
         "oak_LOD0.obj",
         "oak_LOD1.obj",
         "oak_LOD2.obj"},
        {"only files after the chosen one",
         {"oak_LOD0.obj", "oak_LOD1.obj", "oak_LOD2.obj", "oak_LOD3.obj"},
         "oak_LOD1.obj",
         "oak_LOD2.obj",
         "oak_LOD3.obj"},
        {"lod in any case", {"Fern_Lod0.fbx", "Fern_lod1.obj"}, "Fern_Lod0.fbx", "Fern_lod1.obj", ""},
        {"digits of another name stay in the prefix",
         {"tree01.obj", "tree01_lod1.obj", "tree02_lod1.obj"},
         "tree01.obj",
         "tree01_lod1.obj",
         ""},
        {"every mesh extension counts",
         {"oak_LOD0.obj", "oak_LOD1.fbx", "oak_LOD1.obj"},
         "oak_LOD0.obj",
         "oak_LOD1.fbx",
         "oak_LOD1.obj"},
        {"other files are not levels",
         {"oak_LOD0.obj", "oak_bark.obj", "oak_LOD1.png"},
         "oak_LOD0.obj",
         "",
         ""},
    };
    for (const SLodCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szTitle);
        QTemporaryDir cDir;
        ASSERT_TRUE(cDir.isValid());
        // The trailing slash matters because file names are appended to this string directly.
        const std::string strFolder = cDir.path().toStdString() + "/";
        for (const char* szFile : sCase.m_vFiles)
        {
            // Opening for writing is what creates the file; the destructor closes it at the end of
            // each pass.
            QFile cFile(QString::fromStdString(strFolder + szFile));
            ASSERT_TRUE(cFile.open(QIODevice::WriteOnly));
        }
        // Levels 1 and 2 start with names of their own, so a level without a match can be told
        // from one that was cleared. Level 0 starts empty to show that the call does not write it.
        CAssets::SMesh sMesh;
        sMesh.m_vLods[1].m_strFilename = "own1";
        sMesh.m_vLods[2].m_strFilename = "own2";
        CAssetMeshPane::FindLodFiles(strFolder + sCase.m_szChosen, sMesh);
        const auto Expected = [&](const char* szFile, const char* szOwn)
        { return szFile[0] == '\0' ? std::string(szOwn) : strFolder + szFile; };
        EXPECT_EQ(sMesh.m_vLods[1].m_strFilename, Expected(sCase.m_szMed, "own1"));
        EXPECT_EQ(sMesh.m_vLods[2].m_strFilename, Expected(sCase.m_szLow, "own2"));
        EXPECT_TRUE(sMesh.m_vLods[0].m_strFilename.empty()) << "the chosen level is the caller's";
    }
}

TEST(AssetMeshPaneLodTest, WindAndRippleShowAtTheirEntries)
{
    struct SWind
    {
        EyeVec3 m_vWind;
        int m_nPosition;
    };
    // The sign of a component counts: (0, 0, 1) shows at 2, but (1, 1, -1) shows at 5.
    for (const SWind& s :
         {SWind{EyeVec3(0, 0, 0), 1}, SWind{EyeVec3(-1, 0, 0), 3}, SWind{EyeVec3(0, 0, 1), 2},
          SWind{EyeVec3(0, -1, 0), 4}, SWind{EyeVec3(1, 1, -1), 5}})
        EXPECT_EQ(CAssetMeshPane::WindPosition(s.m_vWind), s.m_nPosition)
            << s.m_vWind[0] << " " << s.m_vWind[1] << " " << s.m_vWind[2];

    SMeshInfo sMesh;
    sMesh.m_vRippleDir = EyeVec3(0, 0, 0);
    EXPECT_EQ(CAssetMeshPane::RipplePosition(sMesh), 3) << "a zero vector shows Z";
    sMesh.m_vRippleDir = EyeVec3(1, 1, 0);
    EXPECT_EQ(CAssetMeshPane::RipplePosition(sMesh), 2) << "y wins over x";
    // With y at zero, x wins over z.
    sMesh.m_vRippleDir = EyeVec3(1, 0, 1);
    EXPECT_EQ(CAssetMeshPane::RipplePosition(sMesh), 1);
    // The direction is still (1, 0, 1), which gave 1 just before, so the change to 0 shows that
    // the flag overrides the vector.
    sMesh.m_bRippleDirectionIsNormal = true;
    EXPECT_EQ(CAssetMeshPane::RipplePosition(sMesh), 0);

    EXPECT_EQ(CAssetMeshPane::OrientPosition(0), 4);
    EXPECT_EQ(CAssetMeshPane::OrientPosition(6), 0);
    EXPECT_EQ(CAssetMeshPane::OrientPosition(9), 3);
}

TEST(AssetMeshPaneLodTest, ScaleIsTheRootOfTheFirstTriangulatedLevelsTextureArea)
{
    // Makes a level of two triangles that cover a fU by fV rectangle in texture space, so the
    // areas add up to |fU * fV|. For 0.5 by 0.5 that is 0.125 + 0.125 = 0.25, whose root is 0.5.
    const auto Quad = [](SMeshData& rLevel, float fU, float fV)
    {
        rLevel.m_vVertices.resize(4);
        const EyeVec2 avUV[4] = {{0, 0}, {fU, 0}, {fU, fV}, {0, fV}};
        for (int i = 0; i < 4; ++i)
            rLevel.m_vVertices[size_t(i)].m_vTexCoords = avUV[i];
        rLevel.m_vIndices = {0, 1, 2, 0, 2, 3};
    };
    SMeshInfo sMesh;
    // A root is never negative, so a value still at -1 proves that a failed call leaves the output
    // alone.
    float fScale = -1.0f;
    EXPECT_FALSE(CAssetMeshPane::ComputeUVScale(sMesh, fScale));
    EXPECT_EQ(fScale, -1.0f);
    // Level 0 without triangles is passed over; level 1 counts, level 2 is not looked at.
    Quad(sMesh.m_vLods[1], 0.5f, 0.5f);
    // Were level 2 used instead of level 1, the scale would be 1; with both summed it would be the
    // root of 1.25, about 1.118.
    Quad(sMesh.m_vLods[2], 1.0f, 1.0f);
    ASSERT_TRUE(CAssetMeshPane::ComputeUVScale(sMesh, fScale));
    EXPECT_NEAR(fScale, 0.5f, 1e-6f);
    // Once level 0 has triangles it takes over from level 1, and the scale moves from 0.5 to 1.
    Quad(sMesh.m_vLods[0], 1.0f, 1.0f);
    ASSERT_TRUE(CAssetMeshPane::ComputeUVScale(sMesh, fScale));
    EXPECT_NEAR(fScale, 1.0f, 1e-6f);
    // Mirrored texture coordinates count by their size.
    Quad(sMesh.m_vLods[0], -2.0f, 2.0f);
    // The signed area here is -2 * 2 = -4; its size 4 gives the root 2, where the root of -4 would
    // be NaN.
    ASSERT_TRUE(CAssetMeshPane::ComputeUVScale(sMesh, fScale));
    EXPECT_NEAR(fScale, 2.0f, 1e-6f);
}
} // namespace
