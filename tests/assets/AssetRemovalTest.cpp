// Removing a record from the library moves the later records down: each keeps its own GL textures,
// images, skins, scenes and combined-level record, nothing of the removed one is left behind, and
// clearing the library afterwards frees every texture once.

#include "assets/Assets.h"
#include "model/geometry/Skin.h"
#include "support/TestEnvironment.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "platform/OpenGL.h"

#include <QImage>
#include <QTemporaryDir>

namespace
{
// Fixture for the tests that need live textures. SetUp runs the base class first, then installs
// the app and only then builds the library; TearDown undoes the last two in reverse, so the
// library never outlives the app. The temporary folder is a member and stays until the fixture is
// destroyed, keeping the written images on disk for the whole test.
class AssetRemovalTest : public CGLTest
{
  protected:
    void SetUp() override
    {
        CGLTest::SetUp();
        ASSERT_TRUE(m_cFolder.isValid());
        m_pApp = CDocumentTestApp::Install();
        m_pAssets = std::make_unique<CAssets>(nullptr);
    }
    void TearDown() override
    {
        // A test may already have reset the library itself; resetting an empty unique_ptr does
        // nothing.
        m_pAssets.reset();
        m_pApp.reset();
    }

    // Writes a 32x32 image of one colour and returns its path. A failed save is recorded but does
    // not stop the test, and the path is returned all the same.
    std::string SolidImage(const char* szName, QRgb uiColor)
    {
        QImage cImage(32, 32, QImage::Format_ARGB32);
        cImage.fill(uiColor);
        const std::string strPath = m_cFolder.filePath(szName).toStdString();
        EXPECT_TRUE(cImage.save(QString::fromStdString(strPath), "PNG"));
        return strPath;
    }

    // The red byte of the first texel of a texture.
    static int FirstRed(GLuint uiTexture)
    {
        // Room for exactly 32x32 RGBA texels, the size SolidImage writes. glGetTexImage fills in
        // the whole of level 0 without knowing the buffer's size, so a larger texture must not be
        // passed in.
        std::vector<uint8_t> vPixels(32 * 32 * 4);
        glBindTexture(GL_TEXTURE_2D, uiTexture);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, vPixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return vPixels[0];
    }

