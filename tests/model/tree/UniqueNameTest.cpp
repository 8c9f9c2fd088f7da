// Unique names of new forces and generators.

#include "tests/model/tree/TreeModelQueryFixture.h"

namespace
{
struct SNameCase
{
    const char* m_szWanted;
    std::vector<std::string> m_vPresent;
    const char* m_szExpected;
};

class CUniqueNameTest : public CTreeModelTest
{
};

TEST_F(CUniqueNameTest, ForceNamesCountUpOnAClash)
{
    const SNameCase aCases[] = {
        {"Force", {}, "Force"},
        {"Force", {"Force"}, "Force 2"},
        {"Force", {"Force", "Force 2"}, "Force 3"},
        // The list is searched again from the start after every change.
        {"Force", {"Force 3", "Force 2", "Force"}, "Force 4"},
        {"Camera 9", {"Camera 9"}, "Camera 10"},
        {"Branch2", {"Branch2"}, "Branch2 2"},
        {"7", {"7"}, "8"},
        {"Wind -1", {"Wind -1"}, "Wind 0"},
        // A trailing space is an empty last word: "2" follows it after a second space.
        {"Leaves ", {"Leaves "}, "Leaves  2"},
        // A double space keeps its empty word.
        {"Big  Force", {"Big  Force"}, "Big  Force 2"},
        // Names compare exactly, case included.
        {"Force", {"force"}, "Force"},
    };
    for (const SNameCase& rCase : aCases)
    {
        SCOPED_TRACE(std::string("[") + rCase.m_szWanted + "]");
        for (const std::string& strName : rCase.m_vPresent)
            AddForce(strName, 0);
        EXPECT_EQ(m_pModel->MakeUniqueObjectName(rCase.m_szWanted, nullptr), rCase.m_szExpected);
        for (CForceObject* pForce : m_pModel->m_vForces)
            delete pForce;
        m_pModel->m_vForces.clear();
    }
}

TEST_F(CUniqueNameTest, TheForceBeingNamedIsNoClash)
{
    CForceObject* pForce = AddForce("Force", 0);
    EXPECT_EQ(m_pModel->MakeUniqueObjectName("Force", pForce), "Force");
    AddForce("Force 2", 0);
    EXPECT_EQ(m_pModel->MakeUniqueObjectName("Force 2", pForce), "Force 3");
}

TEST_F(CUniqueNameTest, PastedGeneratorNamesCountUpAndAGeneratorKeepsItsOwnName)
{
    AddGenerator(m_cBranchKind, m_pTree, "Leaves");
    AddGenerator(m_cBranchKind, m_pTree, "Leaves 2");
    EXPECT_EQ(m_pModel->MakeUniqueGeneratorName("Leaves", nullptr), "Leaves 3");

    CGenerator* pPasted = AddGenerator(m_cBranchKind, m_pTree, "Leaves 3");
    EXPECT_EQ(m_pModel->MakeUniqueGeneratorName("Leaves 3", pPasted), "Leaves 3");
    // Its own current name is free for it.
    EXPECT_EQ(m_pModel->MakeUniqueGeneratorName("Leaves 2", pPasted), "Leaves 3");
    EXPECT_EQ(m_pModel->MakeUniqueGeneratorName("Leaves 2", nullptr), "Leaves 4");
    // Forces and generators are separate lists.
    AddForce("Trunk", 0);
    EXPECT_EQ(m_pModel->MakeUniqueGeneratorName("Trunk", nullptr), "Trunk");
}

// A force shares the model's name space with the generators: renaming one to a generator's name (as a
// type change does) numbers it.
TEST_F(CUniqueNameTest, AForceTakesNoGeneratorsName)
{
    AddGenerator(m_cBranchKind, m_pTree, "Twist");
    CForceObject* pForce = AddForce("Force", 0);
    pForce->SetName("Twist");
    EXPECT_EQ(pForce->GetName(), "Twist 2");
    pForce->SetName("Force");
    EXPECT_EQ(pForce->GetName(), "Force");
}
} // namespace
