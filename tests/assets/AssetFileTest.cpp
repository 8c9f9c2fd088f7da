// The asset library in model files: a library with a material (maps, UV areas, preview), a material
// set, an embedded mesh with levels and a cut-out, a displacement and masks travels through a saved file
// into another document; imports add under new ids and translate references; damaged asset records
// make the whole file be refused.

#include "assets/Assets.h"
#include "support/AddressSpaceBound.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "model/file/ModelFile.h"
#include "model/graph/AssetChoices.h"

#include <QFileInfo>

#include <cstring>

namespace
{
// Fixture for tests that move a library from one document to another. SaveLibraryFile builds and
// saves it in a second document, and the tests then open or import the file into m_pDocument. The
// source document stays alive in m_vOtherDocuments, so a test can compare what it read with what
// was written.
class AssetFileTest : public CTreeDocumentTestBase
{
  protected:
    // Dereferences the model's library pointer unchecked;
    // ModelOwnsALibraryThatAnswersTheAssetChoices asserts that a model has one.
    static CAssets& Library(CTreeDocument& rDocument) { return *rDocument.m_cTreeModel.GetAssets(); }
    CAssets& Library() { return Library(*m_pDocument); }

    // Fills the document's library; answers the ids (material, set, mesh, displacement, mask).
    void BuildLibrary(CTreeDocument& rDocument, const std::string& strTexture)
    {
        CAssets& rAssets = Library(rDocument);
        // AddMesh answers an index into the mesh container, not the id. The id is the second
        // argument, 31 here.
        CAssets::SMesh& rMesh = rAssets.GetMeshes()[rAssets.AddMesh("Twig", 31)];
        rMesh.m_bEmbedded = true;
        rMesh.m_nFlip = 3;
        rMesh.m_fScale = 2.5f;
        // Material 21 is added further down. Assets refer to each other by id, so the order in
        // which they are added does not matter here.
        rMesh.m_nCutoutMaterialID = 21;
        for (int nLevel = 0; nLevel < 3; ++nLevel)
        {
            SMeshData& rLevel = rMesh.m_vLods[nLevel];
            // Integer division gives the three levels 4, 4 and 3 vertices. Three is the least that
            // the indices 0, 1, 2 below allow, and the 4 is the NumVertices="4" that the damage
            // test searches for in the file.
            const int nVertices = 4 - nLevel / 2;
            rLevel.m_vVertices.resize(static_cast<size_t>(nVertices));
            for (int i = 0; i < nVertices; ++i)
            {
                SMeshVertex& rVertex = rLevel.m_vVertices[i];
                rVertex.m_vPosition = EyeVec3(0.5f * i, 1.0f + nLevel, -0.25f * i);
                rVertex.m_vTexCoords = EyeVec2(0.1f * i, 0.9f);
                // Marks that differ by vertex (17, 18, 19, 20), with a fixed one in byte 59 below.
                // The byte comparison after opening fails if the file drops or reorders them.
                rVertex.m_aucExtra[0] = static_cast<uint8_t>(17 + i);
                rVertex.m_aucExtra[59] = 0xA5;
                rVertex.m_nGroup = nLevel;
            }
            rLevel.m_vIndices = {0, 1, 2};
            // The upper z bound grows with the level (3, 4, 5), so levels read back in the wrong
            // order are noticed.
            rLevel.m_cExtents = EyeBounds(EyeVec3(-1, -2, -3), EyeVec3(1, 2, 3 + nLevel));
            rLevel.m_cOrigExtents = EyeBounds(EyeVec3(-4, -5, -6), EyeVec3(4, 5, 6));
            rLevel.m_fOrigScale = 3.0f + nLevel;
            // The braces set every byte to zero, so the bytes between the two marks have a known
            // value when the records are compared.
            TMeshAnchorRecord sAnchor{};
            sAnchor[0] = 1;
            sAnchor[39] = static_cast<uint8_t>(200 + nLevel);
            rLevel.m_vAnchors = {sAnchor};
            rLevel.m_bIsCutout = true;
            rLevel.m_vPoints = {EyeVec2(0.1f, 0.2f), EyeVec2(0.3f, 0.4f)};
            // Three ids, written as AnchorIds="3", the text that the damage test replaces with a
            // huge count.
            rLevel.m_vAnchorIds = {5, 6, 7};
            // The bit count has to agree with the words: 64 bits are two words of 32. Only the
            // lowest bit of the first word is clear.
            rLevel.m_vSolidMask.m_uiBitCount = 64;
            rLevel.m_vSolidMask.m_vWords = {0xFFFFFFFEu, 0xFFFFFFFFu};
            rLevel.m_vColors.assign(65536, PackColorRGBA(0.5f, 0.25f, 0.125f, 1.0f));
            // One white entry at index 0, 1 or 2 by level tells the otherwise equal colour tables
            // apart.
            rLevel.m_vColors[nLevel] = 0xFFFFFFFFu;
            rLevel.m_fAngle = 12.5f;
        }
        // Only the middle level names a file, so the test can check that the name comes back on
        // that level.
        rMesh.m_vLods[1].m_strFilename = strTexture;
        // What the library derives from embedded geometry (quads, lightmap coordinates), as after an open.
        ASSERT_TRUE(rAssets.LoadMeshFile(rMesh, -1));

        // rBark is filled completely before the next AddMaterial and not used after it, so it does
        // not matter whether adding a material moves the earlier ones. Keep that order when
        // setting more fields.
        CAssets::SMaterial& rBark = rAssets.GetMaterials()[rAssets.AddMaterial("Bark", 21)];
        rBark.m_bTwoSided = true;
        rBark.m_fVariationAmount = 0.4f;
        rBark.m_avVariationColors[2] = EyeVec3(0.1f, 0.2f, 0.3f);
        rBark.m_strUserData = "rough bark";
        rBark.m_nCutoutMeshID = 31;
        rBark.m_vSupplementalCutoutMeshIDs = {31};
        rBark.m_nBackMaterialID = 22;
        // The eight numbers are the x and y of four corners: (0, 0), (1, 0), (1, 0.5) and (0,
        // 0.5). Element 5, which the test reads back, is the y of the third corner.
        rBark.m_vUVAreas.push_back({"Top", {0, 0, 1, 0, 1, 0.5f, 0, 0.5f}});
        rBark.m_aMaps[CAssets::eMapColor].m_strTexFilename = strTexture;
        // The file holds this value as 0.600000024, the nearest float. The damage test searches
        // for that text, so another value here needs a change there.
        rBark.m_aMaps[CAssets::eMapGloss].m_vColor = EyeVec3(0.6f, 0.0f, 0.0f);
        // Sets one flag and keeps the defaults. The normal map below has a flag cleared instead,
        // so both directions of a change have to survive the file.
        rBark.m_aMaps[CAssets::eMapGloss].m_uiFlags |= CAssets::c_uiTexInvert;
        rBark.m_aMaps[CAssets::eMapHeight].m_fTexContrast = -0.3f;
        rBark.m_aMaps[CAssets::eMapNormal].m_uiFlags &= ~CAssets::c_uiTexEnabled;
        // Seven bytes with a zero among them: a reader that took the preview for a C string would
        // stop at the fifth byte. The count appears in the file as Size="7".
        rBark.m_vPreview = {0x89, 'P', 'N', 'G', 0, 1, 2};
        rBark.m_nPlaceholderSizeX = 1;
        rBark.m_nPlaceholderSizeY = 2;
        // A placeholder of 1 by 2 pixels at four bytes each makes these eight bytes. The damage
        // test raises the width without adding data.
        rBark.m_vPlaceholder = {1, 2, 3, 4, 5, 6, 7, 8};
        rBark.m_uiPlaceholderSubsurface = 0xFF102030u;

        rAssets.AddMaterial("Back", 22);
        CAssets::SMaterial& rSet = rAssets.GetMaterials()[rAssets.AddMaterial("Mix", 23)];
        rSet.m_bIsGroup = true;
        rSet.m_bOverrideSeason = true;
        // The set refers to Bark and Back by id, with weights that add up to 1. The import test
        // follows these ids to their new values.
        rSet.m_vMembers = {{21, 0.25f}, {22, 0.75f}};

        CAssets::SRoughness& rDisplacement = rAssets.GetDisplacements()[rAssets.AddDisplacement("Rough", 41)];
        rDisplacement.m_strFilename = strTexture;
        rDisplacement.m_fBrightness = 0.3f;
        rDisplacement.m_bNormalize = false;
        // A new library already has one mask, so this is the second. That is why the tests count
        // two masks after opening the file.
        CAssets::SMask& rMask = rAssets.GetMasks()[rAssets.AddMask("Top", 51)];
        rMask.m_bExclusive = true;
        rMask.m_fMaxSlope = 0.5f;
        rMask.m_fAbsMaxElevation = 20.0f;
        rMask.m_nLayer = 2;
    }

