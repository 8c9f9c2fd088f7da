// The mesh converter generator's rows: which the bar shows in which order, which are enabled by the mode
// and the blend source, the action buttons, what a changed node row recomputes, and the region points in
// the model file.

#include "tests/generators/common/KindRowsSupport.h"
#include "tests/generators/conversion/ConversionTestSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "support/HeadlessApp.h"

using ConversionTest::SConverterModel;

namespace
{
// The kind's rows the bar shows, in the generator's order, and whether each is enabled.
std::vector<std::pair<std::string, bool>> ShownKindRows(CGenerator& rGenerator)
{
    CNode* pTemplate = rGenerator.GetTemplateNode();
    const TGeneratorProperties& vProperties = rGenerator.GetDerivedProperties();
    std::vector<std::pair<std::string, bool>> vRows;
    for (size_t i = 0; i < rGenerator.GetPropertyCount(); ++i)
    {
        EyeProperty* pRow = rGenerator.GetProperty(i);
        if (std::find(vProperties.begin(), vProperties.end(), pRow) == vProperties.end())
            continue;
        if (pTemplate->IsGeneratorPropertyVisible(pRow, vProperties, true))
            vRows.emplace_back(pRow->GetName(), pRow->m_bEditable != 0);
    }
    return vRows;
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, bool>>& vRows)
{
    std::vector<std::string> v;
    for (const auto& r : vRows)
        v.push_back(r.first);
    return v;
}

bool EnabledRow(const std::vector<std::pair<std::string, bool>>& vRows, const std::string& strName)
{
    for (const auto& r : vRows)
        if (r.first == strName)
            return r.second;
    ADD_FAILURE() << strName << " not shown";
    return false;
}
} // namespace

TEST(ConversionSchema, NewGeneratorShowsItsRowsInOrder)
{
    KindRowsTest::CKindRowsApp cApp;
    SConverterModel tree;
    EXPECT_EQ(tree.pConverters->GetDerivedProperties().size(), 37u);
    const auto vRows = ShownKindRows(*tree.pConverters);
    const std::vector<std::string> vExpected = {"Region:Clearance",
                                                "Region:V scale",
                                                "Region:Mode",
                                                "Region:Aspect ratio",
                                                "Region:Curve Capture:Extra points",
                                                "Region:Curve Capture:Relax",
                                                "Region:Curve Capture:Max iterations",
                                                "Region:Tiling:Blend source",
                                                "Region:Tiling:Height localization",
                                                "Region:Tiling:Top:Blend range",
                                                "Region:Tiling:Top:Mask",
                                                "Region:Tiling:Top:Stretch",
                                                "Region:Tiling:Top:Shift",
                                                "Region:Tiling:Top:Repeat",
                                                "Region:Tiling:Bottom:Blend range",
                                                "Region:Tiling:Bottom:Mask",
                                                "Region:Tiling:Bottom:Stretch",
                                                "Region:Tiling:Bottom:Shift",
                                                "Region:Tiling:Bottom:Repeat",
                                                "Preview:Size",
                                                "Preview:Options",
                                                "Preview:Show tiles",
                                                "Actions:Settings:Resolution",
                                                "Actions:Settings:Segment style",
                                                "Actions:Settings:Vertex height map",
                                                "Actions:Export maps...",
                                                "Actions:Make new material...",
                                                "Actions:Convert to branch...",
                                                "Actions:Convert to trunk...",
                                                "Actions:Convert in place..."};
    EXPECT_EQ(Names(vRows), vExpected);
    EXPECT_FALSE(EnabledRow(vRows, "Region:Aspect ratio"));
    EXPECT_TRUE(EnabledRow(vRows, "Region:Tiling:Top:Stretch"));
    EXPECT_FALSE(EnabledRow(vRows, "Region:Tiling:Bottom:Stretch"));
    EXPECT_EQ(tree.pConverters->FindProperty("Actions:Settings:Resolution")->GetInt(), 0);
    // The node rows are never shown.
    ASSERT_TRUE(tree.Compute());
    EXPECT_FALSE(tree.Converter()->IsPropertyVisible(tree.pConverters->FindProperty("Region:Clearance")));
}

