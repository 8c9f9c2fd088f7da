// Asset choice lists of generators made by reads (open, paste, undo): a read fills each new generator's
// lists as it creates it and checks the values of all generators against the library once it is done,
// so the last generator read is checked as much as the first.

#include "tests/model/file/TreeDocumentTestSupport.h"
#include "tests/model/graph/AssetChoiceTestSupport.h"

namespace
{
using AssetTest::CAssetNode;
using AssetTest::SFakeAssets;

class ReadChoiceListTest : public CTreeDocumentTestBase
{
  protected:
    void SetUp() override
    {
        CTreeDocumentTestBase::SetUp();
        Model().AddNodeTemplate(new CAssetNode);
    }

    // Three leaf generators below the Tree generator, the bark material of each set to the given ids.
    void AddLeafGenerators(const std::vector<int32_t>& vBark)
    {
        for (size_t i = 0; i < vBark.size(); ++i)
        {
            CGenerator* pGenerator =
                AddGenerator("TestLeaves", Model().FindTreeGenerator(), "Leaves " + std::to_string(i + 1));
            ASSERT_NE(pGenerator, nullptr);
            pGenerator->FindProperty("Leaves:Bark")->SetInt(vBark[i]);
        }
    }

    std::vector<CGenerator*> LeafGenerators()
    {
        std::vector<CGenerator*> vLeaves;
        for (CGenerator* pGenerator : Model().m_vGenerators)
        {
            if (pGenerator->FindProperty("Leaves:Bark") != nullptr)
                vLeaves.push_back(pGenerator);
        }
        return vLeaves;
    }

    static std::vector<int32_t> ChoiceValues(CGenerator* pGenerator, const std::string& strProperty)
    {
        std::vector<std::string> vNames;
        std::vector<int32_t> vValues;
        EyeProperty* pProperty = pGenerator->FindProperty(strProperty);
        if (pProperty == nullptr || !pProperty->GetChoices(vNames, vValues))
            return {};
        return vValues;
    }

    // Every leaf generator offers exactly the library's materials, displacements and meshes.
    void ExpectLibraryChoices(const std::string& strWhen)
    {
        std::vector<int32_t> vMaterials = {0};
        for (const auto& entry : m_sAssets.m_vMaterials)
            vMaterials.push_back(entry.second);
        std::vector<int32_t> vDisplacements = {-2, -3};
        for (const auto& entry : m_sAssets.m_vDisplacements)
            vDisplacements.push_back(entry.second);
        std::vector<int32_t> vMeshes = {0};
        for (const auto& entry : m_sAssets.m_vMeshes)
            vMeshes.push_back(entry.second);
        for (CGenerator* pGenerator : LeafGenerators())
        {
            SCOPED_TRACE(strWhen + ", " + pGenerator->GetName());
            EXPECT_EQ(ChoiceValues(pGenerator, "Leaves:Bark"), vMaterials);
            EXPECT_EQ(ChoiceValues(pGenerator, "Leaves:Displacement"), vDisplacements);
            EXPECT_EQ(ChoiceValues(pGenerator, "Leaves:Shape"), vMeshes);
        }
    }

    static int32_t Bark(CGenerator* pGenerator) { return pGenerator->FindProperty("Leaves:Bark")->GetInt(); }

    SFakeAssets m_sAssets;
};

TEST_F(ReadChoiceListTest, OpeningChecksEveryGeneratorAgainstTheLibrary)
{
    // The material 7 is used by the first and the last generator the file holds.
    AddLeafGenerators({7, 5, 7});
    const std::string strPath = Path("leaves.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));

    // The library has lost "Needle" (7) and gained a material and a mesh by the time the file opens.
    m_sAssets.m_vMaterials = {{"Bark", 5}, {"Leaf", 6}, {"Moss", 8}};
    m_sAssets.m_vMeshes = {{"Twig", 3}, {"Cone", 4}, {"Burr", 9}};
    ASSERT_TRUE(m_pDocument->Open(strPath, false));
    const std::vector<CGenerator*> vLeaves = LeafGenerators();
    ASSERT_EQ(vLeaves.size(), 3u);
    ExpectLibraryChoices("after opening");
    EXPECT_EQ(Bark(vLeaves[0]), 0);
    EXPECT_EQ(Bark(vLeaves[1]), 5);
    EXPECT_EQ(Bark(vLeaves[2]), 0) << "the last generator read is checked too";

    // A generator made after the read is given the same lists.
    m_sAssets.m_vDisplacements.push_back({"Ridged", 13});
    AddLeafGenerators({8});
    ExpectLibraryChoices("after adding a generator");
}

TEST_F(ReadChoiceListTest, PastedAndRestoredGeneratorsGetTheLibrarysChoices)
{
    AddLeafGenerators({5, 6});
    const std::vector<CGenerator*> vOriginals = LeafGenerators();
    ASSERT_EQ(vOriginals.size(), 2u);

    // Paste after the library changed: the copies and the generators already there follow it, and the
    // copy of a generator using the material that went is set to none.
    m_sAssets.m_vMaterials = {{"Bark", 5}, {"Moss", 8}};
    m_sAssets.m_vMeshes = {{"Cone", 4}};
    for (CGenerator* pGenerator : vOriginals)
        pGenerator->SetSelected(true);
    m_pDocument->Duplicate();
    m_pDocument->FlushPendingUndo();
    std::vector<CGenerator*> vLeaves = LeafGenerators();
    ASSERT_EQ(vLeaves.size(), 4u);
    ExpectLibraryChoices("after pasting");
    EXPECT_EQ(Bark(vLeaves[2]), 5);
    EXPECT_EQ(Bark(vLeaves[3]), 0);

    // Undoing the paste and redoing it re-creates the copies from their snapshot.
    m_sAssets.m_vDisplacements = {{"Smooth", 12}};
    m_pDocument->Undo();
    ASSERT_EQ(LeafGenerators().size(), 2u);
    m_pDocument->Redo();
    vLeaves = LeafGenerators();
    ASSERT_EQ(vLeaves.size(), 4u);
    ExpectLibraryChoices("after redoing the paste");
    EXPECT_EQ(Bark(vLeaves[2]), 5);
}
} // namespace