    // A texture file in the test folder.
    std::string MakeTexture(const std::string& strName)
    {
        const std::string strPath = Path(strName);
        // The bytes are no image. The tests in this group that use the file check its name, its
        // path or its bytes, not its pixels.
        WriteFileBytes(strPath, "not really an image");
        return strPath;
    }

    // Builds the library in a new document, saves it beside bark.png in the test folder and
    // returns the path of the model file. m_pDocument is not touched, so the caller decides what
    // it holds before it reads the file.
    std::string SaveLibraryFile(const std::string& strName)
    {
        CTreeDocument& rSource = NewDocument();
        // The source is the application's current document while it is built and saved. The
        // assignment after the save puts the fixture's own document back; without it the tests
        // would go on with the wrong current document.
        m_pApp->m_pDocument = &rSource;
        BuildLibrary(rSource, MakeTexture("bark.png"));
        const std::string strPath = Path(strName);
        // EXPECT and not ASSERT: the function returns a value, which ASSERT does not allow, and
        // the current document must be put back even when saving fails.
        EXPECT_TRUE(rSource.Save(strPath, false, false));
        m_pApp->m_pDocument = m_pDocument.get();
        return strPath;
    }
};

// Compares field by field with the values from BuildLibrary, and the bulky mesh data with the
// source document, which still holds them. At the end the opened document is saved again and its
// asset record compared as text, which also catches fields that are not checked one by one.
TEST_F(AssetFileTest, LibraryTravelsThroughAModelFile)
{
    const std::string strPath = SaveLibraryFile("assets.gxm");
    // File names are stored relative to the model.
    const std::string strText = ReadDocumentText(strPath);
    // The texture lies in the same folder as the model, so its relative name is the bare file
    // name.
    EXPECT_NE(strText.find("<TexFilename>bark.png</TexFilename>"), std::string::npos);

    ASSERT_TRUE(m_pDocument->Open(strPath, false));
    CAssets& rAssets = Library();
    // Bark, Back and the set Mix. Sets are kept in the same container as plain materials.
    ASSERT_EQ(rAssets.GetMaterials().size(), 3u);
    ASSERT_EQ(rAssets.GetMeshes().size(), 1u);
    ASSERT_EQ(rAssets.GetDisplacements().size(), 1u);
    ASSERT_EQ(rAssets.GetMasks().size(), 2u);

    const CAssets::SMaterial* pBark = rAssets.GetMaterial(21);
    // ASSERT, because the pointer is dereferenced from the next line on.
    ASSERT_NE(pBark, nullptr);
    EXPECT_EQ(pBark->m_strName, "Bark");
    EXPECT_TRUE(pBark->m_bTwoSided);
    EXPECT_FLOAT_EQ(pBark->m_fVariationAmount, 0.4f);
    EXPECT_FLOAT_EQ(pBark->m_avVariationColors[2].z, 0.3f);
    EXPECT_EQ(pBark->m_strUserData, "rough bark");
    EXPECT_EQ(pBark->m_nCutoutMeshID, 31);
    EXPECT_EQ(pBark->m_vSupplementalCutoutMeshIDs, (std::vector<int32_t>{31}));
    EXPECT_EQ(pBark->m_nBackMaterialID, 22);
    ASSERT_EQ(pBark->m_vUVAreas.size(), 1u);
    EXPECT_EQ(pBark->m_vUVAreas[0].m_strName, "Top");
    EXPECT_FLOAT_EQ(pBark->m_vUVAreas[0].m_afCorners[5], 0.5f);
    // Canonical paths are compared because the same file can be spelled in several ways, for
    // instance through a link to the temporary folder.
    EXPECT_EQ(QFileInfo(QString::fromStdString(pBark->m_aMaps[CAssets::eMapColor].m_strTexFilename)).canonicalFilePath(),
              QFileInfo(QString::fromStdString(Path("bark.png"))).canonicalFilePath());
    EXPECT_FLOAT_EQ(pBark->m_aMaps[CAssets::eMapGloss].m_vColor.x, 0.6f);
    EXPECT_NE(pBark->m_aMaps[CAssets::eMapGloss].m_uiFlags & CAssets::c_uiTexInvert, 0u);
    EXPECT_EQ(pBark->m_aMaps[CAssets::eMapNormal].m_uiFlags & CAssets::c_uiTexEnabled, 0u);
    EXPECT_FLOAT_EQ(pBark->m_aMaps[CAssets::eMapHeight].m_fTexContrast, -0.3f);
    EXPECT_EQ(pBark->m_vPreview, (std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0, 1, 2}));
    EXPECT_EQ(pBark->m_vPlaceholder.size(), 8u);
    EXPECT_EQ(pBark->m_uiPlaceholderSubsurface, 0xFF102030u);
    EXPECT_TRUE(pBark->IsEquivalent(*Library(*m_vOtherDocuments.back()).GetMaterial(21)));