    QTemporaryDir m_cFolder;
    std::unique_ptr<CDocumentTestApp> m_pApp;
    std::unique_ptr<CAssets> m_pAssets;
};

TEST_F(AssetRemovalTest, LaterRecordsKeepWhatTheyOwnAndNothingLeaks)
{
    // Three materials with their own textures (red bytes 10, 20, 30) and height images.
    struct SOwned
    {
        // Plain copies of the handles, for comparison only: the record keeps ownership, and the
        // values stay readable after the record or the whole library is gone.
        int32_t m_nID;
        uint32_t m_auiTextures[CAssets::eTexCount];
        float* m_pfHeight;
    };
    std::vector<SOwned> vOwned;
    const char* aszNames[] = {"A", "B", "C"};
    for (int i = 0; i < 3; ++i)
    {
        const unsigned nIndex = m_pAssets->AddMaterial(aszNames[i], -1);
        CAssets::SMaterial& rMaterial = m_pAssets->GetMaterials()[nIndex];
        rMaterial.m_aMaps[CAssets::eMapColor].m_strTexFilename =
            SolidImage((std::string(aszNames[i]) + ".png").c_str(), qRgba(10 * (i + 1), 0, 0, 255));
        SetMaterialShaderParameters(m_pAssets.get(), rMaterial.m_nID);
        // The record takes over this array. Its last value is the loop index, and its length
        // matches the 2 x 2 size set below.
        rMaterial.m_cHeightDisplacement.m_pfImage = new float[4]{0.0f, 0.25f, 0.5f, float(i)};
        rMaterial.m_cHeightDisplacement.m_nImageWidth = 2;
        rMaterial.m_cHeightDisplacement.m_nImageHeight = 2;
        SOwned s{rMaterial.m_nID, {}, rMaterial.m_cHeightDisplacement.m_pfImage};
        std::copy(std::begin(rMaterial.m_auiTextures), std::end(rMaterial.m_auiTextures), s.m_auiTextures);
        // A name of 0 would make the later glIsTexture checks pass without proving anything, as GL
        // reports 0 as no texture.
        for (uint32_t uiTexture : s.m_auiTextures)
            ASSERT_NE(uiTexture, 0u);
        vOwned.push_back(s);
    }
    // Shows that slot 0 really holds the colour image before anything is removed, so the same
    // reading afterwards means something.
    ASSERT_EQ(FirstRed(vOwned[2].m_auiTextures[0]), 30);

    m_pAssets->RemoveMaterial(0);
    ASSERT_EQ(m_pAssets->GetMaterials().size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(aszNames[i + 1]);
        const CAssets::SMaterial& rMaterial = m_pAssets->GetMaterials()[i];
        // With record 0 gone, record i is the former i + 1: at i = 0 that is "B" with red 10 * (0
        // + 2) = 20, at i = 1 "C" with 30.
        const SOwned& sOwned = vOwned[i + 1];
        EXPECT_EQ(rMaterial.m_nID, sOwned.m_nID);
        for (int k = 0; k < CAssets::eTexCount; ++k)
            EXPECT_EQ(rMaterial.m_auiTextures[k], sOwned.m_auiTextures[k]) << k;
        EXPECT_EQ(FirstRed(rMaterial.m_auiTextures[0]), 10 * (i + 2));
        EXPECT_EQ(rMaterial.m_cHeightDisplacement.m_pfImage, sOwned.m_pfHeight);
        EXPECT_EQ(rMaterial.m_cHeightDisplacement.m_nImageWidth, 2);
        // Moving down is no edit: nothing is flagged for a rebuild.
        EXPECT_EQ(rMaterial.m_aMaps[CAssets::eMapColor].m_uiFlags & CAssets::c_uiRebuild, 0u);
    }
    for (uint32_t uiTexture : vOwned[0].m_auiTextures)
        EXPECT_FALSE(glIsTexture(uiTexture)) << "the removed material's textures are deleted";

    // Meshes: skins and the combined-level record stay with their mesh.
    std::vector<std::pair<CSkin*, SMeshInfo*>> vMeshes;
    for (int i = 0; i < 3; ++i)
    {
        CAssets::SMesh& rMesh = m_pAssets->GetMeshes()[m_pAssets->AddMesh(aszNames[i], -1)];
        // Skin and level record are bare allocations handed to the mesh; vMeshes keeps their
        // addresses only to recognise them later.
        rMesh.m_vLods[0].m_pSkin = new CSkin;
        rMesh.m_nMoreLodsMeshID = rMesh.m_nID;
        rMesh.m_pMoreLodsInfo = new SMeshInfo;
        vMeshes.emplace_back(rMesh.m_vLods[0].m_pSkin, rMesh.m_pMoreLodsInfo);
    }
    // Masks and displacements: images stay with their record ("Terrain" is mask 0).
    std::vector<float*> vMaskImages;
    std::vector<float*> vDisplacementImages;
    for (int i = 0; i < 3; ++i)
    {
        CAssets::SMask& rMask = m_pAssets->GetMasks()[m_pAssets->AddMask(aszNames[i], -1)];
        rMask.m_pfImage = new float[1]{float(i)};
        vMaskImages.push_back(rMask.m_pfImage);
        CAssets::SRoughness& rDisplacement =
            m_pAssets->GetDisplacements()[m_pAssets->AddDisplacement(aszNames[i], -1)];
        rDisplacement.m_pfImage = new float[1]{float(i)};
        vDisplacementImages.push_back(rDisplacement.m_pfImage);
    }
    m_pAssets->RemoveMesh(0);
    // Index 1 is "A", since "Terrain" sits before it. "B" and "C" move to masks 1 and 2, which is
    // why masks are compared at i + 1 below while meshes and displacements are compared at i.
    m_pAssets->RemoveMask(1);
    m_pAssets->RemoveDisplacement(0);
    ASSERT_EQ(m_pAssets->GetMeshes().size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(m_pAssets->GetMeshes()[i].m_vLods[0].m_pSkin, vMeshes[i + 1].first) << i;
        EXPECT_EQ(m_pAssets->GetMeshes()[i].m_pMoreLodsInfo, vMeshes[i + 1].second) << i;
        EXPECT_EQ(m_pAssets->GetMasks()[i + 1].m_pfImage, vMaskImages[i + 1]) << i;
        EXPECT_EQ(m_pAssets->GetDisplacements()[i].m_pfImage, vDisplacementImages[i + 1]) << i;
    }

    // Clearing frees what is left; every texture the library made is gone once.
    m_pAssets.reset();
    // Includes the material removed earlier. The library is reset in the test body rather than
    // left to TearDown so that GL can still be asked about the names here.
    for (const SOwned& sOwned : vOwned)
    {
        for (uint32_t uiTexture : sOwned.m_auiTextures)
            EXPECT_FALSE(glIsTexture(uiTexture)) << "material " << sOwned.m_nID << " texture " << uiTexture;
    }
}

// Needs no GL: 17 is just a number to follow through the move. Materials go through move
// construction and meshes through move assignment, and the source is read afterwards on purpose,
// because its handles must be 0 or null.
TEST(AssetRecordMoveTest, AMovedFromRecordOwnsNothing)
{
    CAssets::SMaterial sMaterial;
    sMaterial.m_auiTextures[3] = 17;
    sMaterial.m_cHeightDisplacement.m_pfImage = new float[1]{};
    float* pfHeight = sMaterial.m_cHeightDisplacement.m_pfImage;
    CAssets::SMaterial sMoved(std::move(sMaterial));
    EXPECT_EQ(sMoved.m_auiTextures[3], 17u);
    EXPECT_EQ(sMoved.m_cHeightDisplacement.m_pfImage, pfHeight);
    EXPECT_EQ(sMaterial.m_auiTextures[3], 0u);
    EXPECT_EQ(sMaterial.m_cHeightDisplacement.m_pfImage, nullptr);
    // Freed by hand while sMoved still holds the pointer, so this relies on the record's
    // destructor not freeing the image; the mesh's pointers below are handled likewise.
    delete[] pfHeight;

    CAssets::SMesh sMesh;
    sMesh.m_pMoreLodsInfo = new SMeshInfo;
    // Level 1 rather than 0, so that a move handling only the first level would fail.
    sMesh.m_vLods[1].m_pSkin = new CSkin;
    SMeshInfo* pInfo = sMesh.m_pMoreLodsInfo;
    CSkin* pSkin = sMesh.m_vLods[1].m_pSkin;
    CAssets::SMesh sOther;
    sOther = std::move(sMesh);
    EXPECT_EQ(sOther.m_pMoreLodsInfo, pInfo);
    EXPECT_EQ(sOther.m_vLods[1].m_pSkin, pSkin);
    EXPECT_EQ(sMesh.m_pMoreLodsInfo, nullptr);
    for (const SMeshData& rLevel : sMesh.m_vLods)
        EXPECT_EQ(rLevel.m_pSkin, nullptr);
    delete pInfo;
    delete pSkin;
}
} // namespace
