// The header blocks of the model file (tree information, statistics, collision-dialog, draw-flag and
// quick-save settings) and the rules of single object records.

#include "tests/model/file/TreeDocumentTestSupport.h"

#include "generators/spine/StartNode.h"
#include "model/file/ModelFileValues.h"

#include <QDate>

namespace
{
// The names of the cursor's children (the cursor returns to where it was).
std::vector<std::string> ChildNamesOf(EyeMasterXMLInterface& xml)
{
    std::vector<std::string> vNames;
    if (xml.FirstChild())
    {
        do
            vNames.push_back(xml.GetName());
        while (xml.NextSibling());
        xml.Parent();
    }
    return vNames;
}

class ModelFileHeaderTest : public CTreeDocumentTestBase
{
  protected:
    // A document with only the root element, the cursor on it.
    void NewXml(EyeMasterXMLInterface& xml) { m_pDocument->WriteHeader(xml); }
};

TEST_F(ModelFileHeaderTest, TreeInfoCarriesTheRootRecordWithTheSaveFigures)
{
    CStartNode* pRoot = dynamic_cast<CStartNode*>(Model().m_pRootNode);
    ASSERT_NE(pRoot, nullptr);
    pRoot->m_mapTreeInfo = {{"b", "small"}, {"B", "capital"}, {"Date", "my date"}, {"Species", "Oak"}};
    Model().m_sModelStatistics.m_anPrimitives[0] = 800;
    Model().m_sModelStatistics.m_anPrimitives[8] = 51;
    // A kind that is not one of the triangle counters does not count.
    Model().m_sModelStatistics.m_anPrimitives[2] = 1000;
    Model().m_sModelStatistics.m_nGeometryForcePrimitives = 10;

    EyeMasterXMLInterface xml;
    NewXml(xml);
    m_pDocument->WriteTreeInfo(xml);
    m_pDocument->WriteStatistics(xml);
    EXPECT_EQ(xml.GetName(), "Grovix");
    ASSERT_TRUE(xml.EnterChild("TreeInfo"));
    std::vector<std::pair<std::string, std::string>> vItems;
    ASSERT_TRUE(xml.FirstChild());
    do
        vItems.emplace_back(xml.ReadStringAttribute("Key", ""), xml.ReadStringAttribute("Value", ""));
    while (xml.NextSibling());
    const std::string strToday = QDate::currentDate().toString(Qt::TextDate).toStdString();
    const std::vector<std::pair<std::string, std::string>> vExpected = {
        {"B", "capital"},        {"Date", strToday},        {"Polygons", "1k"},
        {"PolygonsAccurate", "861"}, {"Species", "Oak"}, {"Vurudiz", "Grovix Vurudiz 9.3.0"},
        {"b", "small"}};
    EXPECT_EQ(vItems, vExpected);
    // The root node's own record is not touched.
    EXPECT_EQ(pRoot->m_mapTreeInfo.at("Date"), "my date");
    xml.GoToBase();
    ASSERT_TRUE(xml.EnterChild("Statistics"));
    EXPECT_EQ(xml.ReadInt("TotalTriangles", -1), 861);
}

TEST_F(ModelFileHeaderTest, SettingsBlocksReadWhatIsThereAndKeepTheRest)
{
    // Quick-save entries without a type or options are dropped; a file with the block replaces the map.
    m_pDocument->m_mapQuickSaveSettings = {{"old", "kept until a block is read"}};
    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString("<Grovix><QuickSaveSettings2><QuickSave Type=\"@@@\" Options=\"x\"/>"
                                   "<QuickSave Type=\"fbx\"/><Other Type=\"a\" Options=\"b\"/>"
                                   "<QuickSave Type=\"gx\" Options=\"o=1\"/></QuickSaveSettings2></Grovix>"));
    m_pDocument->SerializeQuickSaveSettings(xml, false);
    EXPECT_EQ(m_pDocument->m_mapQuickSaveSettings, (std::map<std::string, std::string>{{"gx", "o=1"}}));
    EXPECT_EQ(xml.GetName(), "Grovix");
    ASSERT_TRUE(xml.LoadFromString("<Grovix/>"));
    m_pDocument->SerializeQuickSaveSettings(xml, false);
    EXPECT_EQ(m_pDocument->m_mapQuickSaveSettings.size(), 1u);