    const CAssets::SMaterial* pSet = rAssets.GetMaterial(23);
    ASSERT_NE(pSet, nullptr);
    EXPECT_TRUE(pSet->m_bIsGroup);
    EXPECT_TRUE(pSet->m_bOverrideSeason);
    ASSERT_EQ(pSet->m_vMembers.size(), 2u);
    EXPECT_EQ(pSet->m_vMembers[1].m_nID, 22);
    EXPECT_FLOAT_EQ(pSet->m_vMembers[1].m_fWeight, 0.75f);

    const CAssets::SMesh* pMesh = rAssets.GetMesh(31);
    // The source mesh also went through LoadMeshFile in BuildLibrary, so it has the derived data
    // that an opened mesh is expected to have.
    const CAssets::SMesh* pSourceMesh = Library(*m_vOtherDocuments.back()).GetMesh(31);
    ASSERT_NE(pMesh, nullptr);
    EXPECT_TRUE(pMesh->m_bEmbedded);
    EXPECT_EQ(pMesh->m_nFlip, 3);
    EXPECT_FLOAT_EQ(pMesh->m_fScale, 2.5f);
    EXPECT_EQ(pMesh->m_nCutoutMaterialID, 21);
    for (int nLevel = 0; nLevel < 3; ++nLevel)
    {
        SCOPED_TRACE(nLevel);
        const SMeshData& sLevel = pMesh->m_vLods[nLevel];
        const SMeshData& sSource = pSourceMesh->m_vLods[nLevel];
        // The sizes must agree before the memory is compared: memcmp reads the source's byte count
        // from both arrays.
        ASSERT_EQ(sLevel.m_vVertices.size(), sSource.m_vVertices.size());
        // Vertices come back bit for bit, the carried bytes included.
        EXPECT_EQ(std::memcmp(sLevel.m_vVertices.data(), sSource.m_vVertices.data(),
                              sSource.m_vVertices.size() * sizeof(SMeshVertex)),
                  0);
        EXPECT_EQ(sLevel.m_vIndices, sSource.m_vIndices);
        EXPECT_EQ(sLevel.m_vAnchors, sSource.m_vAnchors);
        EXPECT_EQ(sLevel.m_cExtents, sSource.m_cExtents);
        EXPECT_EQ(sLevel.m_cOrigExtents, sSource.m_cOrigExtents);
        EXPECT_FLOAT_EQ(sLevel.m_fOrigScale, sSource.m_fOrigScale);
        EXPECT_TRUE(sLevel.m_bIsCutout);
        EXPECT_EQ(sLevel.m_vPoints.size(), 2u);
        EXPECT_FLOAT_EQ(sLevel.m_fAngle2, 12.5f);
        EXPECT_EQ(sLevel.m_vSolidMask.m_uiBitCount, 64u);
        EXPECT_EQ(sLevel.m_vSolidMask.m_vWords, sSource.m_vSolidMask.m_vWords);
        EXPECT_EQ(sLevel.m_vColors, sSource.m_vColors);
    }
    EXPECT_EQ(QFileInfo(QString::fromStdString(pMesh->m_vLods[1].m_strFilename)).fileName(), "bark.png");

