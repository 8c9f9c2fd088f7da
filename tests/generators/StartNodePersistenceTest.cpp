// The root's model-file record: the ground radius, the level-of-detail and file settings it writes for
// other readers, and the tree information it writes and reads back.

#include "StartNodeTestSupport.h"

#include "eye/EyeXMLInterface.h"

#include <gtest/gtest.h>

using namespace StartNodeTest;

namespace
{
// The cursor ends where it started. Parent undoes the step of FirstChild and is skipped when there
// was no child, since it would then climb out of the caller's element.
std::vector<std::string> ChildNames(EyeXMLInterface& xml)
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

// A document whose root element is the root node's object element.
void LoadObject(EyeMasterXMLInterface& xml, const std::string& strBody)
{
    // A failed ASSERT leaves this helper only, not the calling test. The macro also needs a
    // function that returns void.
    ASSERT_TRUE(xml.LoadFromString("<Object>" + strBody + "</Object>"));
    ASSERT_EQ(xml.GetName(), "Object");
}
} // namespace

TEST(StartNodePersistence, SavesItsElementsAfterTheBaseRecordWithEditsApplied)
{
    CStartNode cNode;
    cNode.m_fRadius = 12.5f;
    cNode.SetDerivedInt(CStartNode::eLodEnabled, 1);
    cNode.SetDerivedFloat(CStartNode::eLodNear, 100.0f);
    cNode.SetDerivedFloat(CStartNode::eLodFar, 300.0f);
    cNode.SetDerivedFloat(CStartNode::eLodBillboardStart, 400.0f);
    cNode.SetDerivedFloat(CStartNode::eLodBillboardEnd, 500.0f);
    cNode.SetDerivedInt(CStartNode::eFileEmbedGeometry, 0);
    // A node edit adds 25 to the near distance; a Boolean edit code 2 turns LOD off.
    cNode.m_vEdits.resize(2);
    // The near distance is saved as 100 + 25 = 125, not as the stored 100.
    cNode.m_vEdits[0].SetOffsetFloat(25.0f);
    // The index points into m_vEdits, so the vector has to be large enough before a record refers
    // to it.
    cNode.m_pDerivedValues[CStartNode::eLodNear].m_nEditIndex = 0;
    cNode.m_vEdits[1].SetOffsetInt(2);
    cNode.m_pDerivedValues[CStartNode::eLodEnabled].m_nEditIndex = 1;

    EyeMasterXMLInterface xml;
    xml.NewDocument("Object", "");
    cNode.Save(&xml);
    // Save must come back to the object element, since the reads below look among the children of
    // the current element.
    ASSERT_EQ(xml.GetName(), "Object");

    const std::vector<std::string> vNames = ChildNames(xml);
    const std::vector<std::string> vOwn = {"m_fRadius",    "LOD_enabled", "LOD_near",         "LOD_far",
                                           "LOD_BB_start", "LOD_BB_end",  "GeometryEmbedded", "TreeInfo"};
    ASSERT_GE(vNames.size(), vOwn.size());
    // Only the last eight names are compared, because the base record comes first and may hold any
    // number of elements. The size check above keeps the subtraction from passing the beginning.
    EXPECT_EQ(std::vector<std::string>(vNames.end() - static_cast<long>(vOwn.size()), vNames.end()), vOwn);

    // Each default passed to these reads differs from the expected value, so a missing element
    // fails too.
    EXPECT_FLOAT_EQ(xml.ReadFloat("m_fRadius", -1.0f), 12.5f);
    EXPECT_FALSE(xml.ReadBool("LOD_enabled", true));
    EXPECT_FLOAT_EQ(xml.ReadFloat("LOD_near", -1.0f), 125.0f);
    EXPECT_FLOAT_EQ(xml.ReadFloat("LOD_far", -1.0f), 300.0f);
    EXPECT_FLOAT_EQ(xml.ReadFloat("LOD_BB_start", -1.0f), 400.0f);
    EXPECT_FLOAT_EQ(xml.ReadFloat("LOD_BB_end", -1.0f), 500.0f);
    EXPECT_FALSE(xml.ReadBool("GeometryEmbedded", true));
}

TEST(StartNodePersistence, EmptyTreeInfoWritesAnEmptyElementAndLoadsEmpty)
{
    CStartNode cNode;
    EyeMasterXMLInterface xml;
    xml.NewDocument("Object", "");
    cNode.Save(&xml);
    // The element is written even when the map is empty.
    ASSERT_TRUE(xml.EnterChild("TreeInfo"));
    EXPECT_TRUE(ChildNames(xml).empty());
    xml.Parent();

    CStartNode cLoaded;
    // This entry tells replacing from merging: a Load that only added items would keep it.
    cLoaded.m_mapTreeInfo["stale"] = "entry";
    cLoaded.Load(&xml);
    EXPECT_TRUE(cLoaded.m_mapTreeInfo.empty());
}