    // Draw flags: kept without the block, 6687 for an empty block, the stored word otherwise.
    Model().m_uiDrawFlags = 99;
    ASSERT_TRUE(xml.LoadFromString("<Grovix><DrawFlags>5</DrawFlags></Grovix>"));
    m_pDocument->SerializeDrawFlags(xml, false);
    EXPECT_EQ(Model().m_uiDrawFlags, 99u);
    ASSERT_TRUE(xml.LoadFromString("<Grovix><DrawFlags8/></Grovix>"));
    m_pDocument->SerializeDrawFlags(xml, false);
    EXPECT_EQ(Model().m_uiDrawFlags, 6687u);
    ASSERT_TRUE(xml.LoadFromString("<Grovix><DrawFlags8><DrawFlags>12</DrawFlags></DrawFlags8></Grovix>"));
    m_pDocument->SerializeDrawFlags(xml, false);
    EXPECT_EQ(Model().m_uiDrawFlags, 12u);

    // Collision settings: missing keys keep their values; "ClearExisting" is true only for the byte 1.
    SCollisionGenerationSettings& s = Model().m_sCollisionGenerationSettings;
    s.m_bClearExisting = 2;
    NewXml(xml);
    m_pDocument->SerializeCollisionDialogSettings(xml, true);
    ASSERT_TRUE(xml.EnterChild("GenerateCollisionDialog8"));
    EXPECT_EQ(xml.ReadString("ClearExisting", ""), "false");
    ASSERT_TRUE(xml.LoadFromString("<Grovix><GenerateCollisionDialog8><LeafSpheres>9</LeafSpheres>"
                                   "<ClearExisting>TRUE</ClearExisting></GenerateCollisionDialog8></Grovix>"));
    s.m_nBranchCapsules = 7;
    m_pDocument->SerializeCollisionDialogSettings(xml, false);
    EXPECT_EQ(s.m_nLeafSpheres, 9);
    EXPECT_EQ(s.m_nBranchCapsules, 7);
    EXPECT_EQ(s.m_bClearExisting, 1);
}

TEST_F(ModelFileHeaderTest, RecordsRefuseNestedWritesAndTemplatesLeaveOutModelAssets)
{
    CGenerator* pBranch = AddGenerator("Branch", Model().FindTreeGenerator(), "Branch");
    struct SCase
    {
        const char* m_szName;
        int32_t m_nValue;
        const char* m_szWritten;
    };
    const SCase asCases[] = {{"Displacement:Bark:Source", 5, "-2"},
                             {"Displacement:Moss:Source", 0, "0"},
                             {"Displacement:Lichen:Source", -1, "-1"},
                             {"Displacement:Bark:Strength", 5, "5"}};
    for (const SCase& sCase : asCases)
        pBranch->CreateProperty(sCase.m_szName, EyeProperty::eInteger, true)->SetInt(sCase.m_nValue);

    EyeMasterXMLInterface xml;
    NewXml(xml);
    m_pDocument->WriteObject(pBranch, xml, 1, true);
    // Objects other than generators and links are no part of a template.
    m_pDocument->WriteObject(Model().m_pRootNode, xml, 0, true);
    m_pDocument->WriteObject(m_pDocument.get(), xml, 0, true);
    EXPECT_EQ(ChildNamesOf(xml), (std::vector<std::string>{"Generators"}));
    ASSERT_TRUE(xml.EnterChild("Generators"));
    ASSERT_TRUE(xml.EnterChild("Generator"));
    EXPECT_EQ(xml.ReadInt("Level", -1), 2);
    ASSERT_TRUE(xml.EnterChild("Properties"));
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        bool bFound = false;
        ASSERT_TRUE(xml.FirstChild());
        do
        {
            if (xml.ReadString("Name", "") == sCase.m_szName)
            {
                bFound = true;
                EXPECT_EQ(xml.ReadString("Value", ""), sCase.m_szWritten);
            }
        } while (xml.NextSibling());
        xml.Parent();
        EXPECT_TRUE(bFound);
    }

    // A write while another runs is refused and writes nothing.
    NewXml(xml);
    m_pDocument->m_bSerializerBusy = true;
    CCapturedOutput cOutput(false);
    m_pDocument->WriteObject(pBranch, xml, 0, false);
    m_pDocument->m_bSerializerBusy = false;
    EXPECT_EQ(cOutput.Text(), "<error>Serializer should not be used during another serialization.\n");
    EXPECT_TRUE(ChildNamesOf(xml).empty());
}

} // namespace