    const CAssets::SRoughness* pDisplacement = rAssets.GetDisplacement(41);
    ASSERT_NE(pDisplacement, nullptr);
    EXPECT_FLOAT_EQ(pDisplacement->m_fBrightness, 0.3f);
    EXPECT_FALSE(pDisplacement->m_bNormalize);
    const CAssets::SMask* pMask = rAssets.GetMask(51);
    ASSERT_NE(pMask, nullptr);
    EXPECT_TRUE(pMask->m_bExclusive);
    EXPECT_FLOAT_EQ(pMask->m_fMaxSlope, 0.5f);
    EXPECT_FLOAT_EQ(pMask->m_fAbsMaxElevation, 20.0f);
    EXPECT_EQ(pMask->m_nLayer, 2);

    // Saving the opened document gives the same asset record again.
    const std::string strCopy = Path("copy.gxm");
    // The copy goes into the same folder as the first file. In another folder the relative texture
    // names would differ, and with them the records.
    ASSERT_TRUE(m_pDocument->Save(strCopy, false, false));
    // Cuts out the text from the opening tag up to, but not including, the closing one. It returns
    // an empty string if either tag is missing.
    auto AssetsRecord = [](const std::string& strDocument)
    {
        const size_t nStart = strDocument.find("<Assets>");
        const size_t nEnd = strDocument.find("</Assets>");
        return nStart == std::string::npos || nEnd == std::string::npos ? std::string()
                                                                         : strDocument.substr(nStart, nEnd - nStart);
    };
    const std::string strRecord = AssetsRecord(strText);
    // Makes sure that a record was found. Without this, two documents lacking the tags would give
    // two empty strings, and the comparison below would pass.
    EXPECT_NE(strRecord.find("<Material_v8 ID=\"21\" Name=\"Bark\">"), std::string::npos);
    EXPECT_EQ(FirstDifference(AssetsRecord(ReadDocumentText(strCopy)), strRecord), "");
}

