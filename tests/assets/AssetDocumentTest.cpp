// The asset library through its document: imported ids the file does not hold end as none, the
// collecting save never stores a name that reads back elsewhere nor takes another file of the same
// name, and undoing library edits restores the order and names and recomputes after mask changes.

#include "assets/Assets.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "model/file/ModelFile.h"
#include "model/tree/ModelServices.h"

#include <QDir>
#include <QFileInfo>

namespace
{
class AssetDocumentTest : public CTreeDocumentTestBase
{
  protected:
    CAssets& Assets() { return *Model().GetAssets(); }

    static std::vector<std::pair<std::string, int32_t>> MaterialList(const CAssets& rAssets)
    {
        std::vector<std::pair<std::string, int32_t>> vList;
        rAssets.GetMaterialNames(vList);
        return vList;
    }

    static std::string Canonical(const std::string& strPath)
    {
        return QFileInfo(QString::fromStdString(strPath)).canonicalFilePath().toStdString();
    }
};

TEST_F(AssetDocumentTest, ImportedIdsTheFileDoesNotHoldBecomeNone)
{
    // The file: a material whose back material and set member are not in the file, and whose cut-out
    // mesh is.
    CTreeDocument& rSource = NewDocument();
    m_pApp->m_pDocument = &rSource;
    CAssets& rFile = *rSource.m_cTreeModel.GetAssets();
    rFile.AddMesh("Blade", 7);
    CAssets::SMaterial& rLeaf = rFile.GetMaterials()[rFile.AddMaterial("Leaf", 5)];
    rLeaf.m_nCutoutMeshID = 7;
    rLeaf.m_vSupplementalCutoutMeshIDs = {7, 8};
    rLeaf.m_nBackMaterialID = 99;
    CAssets::SMaterial& rSet = rFile.GetMaterials()[rFile.AddMaterial("Mix", 6)];
    rSet.m_bIsGroup = true;
    rSet.m_vMembers = {{5, 0.5f}, {98, 0.5f}};
    const std::string strPath = Path("source.gxm");
    ASSERT_TRUE(rSource.Save(strPath, false, false));
    m_pApp->m_pDocument = m_pDocument.get();

    // This library holds assets with the id 0, which a translation to 0 would wrongly name.
    Assets().AddMaterial("Zero", 0);
    Assets().AddMesh("Zero mesh", 0);
    STreeImportOptions sOptions;
    sOptions.m_bMeshes = false;
    ASSERT_TRUE(m_pDocument->ImportFile(strPath, sOptions));
    const CAssets::SMaterial* pLeaf = nullptr;
    const CAssets::SMaterial* pSet = nullptr;
    for (const CAssets::SMaterial& rMaterial : Assets().GetMaterials())
    {
        if (rMaterial.m_strName == "Leaf")
            pLeaf = &rMaterial;
        if (rMaterial.m_strName == "Mix")
            pSet = &rMaterial;
    }
    ASSERT_NE(pLeaf, nullptr);
    ASSERT_NE(pSet, nullptr);
    EXPECT_EQ(pLeaf->m_nBackMaterialID, -1);
    EXPECT_EQ(pLeaf->m_nCutoutMeshID, -1);
    EXPECT_EQ(pLeaf->m_vSupplementalCutoutMeshIDs, (std::vector<int32_t>{-1, -1}));
    ASSERT_EQ(pSet->m_vMembers.size(), 2u);
    EXPECT_EQ(pSet->m_vMembers[0].m_nID, pLeaf->m_nID);
    EXPECT_EQ(pSet->m_vMembers[1].m_nID, -1);
}

TEST_F(AssetDocumentTest, CollectingSaveStoresOnlyNamesThatReadBackBesideTheModel)
{
    QDir cRoot(QString::fromStdString(Path("")));
    cRoot.mkpath("in");
    cRoot.mkpath("out");
    WriteFileBytes(Path("in/leaf.png"), "leaf image");
    WriteFileBytes(Path("in/*odd.png"), "odd image");
    WriteFileBytes(Path("in/a:b.png"), "colon image");
    // A different file of the first name is already beside the model.
    WriteFileBytes(Path("out/leaf.png"), "someone else's leaf");
    CAssets::SMaterial& rMaterial = Assets().GetMaterials()[Assets().AddMaterial("Leaf", -1)];
    rMaterial.m_aMaps[CAssets::eMapColor].m_strTexFilename = Path("in/leaf.png");
    rMaterial.m_aMaps[CAssets::eMapOpacity].m_strTexFilename = Path("in/*odd.png");
    rMaterial.m_aMaps[CAssets::eMapNormal].m_strTexFilename = Path("in/a:b.png");
    const int32_t nID = rMaterial.m_nID;

    // The save runs from another folder: nothing may be copied relative to it.
    const QString strWorking = QDir::currentPath();
    cRoot.mkpath("cwd");
    QDir::setCurrent(QString::fromStdString(Path("cwd")));
    const std::string strModel = Path("out/collected.gxm");
    const bool bSaved = m_pDocument->Save(strModel, true, false);
    QDir::setCurrent(strWorking);
    ASSERT_TRUE(bSaved);
    EXPECT_TRUE(
        QDir(QString::fromStdString(Path("cwd"))).entryList(QDir::Files | QDir::NoDotAndDotDot).isEmpty());

    const std::string strText = ReadDocumentText(strModel);
    EXPECT_NE(strText.find("<TexFilename>leaf_2.png</TexFilename>"), std::string::npos) << strText;
    EXPECT_NE(strText.find("<TexFilename>_odd.png</TexFilename>"), std::string::npos);
    EXPECT_NE(strText.find("<TexFilename>a_b.png</TexFilename>"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(Path("out/leaf.png")), "someone else's leaf");
    EXPECT_EQ(ReadFileBytes(Path("out/leaf_2.png")), "leaf image");
    EXPECT_EQ(ReadFileBytes(Path("out/_odd.png")), "odd image");
    EXPECT_EQ(ReadFileBytes(Path("out/a_b.png")), "colon image");

    // Reopened, the maps name the copies beside the model.
    ASSERT_TRUE(m_pDocument->Open(strModel, false));
    const CAssets::SMaterial* pMaterial = Assets().GetMaterial(nID);
    ASSERT_NE(pMaterial, nullptr);
    EXPECT_EQ(Canonical(pMaterial->m_aMaps[CAssets::eMapColor].m_strTexFilename),
              Canonical(Path("out/leaf_2.png")));
    EXPECT_EQ(Canonical(pMaterial->m_aMaps[CAssets::eMapOpacity].m_strTexFilename),
              Canonical(Path("out/_odd.png")));
    EXPECT_EQ(Canonical(pMaterial->m_aMaps[CAssets::eMapNormal].m_strTexFilename),
              Canonical(Path("out/a_b.png")));

    // A file that cannot be copied (it is gone) is not stored as a name climbing out of the model's
    // folder: the save keeps its absolute path, marked verbatim, and says so.
    CAssets::SMaterial& rGone = Assets().GetMaterials()[Assets().AddMaterial("Gone", -1)];
    rGone.m_aMaps[CAssets::eMapColor].m_strTexFilename = Path("in/gone.png");
    {
        CCapturedOutput cOutput(false);
        ASSERT_TRUE(m_pDocument->Save(strModel, true, false));
        EXPECT_NE(cOutput.Text().find("lies outside the model's folder"), std::string::npos) << cOutput.Text();
    }
    const std::string strGoneText = ReadDocumentText(strModel);
    EXPECT_NE(strGoneText.find("<TexFilename>*" + Path("in/gone.png") + "</TexFilename>"), std::string::npos)
        << strGoneText;
    EXPECT_EQ(strGoneText.find("<TexFilename>../"), std::string::npos);

    // A plain save of a file whose relative name would read as absolute stores it verbatim instead.
    CAssets::SMaterial& rOdd = Assets().GetMaterials()[Assets().AddMaterial("Odd", -1)];
    rOdd.m_aMaps[CAssets::eMapColor].m_strTexFilename = Path("out/a:b.png");
    WriteFileBytes(Path("out/a:b.png"), "colon beside");
    const int32_t nOdd = rOdd.m_nID;
    ASSERT_TRUE(m_pDocument->Save(strModel, false, false));
    ASSERT_TRUE(m_pDocument->Open(strModel, false));
    ASSERT_NE(Assets().GetMaterial(nOdd), nullptr);
    EXPECT_EQ(Canonical(Assets().GetMaterial(nOdd)->m_aMaps[CAssets::eMapColor].m_strTexFilename),
              Canonical(Path("out/a:b.png")));
}

TEST_F(AssetDocumentTest, UndoRestoresOrderNamesAndMaskLimits)
{
    for (const char* szName : {"Bark", "Leaf", "Moss"})
        Assets().AddMaterial(szName, -1);
    const auto vBefore = MaterialList(Assets());
    CAssets::SMask& rMask = Assets().GetMasks()[Assets().AddMask("Top", -1)];
    const int32_t nMask = rMask.m_nID;

    // One step: the first material removed, the other two swap their names, the mask's type and a range
    // changed.
    m_pDocument->AddUndo(GetAssetsObject(Model()), "asset change", false);
    Assets().RemoveMaterial(0);
    Assets().GetMaterials()[0].m_strName = "Moss";
    Assets().GetMaterials()[1].m_strName = "Leaf";
    Assets().GetMask(nMask)->m_eType = 2;
    Assets().GetMask(nMask)->m_fMaxSlope = 0.3f;
    m_pDocument->FlushPendingUndo();
    const auto vAfter = MaterialList(Assets());
    Model().m_bNeedsCompute = false;

    m_pDocument->Undo();
    EXPECT_EQ(MaterialList(Assets()), vBefore);
    ASSERT_NE(Assets().GetMask(nMask), nullptr);
    EXPECT_EQ(Assets().GetMask(nMask)->m_eType, 0);
    EXPECT_FLOAT_EQ(Assets().GetMask(nMask)->m_fMaxSlope, 1.0f);
    EXPECT_TRUE(Model().NeedsCompute()) << "the children placed under the mask are placed again";

    Model().m_bNeedsCompute = false;
    m_pDocument->Redo();
    EXPECT_EQ(MaterialList(Assets()), vAfter);
    EXPECT_EQ(Assets().GetMask(nMask)->m_eType, 2);
    EXPECT_TRUE(Model().NeedsCompute());
    m_pDocument->Undo();
    EXPECT_EQ(MaterialList(Assets()), vBefore);
}
} // namespace

namespace
{
// Older files: legacy colour sets and materials become current materials, and a displacement that
// follows a legacy material does not normalise unless it says so.
TEST_F(AssetDocumentTest, LegacyMaterialsAndColourSetsAreUpgraded)
{
    const std::string strSection =
        "<Assets>"
        "<ColorSet ID=\"4\" Name=\"Set\"/>"
        "<ColorSet ID=\"0\" Name=\"Skipped\"/>"
        "<Material ID=\"9\" Name=\"Old bark\"><UnwrapScale>2</UnwrapScale>"
        "<UserData>note</UserData><ColorID>4</ColorID>"
        "<Textures><Diffuse>/maps/bark.png</Diffuse><Normal>/maps/bark_n.png</Normal>"
        "</Textures></Material>"
        "<Material ID=\"10\" Name=\"No set\"><ColorID>77</ColorID></Material>"
        "<Material Name=\"No id\"/>"
        "<Roughness ID=\"3\" Name=\"Bumps\"/>"
        "<Roughness ID=\"5\" Name=\"Flat\"><Normalize>true</Normalize></Roughness>"
        "</Assets>";
    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString(strSection));
    xml.GoToBase();
    Assets().ReadAssetsXml(xml, nullptr, nullptr);

