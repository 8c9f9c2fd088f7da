// Skeleton bone records: the recursive passes over the bone tree and the bone elements of node records.

#include "eye/EyeXMLInterface.h"
#include "model/file/BoneRecords.h"
#include "model/file/ModelFileValues.h"

#include <gtest/gtest.h>

namespace
{
TEST(ModelFileBoneRecordsTest, ALoneRootBone)
{
    SBone sRoot;
    sRoot.m_fMass = 2.0f;
    FinishBoneTree(sRoot);
    EXPECT_EQ(sRoot.m_fMassWithChildren, 2.0f);
    EXPECT_EQ(sRoot.m_nNumChildren, 0);
    // The count from CountDescendants includes the bone itself, so it is 1 for a lone bone, while
    // m_nNumChildren is 0.
    EXPECT_EQ(sRoot.CountDescendants(), 1);
    EXPECT_EQ(sRoot.m_nDepth, 0);
}

TEST(ModelFileBoneRecordsTest, PassesOverABoneTree)
{
    // Root with two children; the first has a child of its own.
    std::vector<SBone> vBones(4);
    for (size_t i = 0; i < vBones.size(); ++i)
    {
        vBones[i].m_nId = static_cast<int32_t>(i);
        // The masses are 1, 2, 3 and 4, so each sum of a subtree can be told apart.
        vBones[i].m_fMass = static_cast<float>(i + 1);
    }
    // Children are plain pointers into the vector, so it must not grow or be reordered once they
    // are set.
    vBones[0].m_aChildren = {&vBones[1], &vBones[2]};
    vBones[1].m_aChildren = {&vBones[3]};
    FinishBoneTree(vBones[0]);
    // m_nNumChildren counts the whole subtree and not just direct children: the root has two
    // children and one grandchild, hence 3.
    EXPECT_EQ(vBones[0].m_nNumChildren, 3);
    EXPECT_EQ(vBones[1].m_nNumChildren, 1);
    EXPECT_EQ(vBones[2].m_nNumChildren, 0);
    EXPECT_EQ(vBones[3].m_nNumChildren, 0);
    EXPECT_EQ(vBones[3].m_nDepth, 2);
    EXPECT_EQ(vBones[2].m_nDepth, 1);
    // Each sum includes the bone's own mass: 1 + 2 + 3 + 4 = 10 for the root, and 2 + 4 = 6 for
    // its first child.
    EXPECT_EQ(vBones[0].m_fMassWithChildren, 10.0f);
    EXPECT_EQ(vBones[1].m_fMassWithChildren, 6.0f);
}

TEST(ModelFileBoneRecordsTest, BoneElementsWriteAndReadBack)
{
    std::vector<SBone> vBones(2);
    vBones[0].m_nId = 0;
    vBones[1].m_nId = 5;
    vBones[1].m_nParentId = 0;
    vBones[1].m_vStart = EyeVec3(1.0f, 2.0f, 3.0f);
    vBones[1].m_vEnd = EyeVec3(1.0f, 2.0f, 4.5f);
    vBones[1].m_fRadius = 0.25f;
    vBones[1].m_fMass = 3.0f;
    // The other bone is left at its default, so the text must hold both a false and a true value.
    vBones[1].m_bBreakable = false;
    EyeMasterXMLInterface xml;
    xml.NewDocument("Node", std::string());
    WriteBonesXml(xml, vBones);
    // Writing has to leave the interface on the node element where it began. The read below starts
    // from that same place.
    EXPECT_EQ(xml.GetName(), "Node");
    const std::string strText = xml.SaveToString();
    EXPECT_NE(strText.find("<Bones Count=\"2\">"), std::string::npos);
    EXPECT_NE(strText.find("<Bone ID=\"5\">"), std::string::npos);
    EXPECT_NE(strText.find("<Breakable>false</Breakable>"), std::string::npos);
    EXPECT_NE(strText.find("<Breakable>true</Breakable>"), std::string::npos);
    // The match includes line breaks and tabs, so it fixes the nesting depth as well as the number
    // format: 1.0f is written as 1.
    EXPECT_NE(strText.find("<Start>\n\t\t\t\t<X>1</X>\n\t\t\t\t<Y>2</Y>\n\t\t\t\t<Z>3</Z>"), std::string::npos);

    std::vector<SBone> vRead;
    ASSERT_TRUE(ReadBonesXml(xml, vRead));
    ASSERT_EQ(vRead.size(), 2u);
    EXPECT_EQ(vRead[1].m_nId, 5);
    EXPECT_EQ(vRead[1].m_vEnd.z, 4.5f);
    EXPECT_EQ(vRead[1].m_fRadius, 0.25f);
    EXPECT_FALSE(vRead[1].m_bBreakable);
    EXPECT_TRUE(vRead[0].m_bBreakable);
}

TEST(ModelFileBoneRecordsTest, DamagedBoneListsAreRefusedWhole)
{
    struct SCase
    {
        const char* m_szName;
        const char* m_szText;
    };
    const SCase asCases[] = {
        {"more bones than counted", "<Node><Bones Count=\"1\"><Bone ID=\"0\"/><Bone ID=\"1\"/></Bones></Node>"},
        {"fewer bones than counted", "<Node><Bones Count=\"3\"><Bone ID=\"0\"/></Bones></Node>"},
        {"absurd count", "<Node><Bones Count=\"2000000000\"><Bone ID=\"0\"/></Bones></Node>"},
        {"no count", "<Node><Bones><Bone ID=\"0\"/></Bones></Node>"},
        {"damaged number", "<Node><Bones Count=\"1\"><Bone ID=\"0\"><Radius>wide</Radius></Bone></Bones></Node>"},
        {"negative depth", "<Node><Bones Count=\"1\"><Bone ID=\"0\"><Depth>-2</Depth></Bone></Bones></Node>"},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        EyeMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString(sCase.m_szText));
        // The output starts with one bone of ID 42, so a refused read that had already cleared or
        // partly filled the list would be noticed.
        std::vector<SBone> vBones(1);
        vBones[0].m_nId = 42;
        SReadDamage sDamage;
        {
            // The scope ties the damage record to this read and ends with the block, before the
            // count is looked at.
            CReadDamageScope cScope(sDamage);
            EXPECT_FALSE(ReadBonesXml(xml, vBones));
        }
        // Returning false is not enough: the read must also have recorded the damage.
        EXPECT_GT(sDamage.m_nCount, 0);
        ASSERT_EQ(vBones.size(), 1u);
        EXPECT_EQ(vBones[0].m_nId, 42);
        // A refused read must also return to the node element, so that reading the rest of the
        // node could go on from there.
        EXPECT_EQ(xml.GetName(), "Node");
    }
}
} // namespace