// Two different files share the name leaf.png in separate folders, and one of them is used by two
// maps. Three references must therefore end as two copies, the second renamed to leaf_2.png.
TEST_F(AssetFileTest, CollectingSaveCopiesFilesBesideTheModelUnderDistinctNames)
{
    QDir(QString::fromStdString(Path(""))).mkpath("one");
    QDir(QString::fromStdString(Path(""))).mkpath("two");
    QDir(QString::fromStdString(Path(""))).mkpath("out");
    const std::string strFirst = MakeTexture("one/leaf.png");
    const std::string strSecond = Path("two/leaf.png");
    WriteFileBytes(strSecond, "another image");
    CAssets::SMaterial& rMaterial = Library().GetMaterials()[Library().AddMaterial("Leaf", -1)];
    rMaterial.m_aMaps[CAssets::eMapColor].m_strTexFilename = strFirst;
    rMaterial.m_aMaps[CAssets::eMapOpacity].m_strTexFilename = strSecond;
    // The same file as the colour map. It must share the first copy and not cause a third one.
    rMaterial.m_aMaps[CAssets::eMapNormal].m_strTexFilename = strFirst;
    const std::string strPath = Path("out/collected.gxm");
    // The second argument asks for the files to be collected; the other saves in these tests pass
    // false.
    ASSERT_TRUE(m_pDocument->Save(strPath, true, false));
    const std::string strText = ReadDocumentText(strPath);
    EXPECT_NE(strText.find("<TexFilename>leaf.png</TexFilename>"), std::string::npos);
    EXPECT_NE(strText.find("<TexFilename>leaf_2.png</TexFilename>"), std::string::npos);
    // The contents show which copy is which: the colour map's file kept its name and the opacity
    // map's file got the new one.
    EXPECT_EQ(ReadFileBytes(Path("out/leaf.png")), "not really an image");
    EXPECT_EQ(ReadFileBytes(Path("out/leaf_2.png")), "another image");
    // The library now refers to the copies.
    EXPECT_EQ(QFileInfo(QString::fromStdString(rMaterial.m_aMaps[CAssets::eMapNormal].m_strTexFilename)).canonicalFilePath(),
              QFileInfo(QString::fromStdString(Path("out/leaf.png"))).canonicalFilePath());
}