TEST(ConversionSchema, ModeBlendSourceAndFixedRegionEnableRows)
{
    KindRowsTest::CKindRowsApp cApp;
    struct SCase
    {
        int32_t m_nMode;
        int32_t m_nSource;
        bool m_bFixed;
        bool m_bAspect;
        bool m_bTop;
        bool m_bBottom;
        bool m_bConvertToBranch;
    };
    const SCase aCases[] = {
        {1, 0, false, true, true, false, true},  {0, 1, false, false, false, true, true},
        {0, 2, false, false, true, true, true},  {0, 3, false, false, false, false, true},
        {0, 0, true, false, true, false, false},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(::testing::Message() << c.m_nMode << " " << c.m_nSource << " " << c.m_bFixed);
        SConverterModel tree;
        SConverterModel::SetInt(tree.pConverters, "Region:Mode", c.m_nMode);
        SConverterModel::SetInt(tree.pConverters, "Region:Tiling:Blend source", c.m_nSource);
        SConverterModel::SetBool(tree.pConverters, "Region:Fixed:Enabled", c.m_bFixed);
        const auto vRows = ShownKindRows(*tree.pConverters);
        EXPECT_EQ(vRows.size(), 30u);
        EXPECT_EQ(EnabledRow(vRows, "Region:Aspect ratio"), c.m_bAspect);
        for (const char* szRow : {"Region:Tiling:Top:Blend range", "Region:Tiling:Top:Repeat"})
            EXPECT_EQ(EnabledRow(vRows, szRow), c.m_bTop) << szRow;
        for (const char* szRow : {"Region:Tiling:Bottom:Mask", "Region:Tiling:Bottom:Shift"})
            EXPECT_EQ(EnabledRow(vRows, szRow), c.m_bBottom) << szRow;
        EXPECT_EQ(EnabledRow(vRows, "Actions:Convert to branch..."), c.m_bConvertToBranch);
        EXPECT_TRUE(EnabledRow(vRows, "Actions:Convert to trunk..."));
    }
}

TEST(ConversionSchema, ActionButtonsAndChangedRowsRecomputeByTheirRecords)
{
    KindRowsTest::CKindRowsApp cApp;
    SConverterModel tree;
    ASSERT_TRUE(tree.ComputeWithPoints(EyeVec3(0.0f, 0.0f, 2.0f), EyeVec3(0.0f, 0.0f, 6.0f)));
    CConversionToolsNode* p = tree.Converter();
    const TGeneratorProperties& vProperties = tree.pConverters->GetDerivedProperties();
    // The property bar asks the generator, which asks the kind's template: the five buttons show as
    // buttons, not as check boxes.
    for (int32_t r = 0; r < CConversionToolsNode::c_nRecordCount; ++r)
    {
        const bool bButton =
            r >= CConversionToolsNode::eExportMaps && r <= CConversionToolsNode::eConvertInPlace;
        EyeProperty* pProperty = vProperties[static_cast<size_t>(r)];
        EXPECT_EQ(p->IsStructuralProperty(pProperty), bButton) << r;
        if (pProperty != nullptr && pProperty->GetType() == EyeProperty::eBoolean)
            EXPECT_EQ(tree.pConverters->IsDrivingProperty(pProperty), bButton) << r;
    }
    // Region rows recompute the converter; preview and action settings do not.
    for (int32_t r : {CConversionToolsNode::eClearance, CConversionToolsNode::eVScale})
    {
        SCOPED_TRACE(r);
        KindRowsTest::ExpectRowChangeEffect(*p, r, 'n');
        ASSERT_TRUE(tree.model.ComputeModel());
    }
    for (int32_t r : {CConversionToolsNode::ePreviewSize, CConversionToolsNode::eResolution,
                      CConversionToolsNode::eVertexHeightMap})
    {
        SCOPED_TRACE(r);
        KindRowsTest::ExpectRowChangeEffect(*p, r, '-');
    }
}

