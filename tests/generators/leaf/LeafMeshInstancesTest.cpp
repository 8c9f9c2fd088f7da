// What a leaf mesh tells about itself beyond its geometry: its name and editor colour, and its
// instance record filed by material.

#include "tests/generators/leaf/LeafMeshTestSupport.h"

#include "assets/Assets.h"
#include "model/graph/Generator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

TEST(LeafMeshIdentity, NameAndEditorColour)
{
    // The leaf is built on its own, with no model or generator around it, so its names and colour
    // must come from the kind itself.
    CLeafMeshNode cLeaf;
    EXPECT_EQ(cLeaf.GetTypeName(), "Leaf mesh");
    EXPECT_EQ(cLeaf.GetClassName(), "Leaf Mesh");
    float afColor[4] = {};
    cLeaf.GetKindColor(afColor, nullptr);
    const float afExpected[4] = {140.0f / 255.0f, 170.0f / 255.0f, 107.0f / 255.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(afColor[i], afExpected[i]) << i;
}

// Three leaves are computed and only the last gets another material, so two records are expected
// under the generator's name and one under the material's.
TEST(LeafMeshInstances, OneRecordPerLeafUnderTheGeneratorOrTheOverriddenMaterial)
{
    LeafMeshTest::SLeafModel tree(3);
    ASSERT_TRUE(tree.Compute());
    const std::vector<CLeafMeshNode*> vLeaves = tree.Leaves();
    ASSERT_EQ(vLeaves.size(), 3u);
    CAssets* pAssets = tree.model.GetAssets();
    ASSERT_NE(pAssets, nullptr);
    constexpr int32_t c_nOtherMaterial = 77;
    // The id has to be registered with a name, because that name is the key looked up in the map
    // below.
    pAssets->AddMaterial("Autumn leaf", c_nOtherMaterial);

    // The last leaf's "Leaves:Type" edit picks another material.
    CLeafMeshNode* pEdited = vLeaves.back();
    pEdited->m_vEdits.emplace_back();
    pEdited->m_vEdits.back().SetOffsetInt(c_nOtherMaterial);
    // A node value refers to its edit by index in m_vEdits, so the index is taken after the
    // append: a first edit gets 0.
    pEdited->m_aNodeValues[CLeafMeshNode::eType].m_nEditIndex = static_cast<int16_t>(pEdited->m_vEdits.size() - 1);

    std::map<std::string, std::vector<std::vector<float>>> mapInstances;
    // This entry must survive, which shows that collecting adds to the map without clearing it.
    mapInstances["Earlier"].push_back({1.0f});
    for (CLeafMeshNode* pLeaf : vLeaves)
        pLeaf->CollectInstancesByMaterial(mapInstances);

    const std::string strMaterial = pAssets->GetMaterialName(c_nOtherMaterial);
    ASSERT_FALSE(strMaterial.empty());
    // The size is checked before the lookups below, since operator[] would insert a missing key.
    ASSERT_EQ(mapInstances.size(), 3u);
    EXPECT_EQ(mapInstances["Earlier"].size(), 1u);
    ASSERT_EQ(mapInstances[tree.pLeaves->GetName()].size(), 2u);
    ASSERT_EQ(mapInstances[strMaterial].size(), 1u);

    struct SCase
    {
        CLeafMeshNode* pLeaf;
        const std::vector<float>* pRecord;
    };
    // Records hold no leaf identity, so the pairing relies on the order in which the leaves were
    // collected.
    const SCase aCases[] = {{vLeaves[0], &mapInstances[tree.pLeaves->GetName()][0]},
                            {vLeaves[1], &mapInstances[tree.pLeaves->GetName()][1]},
                            {pEdited, &mapInstances[strMaterial][0]}};
    for (const SCase& c : aCases)
    {
        const std::vector<float>& r = *c.pRecord;
        ASSERT_EQ(r.size(), 13u);
        EXPECT_EQ(r[0], c.pLeaf->m_vLeafPosition.x);
        EXPECT_EQ(r[1], c.pLeaf->m_vLeafPosition.y);
        EXPECT_EQ(r[2], c.pLeaf->m_vLeafPosition.z);
        for (int nRow = 0; nRow < 3; ++nRow)
        {
            // Row n fills slots 3 + 3n to 5 + 3n; row 2 takes 9 to 11, leaving 12 for the size.
            const EyeVec3 v = c.pLeaf->m_matStartFrame.GetRow(nRow);
            EXPECT_EQ(r[3 + 3 * nRow], v.x);
            EXPECT_EQ(r[4 + 3 * nRow], v.y);
            EXPECT_EQ(r[5 + 3 * nRow], v.z);
        }
        EXPECT_FLOAT_EQ(r[12], c.pLeaf->m_fLeafSize / 3.0f);
        // Without this, a zero size would match a zero record unnoticed.
        EXPECT_GT(c.pLeaf->m_fLeafSize, 0.0f);
    }
    // Different leaves give different records.
    EXPECT_NE(mapInstances[tree.pLeaves->GetName()][0], mapInstances[tree.pLeaves->GetName()][1]);
}