// The file's ids 21 and 31 are made to clash with assets that the document already has. An id
// taken over unchanged would then point at the wrong asset instead of at none, so the checks can
// tell the two apart.
TEST_F(AssetFileTest, ImportAddsAssetsUnderNewIdsAndTranslatesReferences)
{
    const std::string strPath = SaveLibraryFile("import.gxm");
    // The document already has assets with the file's ids.
    Library().AddMaterial("Own", 21);
    Library().AddMesh("Own mesh", 31);
    const size_t nMaterialsBefore = Library().GetMaterials().size();

    ASSERT_TRUE(m_pDocument->ImportFile(strPath, STreeImportOptions()));
    CAssets& rAssets = Library();
    EXPECT_EQ(rAssets.GetMaterials().size(), nMaterialsBefore + 3);
    EXPECT_EQ(rAssets.GetMaterialName(21), "Own");
    // The imported materials are looked up by name, since their ids are not known beforehand.
    const auto& rMaterials = rAssets.GetMaterials();
    const auto itBark = std::find_if(rMaterials.begin(), rMaterials.end(),
                                     [](const CAssets::SMaterial& s) { return s.m_strName == "Bark"; });
    const auto itBack = std::find_if(rMaterials.begin(), rMaterials.end(),
                                     [](const CAssets::SMaterial& s) { return s.m_strName == "Back"; });
    const auto itSet = std::find_if(rMaterials.begin(), rMaterials.end(),
                                    [](const CAssets::SMaterial& s) { return s.m_strName == "Mix"; });
    // The iterators are dereferenced below, so a missing material has to end the test here.
    ASSERT_NE(itBark, rMaterials.end());
    ASSERT_NE(itBack, rMaterials.end());
    ASSERT_NE(itSet, rMaterials.end());
    EXPECT_NE(itBark->m_nID, 21);
    ASSERT_EQ(rAssets.GetMeshes().size(), 2u);
    // Imported meshes are appended: the document's own mesh keeps index 0 and Twig gets index 1.
    const CAssets::SMesh& rMesh = rAssets.GetMeshes()[1];
    EXPECT_EQ(rMesh.m_strName, "Twig");
    EXPECT_NE(rMesh.m_nID, 31);
    // References among the imported assets follow the new ids.
    EXPECT_EQ(itBark->m_nCutoutMeshID, rMesh.m_nID);
    EXPECT_EQ(itBark->m_vSupplementalCutoutMeshIDs, (std::vector<int32_t>{rMesh.m_nID}));
    EXPECT_EQ(itBark->m_nBackMaterialID, itBack->m_nID);
    EXPECT_EQ(itSet->m_vMembers[0].m_nID, itBark->m_nID);
    EXPECT_EQ(rMesh.m_nCutoutMaterialID, itBark->m_nID);
    std::vector<std::pair<std::string, int32_t>> vMasks;
    rAssets.GetMaskNames(vMasks);
    // One mask of the document's own and two from the file, whose standard mask is therefore added
    // as well.
    ASSERT_EQ(vMasks.size(), 3u);
    EXPECT_EQ(vMasks[2].first, "Top");
    EXPECT_NE(vMasks[2].second, 51);

    // Without meshes, the imported material's cut-out mesh ends as none.
    STreeImportOptions sOptions;
    sOptions.m_bMeshes = false;
    ASSERT_TRUE(m_pDocument->ImportFile(strPath, sOptions));
    EXPECT_EQ(rAssets.GetMeshes().size(), 2u);
    // This import adds three materials again, making 1 + 3 + 3 = 7. The third from the end, index
    // 4, is its first one: Bark, renamed because the name is taken.
    const CAssets::SMaterial& rLast = rAssets.GetMaterials()[rAssets.GetMaterials().size() - 3];
    EXPECT_EQ(rLast.m_strName, "Bark 2");
    // The file's id 31 belongs to "Own mesh" in this document, so keeping the number would attach
    // a foreign mesh.
    EXPECT_EQ(rLast.m_nCutoutMeshID, -1);
}