namespace
{
class ConversionPersistence : public CTreeDocumentTestBase
{
  protected:
    static CConversionToolsNode* FirstConverter(CTreeModel& rModel)
    {
        for (CGenerator* pGenerator : rModel.m_vGenerators)
            if (pGenerator->GetTemplateNode() != nullptr &&
                pGenerator->GetTemplateNode()->GetClassName() == "Conversion-Tools" &&
                !pGenerator->GetNodes().empty())
                return static_cast<CConversionToolsNode*>(pGenerator->GetNodes().front());
        return nullptr;
    }
    CConversionToolsNode* Open(const std::string& strPath)
    {
        CTreeDocument& rCopy = NewDocument();
        m_pApp->m_pDocument = &rCopy;
        const bool bOpened = rCopy.Open(strPath, false);
        m_pApp->m_pDocument = m_pDocument.get();
        return bOpened ? FirstConverter(rCopy.m_cTreeModel) : nullptr;
    }
};
} // namespace

// The region points go through a save and an open; a file without them, or with a damaged value, loads
// the points a new converter has (a point beyond any model keeps its place).
TEST_F(ConversionPersistence, RegionPointsSurviveSaveAndOpen)
{
    CGenerator* pTrunk = AddGenerator("Branch", Model().FindTreeGenerator(), "Trunk");
    AddGenerator("Conversion-Tools", pTrunk, "Converter");
    Model().MarkAllDirty();
    ASSERT_TRUE(Model().ComputeModel());
    CConversionToolsNode* p = FirstConverter(Model());
    ASSERT_NE(p, nullptr);
    p->m_vRegionTop = EyeVec3(0.25f, -1.5f, 7.0f);
    p->m_vRegionBottom = EyeVec3(0.5f, 0.125f, 1.75f);
    p->m_vCustomPoint = EyeVec3(-2.0f, 3.0f, 4.5f);
    const std::string strPath = Path("converter.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

    CConversionToolsNode* pLoaded = Open(strPath);
    ASSERT_NE(pLoaded, nullptr);
    EXPECT_EQ(pLoaded->m_vRegionTop, EyeVec3(0.25f, -1.5f, 7.0f));
    EXPECT_EQ(pLoaded->m_vRegionBottom, EyeVec3(0.5f, 0.125f, 1.75f));
    EXPECT_EQ(pLoaded->m_vCustomPoint, EyeVec3(-2.0f, 3.0f, 4.5f));
    EXPECT_TRUE(pLoaded->m_bNeedsCompute);

    const std::string strText = ReadDocumentText(strPath);
    ASSERT_NE(strText.find("REGION_top_x"), std::string::npos);
    struct SCase
    {
        const char* m_szName;
        std::regex m_cPattern;
        const char* m_szReplacement;
    };
    const SCase aCases[] = {
        {"no point keys", std::regex("<(REGION_\\w+|CUSTOM_[XYZ])>[^<]*</\\1>"), ""},
        {"top beyond any model", std::regex("<REGION_top_z>[^<]*</REGION_top_z>"),
         "<REGION_top_z>1e30</REGION_top_z>"},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        const std::string strEdited = std::regex_replace(strText, c.m_cPattern, c.m_szReplacement);
        ASSERT_NE(strEdited, strText);
        const std::string strEditedPath = Path(std::string("edited_") + std::to_string(&c - aCases) + ".gxm");
        WriteFileBytes(strEditedPath, strEdited);
        CConversionToolsNode* pEdited = Open(strEditedPath);
        ASSERT_NE(pEdited, nullptr);
        EXPECT_EQ(pEdited->m_vRegionTop, EyeVec3(0.0f, 0.0f, 10.0f));
        if (&c == aCases)
        {
            EXPECT_EQ(pEdited->m_vRegionBottom, EyeVec3(0.0f, 0.0f, 1.0f));
            EXPECT_EQ(pEdited->m_vCustomPoint, EyeVec3(0.0f, 0.0f, 2.0f));
        }
        else
            EXPECT_EQ(pEdited->m_vRegionBottom, EyeVec3(0.5f, 0.125f, 1.75f));
    }
}

// The map size from the resolution choice and the tiling region's aspect a (circumference over length):
// a region shorter than round keeps the full width and R / a rows; a longer one the full height and about
// R x a columns (a region twice as long as round at "1024" gives 512 x 1024).
TEST(ConversionActions, BakeSizeFollowsResolutionAndAspect)
{
    struct SCase
    {
        int32_t m_nResolution;
        float m_fLength;
        int32_t m_nWidth;
        int32_t m_nHeight;
    };
    const SCase aCases[] = {
        {0, 4.0f, 512, 326},
        {1, 2.0f, 1024, 326},
        {1, 4.0f * 3.14159265f, 512, 1024},
        {3, 2.0f * 3.14159265f, 4096, 4096},
        {4, 4.0f, 8192, 5215},
    };
    auto& rCylinder = ConversionTest::CCylinderMeshNode::s_cCylinder;
    const float fLength = rCylinder.m_fLength;
    rCylinder.m_fLength = 16.0f;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(::testing::Message() << c.m_nResolution << " " << c.m_fLength);
        SConverterModel tree;
        SConverterModel::SetInt(tree.pConverters, "Actions:Settings:Resolution", c.m_nResolution);
        ASSERT_TRUE(
            tree.ComputeWithPoints(EyeVec3(0.0f, 0.0f, 1.0f), EyeVec3(0.0f, 0.0f, 1.0f + c.m_fLength)));
        CConversionToolsNode* p = tree.Converter();
        int32_t nWidth = 0, nHeight = 0;
        float fAspect = 0.0f;
        p->GetBakeSize(nWidth, nHeight, fAspect);
        // The faceted tube is a little under radius 1.
        EXPECT_NEAR(fAspect, 6.2831853f / c.m_fLength, 0.01f * fAspect);
        EXPECT_NEAR(nWidth, c.m_nWidth, 0.01f * static_cast<float>(c.m_nWidth));
        EXPECT_NEAR(nHeight, c.m_nHeight, 0.01f * static_cast<float>(c.m_nHeight));
        EXPECT_TRUE(nWidth == c.m_nWidth || nHeight == c.m_nHeight);
    }
    rCylinder.m_fLength = fLength;
}