    ASSERT_EQ(Assets().GetMaterials().size(), 2u);
    const CAssets::SMaterial* pBark = Assets().GetMaterial(9);
    ASSERT_NE(pBark, nullptr);
    EXPECT_EQ(pBark->m_strName, "Old bark");
    EXPECT_EQ(pBark->m_strUserData, "note");
    EXPECT_FLOAT_EQ(pBark->m_fUnwrapScale, 2.0f);
    EXPECT_TRUE(pBark->m_bTwoSided) << "the set's culling 0 culls no side";
    const CAssets::SMaterialMap* m = pBark->m_aMaps;
    EXPECT_EQ(m[CAssets::eMapColor].m_strTexFilename, "/maps/bark.png");
    EXPECT_EQ(m[CAssets::eMapOpacity].m_strTexFilename, "/maps/bark.png");
    EXPECT_EQ(m[CAssets::eMapOpacity].m_nTexSource, 4);
    EXPECT_EQ(m[CAssets::eMapNormal].m_strTexFilename, "/maps/bark_n.png");
    // The default colour set: white diffuse, shininess 13.7, specular 0x191919, transmission 0x545454
    // converted to 120 per channel.
    EXPECT_NEAR(m[CAssets::eMapColor].m_vColor.x, 1.0f, 1e-6f);
    EXPECT_NEAR(m[CAssets::eMapGloss].m_vColor.x, 0.17761f, 1e-5f);
    EXPECT_NEAR(m[CAssets::eMapSpecular].m_vColor.x, 0.70980f, 1e-5f);
    EXPECT_NEAR(m[CAssets::eMapSpecular].m_vColor.z, 0.70980f, 1e-5f);
    EXPECT_NEAR(m[CAssets::eMapSubsurfaceAmount].m_vColor.x, 0.23529f, 1e-5f);
    EXPECT_NEAR(m[CAssets::eMapSubsurfaceColor].m_vColor.x, 0.875f, 1e-5f);
    EXPECT_NEAR(m[CAssets::eMapSubsurfaceColor].m_vColor.y, 1.0f, 1e-5f);
    EXPECT_NEAR(m[CAssets::eMapSubsurfaceColor].m_vColor.z, 0.625f, 1e-5f);
    // Without its colour set: two-sided, the constructor's colours.
    const CAssets::SMaterial* pNoSet = Assets().GetMaterial(10);
    ASSERT_NE(pNoSet, nullptr);
    EXPECT_TRUE(pNoSet->m_bTwoSided);
    EXPECT_NEAR(pNoSet->m_aMaps[CAssets::eMapGloss].m_vColor.x, 0.25f, 1e-6f);

    ASSERT_NE(Assets().GetDisplacement(3), nullptr);
    EXPECT_FALSE(Assets().GetDisplacement(3)->m_bNormalize);
    ASSERT_NE(Assets().GetDisplacement(5), nullptr);
    EXPECT_TRUE(Assets().GetDisplacement(5)->m_bNormalize);
}
} // namespace