// Each case changes one detail of an intact file. The reader has to refuse the result without
// touching the library in the document, both when opening and when importing.
TEST_F(AssetFileTest, DamagedAssetRecordsAreRefusedWhole)
{
    const std::string strPath = SaveLibraryFile("good.gxm");
    const std::string strText = ReadDocumentText(strPath);
    // Replaces the first occurrence in a fresh copy of the intact text, so the cases do not build
    // on each other. A text that is not found fails the test, because the case would otherwise
    // check an undamaged file.
    auto Replace = [&](const std::string& strOld, const std::string& strNew)
    {
        std::string strResult = strText;
        const size_t nAt = strResult.find(strOld);
        EXPECT_NE(nAt, std::string::npos) << strOld;
        if (nAt != std::string::npos)
            strResult.replace(nAt, strOld.size(), strNew);
        return strResult;
    };
    const struct
    {
        const char* m_szName;
        // The complete damaged document. With a width of 1000, for example, the 1 by 2 placeholder
        // claims 1000 * 2 * 4 = 8000 bytes while eight are stored.
        std::string m_strContent;
    } asCases[] = {
        {"vertex count beyond its data", Replace("NumVertices=\"4\"", "NumVertices=\"400000\"")},
        // Counts that would size gigabytes before their blobs are looked at.
        {"mesh counts far beyond their data",
         Replace("NumVertices=\"4\" NumIndices=\"3\"", "NumVertices=\"14510024\" NumIndices=\"536870910\"")},
        {"anchor ids far beyond their data", Replace("AnchorIds=\"3\"", "AnchorIds=\"536870911\"")},
        {"placeholder far beyond its data", Replace("SizeX=\"1\"", "SizeX=\"268435455\"")},
        {"negative index count", Replace("NumIndices=\"3\"", "NumIndices=\"-3\"")},
        {"preview size beyond its data", Replace("Size=\"7\"", "Size=\"9\"")},
        {"placeholder size beyond its data", Replace("SizeX=\"1\"", "SizeX=\"1000\"")},
        {"material id no number", Replace("ID=\"21\"", "ID=\"twenty\"")},
        {"map value no number", Replace("<ColorX>0.600000024</ColorX>", "<ColorX>lots</ColorX>")},
        {"extents of the wrong size", Replace("<Extents>", "<Extents>AAAA")},
    };
    // The document holds an asset of its own that must survive every refused open.
    Library().AddMaterial("Mine", 77);
    for (const auto& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        const std::string strBad = Path("bad.gxm");
        WriteFileBytes(strBad, sCase.m_strContent);
        // Nothing is sized for counts without data: opening and importing the file first run where
        // they cannot take more than 256 MB, whatever this process held before.
        ASSERT_TRUE(RunsWithinAddressSpace(std::size_t(256) << 20,
                                           [&]
                                           {
                                               // This first pass shows only that reading ends
                                               // without a crash within the limit. The results are
                                               // not looked at here; the same calls are made again
                                               // below and checked there.
                                               CCapturedOutput cOutput(false);
                                               m_pDocument->Open(strBad, false);
                                               m_pDocument->ImportFile(strBad, STreeImportOptions());
                                           }))
            << "the read ran out of memory or crashed";
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(m_pDocument->Open(strBad, false));
        EXPECT_NE(cOutput.Text().find("<alert>File [" + strBad + "] is invalid or corrupt.\n"), std::string::npos)
            << cOutput.Text();
        // A count of one shows that the refused file neither cleared the library nor left some of
        // its materials behind.
        ASSERT_EQ(Library().GetMaterials().size(), 1u);
        EXPECT_EQ(Library().GetMaterialName(77), "Mine");
        EXPECT_TRUE(Library().GetMeshes().empty());
        EXPECT_FALSE(m_pDocument->ImportFile(strBad, STreeImportOptions()));
        EXPECT_EQ(Library().GetMaterials().size(), 1u);
    }
    // The undamaged file opens.
    EXPECT_TRUE(m_pDocument->Open(strPath, false));
    // Three and not four: a successful open replaces the library, so "Mine" is gone.
    EXPECT_EQ(Library().GetMaterials().size(), 3u);
}
} // namespace