TEST(StartNodePersistence, TreeInfoRoundTripsInKeyOrder)
{
    CStartNode cNode;
    cNode.m_fRadius = 3.25f;
    // Byte order puts capitals first, "A" being 65 and "a" 97, so "Author" precedes "a" and "b".
    // Its value carries markup characters and quotes that must survive escaping.
    cNode.m_mapTreeInfo = {{"b", "second"}, {"Author", "Jo <&> \"Q\""}, {"a", "first"}};
    EyeMasterXMLInterface xml;
    xml.NewDocument("Object", "");
    cNode.Save(&xml);

    // Items are written in ascending byte order of their keys.
    ASSERT_TRUE(xml.EnterChild("TreeInfo"));
    std::vector<std::string> vKeys;
    ASSERT_TRUE(xml.FirstChild());
    do
    {
        EXPECT_EQ(xml.GetName(), "Item");
        vKeys.push_back(xml.ReadStringAttribute("Key", ""));
    } while (xml.NextSibling());
    xml.Parent();
    // The first call climbs from the last item to "TreeInfo", this one to the object element,
    // which SaveToString and the later Load start from.
    xml.Parent();
    EXPECT_EQ(vKeys, (std::vector<std::string>{"Author", "a", "b"}));

    // Through text and back.
    EyeMasterXMLInterface copy;
    // Going through text brings escaping and parsing into the test; loading straight from xml
    // would skip both.
    ASSERT_TRUE(copy.LoadFromString(xml.SaveToString()));
    CStartNode cLoaded;
    cLoaded.Load(&copy);
    EXPECT_EQ(cLoaded.m_mapTreeInfo, cNode.m_mapTreeInfo);
    EXPECT_FLOAT_EQ(cLoaded.m_fRadius, 3.25f);
    EXPECT_FLOAT_EQ(cLoaded.GetLength(), 3.251f);
}

TEST(StartNodePersistence, LoadKeepsTheLaterOfTwoItemsAndDropsIncompleteOnes)
{
    EyeMasterXMLInterface xml;
    // "Note" is skipped for its element name although it has both attributes. "Species" comes
    // twice, so "Beech" replaces "Oak". The item "Empty" counts as having no value.
    LoadObject(xml, "<m_fRadius>2</m_fRadius>"
                    "<TreeInfo>"
                    "<Item Key=\"Species\" Value=\"Oak\"/>"
                    "<Note Key=\"Ignored\" Value=\"x\"/>"
                    "<Item Key=\"\" Value=\"no key\"/>"
                    "<Item Key=\"Empty\" Value=\"\"/>"
                    "<Item Value=\"no key attribute\"/>"
                    "<Item Key=\"Species\" Value=\"Beech\"/>"
                    "<Item Key=\"Age\" Value=\"40\"/>"
                    "</TreeInfo>"
                    "<After>7</After>");
    CStartNode cNode;
    cNode.Load(&xml);
    // An empty key is a key like any other; an item without a key attribute or without a value is dropped.
    EXPECT_EQ(cNode.m_mapTreeInfo,
              (std::map<std::string, std::string>{{"", "no key"}, {"Age", "40"}, {"Species", "Beech"}}));
    EXPECT_FLOAT_EQ(cNode.m_fRadius, 2.0f);
    // The cursor is back on the object element.
    EXPECT_EQ(xml.GetName(), "Object");
    // "After" follows "TreeInfo", so it can be read only if Load has left the items again.
    EXPECT_EQ(xml.ReadInt("After", 0), 7);
}

TEST(StartNodePersistence, LoadWithoutTheElementsGivesTheDefaults)
{
    EyeMasterXMLInterface xml;
    LoadObject(xml, "<Other>1</Other>");
    CStartNode cNode;
    // A used node must not carry anything over: the absent element turns 9 into 0.
    cNode.m_fRadius = 9.0f;
    cNode.m_mapTreeInfo["old"] = "value";
    cNode.Load(&xml);
    EXPECT_FLOAT_EQ(cNode.m_fRadius, 0.0f);
    EXPECT_TRUE(cNode.m_mapTreeInfo.empty());
    EXPECT_FLOAT_EQ(cNode.GetLength(), 0.001f);
    EXPECT_EQ(xml.GetName(), "Object");

    // An empty "TreeInfo" element as well.
    EyeMasterXMLInterface xmlEmpty;
    LoadObject(xmlEmpty, "<TreeInfo/>");
    // The map was emptied by the first Load, so it needs a new entry for this check to mean
    // anything.
    cNode.m_mapTreeInfo["old"] = "value";
    cNode.Load(&xmlEmpty);
    EXPECT_TRUE(cNode.m_mapTreeInfo.empty());
    EXPECT_EQ(xmlEmpty.GetName(), "Object");
}

TEST(StartNodePersistence, SavedLevelOfDetailFollowsTheGenerator)
{
    SRootGraph g;
    g.SetBool(CStartNode::eLodEnabled, true);
    g.SetReal(CStartNode::eLodFar, 650.0);
    EyeMasterXMLInterface xml;
    xml.NewDocument("Object", "");
    g.m_pRoot->Save(&xml);
    EXPECT_TRUE(xml.ReadBool("LOD_enabled", false));
    EXPECT_FLOAT_EQ(xml.ReadFloat("LOD_far", 0.0f), 650.0f);
    // The near distance and the embedding switch were not set here, so 100 and true are the
    // generator's defaults, which the node has taken over and saved.
    EXPECT_FLOAT_EQ(xml.ReadFloat("LOD_near", 0.0f), 100.0f);
    EXPECT_TRUE(xml.ReadBool("GeometryEmbedded", false));
}