// A region far wider round than it is long (half a unit up a tube of radius 100: 1,257 times) still bakes
// maps one pixel high, after an alert to the user; so does one far longer than round bake maps one pixel
// wide (a tiling radius of 1/1000 over four units: 637 times; of 1e-9: more rows than an int holds); a
// region of ordinary shape bakes without one.
TEST(ConversionActions, AFarWiderOrLongerRegionBakesMapsOnePixelAcrossAfterAnAlert)
{
    struct SCase
    {
        float m_fRadius;
        float m_fLength;
        float m_fTilingRadius; // 0: as captured
        int32_t m_nWidth;
        int32_t m_nHeight;
        const char* m_szAlert; // nullptr: none
    };
    const SCase aCases[] = {
        {100.0f, 0.5f, 0.0f, 512, 1, "<alert>The tiling region is far wider"},
        {1.0f, 4.0f, 0.0f, 512, 326, nullptr},
        {1.0f, 4.0f, 1e-3f, 1, 512, "<alert>The tiling region is far longer"},
        {1.0f, 4.0f, 1e-9f, 1, 512, "<alert>The tiling region is far longer"},
    };
    auto& rCylinder = ConversionTest::CCylinderMeshNode::s_cCylinder;
    const float fRadius = rCylinder.m_fRadius;
    static int32_t s_anBaked[2] = {};
    const TConversionBake pfnBefore = g_pfnBakeConversionTextures;
    g_pfnBakeConversionTextures = [](CNode*, int nWidth, int nHeight,
                                     const std::string& strPath) -> std::string
    {
        s_anBaked[0] = nWidth;
        s_anBaked[1] = nHeight;
        return strPath;
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(::testing::Message()
                     << "radius " << c.m_fRadius << " tiling radius " << c.m_fTilingRadius);
        rCylinder.m_fRadius = c.m_fRadius;
        SConverterModel tree;
        SConverterModel::SetInt(tree.pConverters, "Actions:Settings:Resolution", 0);
        ASSERT_TRUE(
            tree.ComputeWithPoints(EyeVec3(0.0f, 0.0f, 1.2f), EyeVec3(0.0f, 0.0f, 1.2f + c.m_fLength)));
        CConversionToolsNode* p = tree.Converter();
        ASSERT_TRUE(p->m_bValidPosition);
        ASSERT_GT(p->m_TilingSkin.m_uiNumVertices, 0u);
        if (c.m_fTilingRadius > 0.0f)
            p->m_fTilingRadius = c.m_fTilingRadius;
        s_anBaked[0] = s_anBaked[1] = 0;
        CCapturedOutput cOutput(false);
        float fAspect = 0.0f;
        EXPECT_EQ(p->BakeRegionMaps(fAspect, "/tmp/never_written.png"), "/tmp/never_written.png");
        // The faceted tube is a little under its radius.
        EXPECT_NEAR(s_anBaked[0], c.m_nWidth, 0.01f * static_cast<float>(c.m_nWidth));
        EXPECT_NEAR(s_anBaked[1], c.m_nHeight, 0.01f * static_cast<float>(c.m_nHeight));
        const std::string strSaid = cOutput.Text();
        EXPECT_EQ(strSaid.find("<alert>The tiling region is far") != std::string::npos,
                  c.m_szAlert != nullptr)
            << strSaid;
        if (c.m_szAlert != nullptr)
            EXPECT_NE(strSaid.find(c.m_szAlert), std::string::npos) << strSaid;
    }
    rCylinder.m_fRadius = fRadius;
    g_pfnBakeConversionTextures = pfnBefore;
}