namespace
{
// Asks the free functions that fill choice lists about a small library. The material, the mesh and
// the displacement have different ids, so an answer from the wrong container would show.
TEST_F(AssetFileTest, ModelOwnsALibraryThatAnswersTheAssetChoices)
{
    ASSERT_NE(Model().GetAssets(), nullptr);
    EXPECT_EQ(Model().GetAssets()->GetTreeModel(), &Model());
    CAssets& rAssets = Library();
    CAssets::SMaterial& rLeaf = rAssets.GetMaterials()[rAssets.AddMaterial("Leaf", 5)];
    rLeaf.m_vUVAreas.push_back({"Tip", {}});
    // The cut-out refers to the mesh by the id it got, 8. Adding the mesh leaves the material
    // container alone, so rLeaf stays valid.
    rLeaf.m_nCutoutMeshID = rAssets.GetMeshes()[rAssets.AddMesh("Blade", 8)].m_nID;
    rAssets.AddDisplacement("Bumps", 9);

    TAssetNameList vList;
    // The same list is passed to one function after another and compared as a whole, so each call
    // must replace the entries left by the one before.
    GetMaterialNames(&rAssets, vList);
    EXPECT_EQ(vList, (TAssetNameList{{"Leaf", 5}}));
    GetMeshNames(&rAssets, vList);
    EXPECT_EQ(vList, (TAssetNameList{{"Blade", 8}}));
    GetDisplacementNames(&rAssets, vList);
    EXPECT_EQ(vList, (TAssetNameList{{"Bumps", 9}}));
    GetMaskNames(&rAssets, vList);
    // No mask was added here: this is the one that a new library starts with.
    ASSERT_EQ(vList.size(), 1u);
    EXPECT_EQ(vList[0].first, "Terrain");
    TAssetNameList vCutouts;
    GetCutoutMeshes(&rAssets, 5, vCutouts);
    EXPECT_EQ(vCutouts, (TAssetNameList{{"Blade", 8}}));
    std::vector<std::string> vAreas;
    GetMaterialUvAreas(&rAssets, 5, vAreas);
    EXPECT_EQ(vAreas, (std::vector<std::string>{"Tip"}));
    std::vector<SMaterialSetMember> vMembers;
    GetMaterialSetMembers(&rAssets, 5, vMembers);
    // A material that is not a set answers itself as its only member, so callers need not treat
    // the two kinds differently.
    ASSERT_EQ(vMembers.size(), 1u);
    EXPECT_EQ(vMembers[0].m_nId, 5);
    // The address is compared, not the contents: the member points at the curve inside the
    // library's material, so it is usable only as long as that material stays in place.
    EXPECT_EQ(vMembers[0].m_pSeasonCurve, &rLeaf.m_cSeasonCurve);
    int32_t nRunning = 0;
    EXPECT_EQ(ResolveCutoutMesh(&rAssets, 5, -9, nRunning), 8);
}
} // namespace