TEST(ConversionActions, CompanionFilesAreNamedBesideTheMap)
{
    EXPECT_EQ(BakedMapCompanion("/a/b/bark.png", "_Normal"), "/a/b/bark_Normal.png");
    EXPECT_EQ(BakedMapCompanion("/a/b.c/bark", "_Height"), "/a/b.c/bark_Height.");
    EXPECT_EQ(BakedMapCompanion("bark.tar.png", "_AO"), "bark.tar_AO.png");
}

// Several converter nodes, the first holding a captured region (that of a converter on a single mesh, as
// the mesh generator's two nodes capture none): with none selected the bake prints its alert and bakes
// nothing; once that node is selected it bakes.
TEST(ConversionActions, SeveralConvertersNeedOneSelectedToBake)
{
    SConverterModel single;
    ASSERT_TRUE(single.ComputeWithPoints(EyeVec3(0.0f, 0.0f, 2.0f), EyeVec3(0.0f, 0.0f, 6.0f)));
    ASSERT_TRUE(single.Converter()->m_bValidPosition);
    ASSERT_GT(single.Converter()->m_TilingSkin.m_uiNumVertices, 0u);
    SConverterModel tree(2);
    ASSERT_TRUE(tree.Compute());
    ASSERT_EQ(tree.pConverters->GetNodes().size(), 2u);
    CConversionToolsNode* p = tree.Converter();
    p->m_bValidPosition = true;
    p->m_TilingSkin = single.Converter()->m_TilingSkin;
    p->m_aTilingSlices = single.Converter()->m_aTilingSlices;
    static int s_nBakes = 0;
    s_nBakes = 0;
    const TConversionBake pfnBefore = g_pfnBakeConversionTextures;
    g_pfnBakeConversionTextures = [](CNode*, int, int, const std::string& strPath) -> std::string
    {
        ++s_nBakes;
        return strPath;
    };
    float fAspect = 5.0f;
    EXPECT_EQ(p->BakeRegionMaps(fAspect, "/tmp/never_written.png"), "");
    EXPECT_EQ(fAspect, 5.0f);
    EXPECT_EQ(s_nBakes, 0);
    EXPECT_FALSE(p->m_bBakingMaps);

    // Chosen in node editing (the object's own selection; generator editing would choose the generator).
    p->EyeDisplayObject::SetSelected(true);
    ASSERT_TRUE(p->IsSelected());
    EXPECT_EQ(p->BakeRegionMaps(fAspect, "/tmp/never_written.png"), "/tmp/never_written.png");
    EXPECT_EQ(s_nBakes, 1);
    EXPECT_FALSE(p->m_bBakingMaps);
    g_pfnBakeConversionTextures = pfnBefore;
}
