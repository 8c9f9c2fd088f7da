// The asset records' defaults and copy rules, and the library's ids, unique names, removal with its
// reference clean-up and lookups.

#include "assets/Assets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// The record is const and untouched, so what is checked is exactly what the default constructor
// leaves. An id of -1 stands for no asset, both for the record itself and for its mesh and back
// material references.
TEST(AssetRecordTest, NewMaterialHasTheSlotDefaults)
{
    const CAssets::SMaterial sMaterial;
    EXPECT_EQ(sMaterial.m_nID, -1);
    EXPECT_FALSE(sMaterial.m_bTwoSided);
    EXPECT_FLOAT_EQ(sMaterial.m_fUnwrapScale, 1.0f);
    EXPECT_FLOAT_EQ(sMaterial.m_fBackSpacing, 0.001f);
    EXPECT_EQ(sMaterial.m_nCutoutMeshID, -1);
    EXPECT_EQ(sMaterial.m_nBackMaterialID, -1);
    EXPECT_EQ(sMaterial.m_uiPlaceholderNormalGloss, 0xFF8080FFu);
    EXPECT_EQ(sMaterial.m_uiPlaceholderSpecularMetal, 0xFFFFFFFFu);
    EXPECT_TRUE(sMaterial.m_bHeightImageDirty);
    EXPECT_FLOAT_EQ(sMaterial.m_avVariationColors[1].y, 0.72f);

    // Expected values of one map slot. The linear conversion flag gets a column because it differs
    // between slots; the other flags are the same in all of them and are compared in one go in the
    // loop.
    struct SSlot
    {
        const char* m_szName;
        bool m_bToLinear;
        int m_nSource;
        float m_afValue[3];
    };
    // Rows must stand in the order of the map indices, because the loop uses one index for the
    // row, the map and the name lookup. Should the map count grow without a new row here, the
    // compiler would fill the missing row with zeros and a null name instead of rejecting it.
    const SSlot asSlots[CAssets::eMapCount] = {
        {"Color", true, 0, {1, 1, 1}},           {"Opacity", false, 1, {1, 1, 1}},
        {"Normal", false, 0, {1, 1, 1}},         {"Gloss", false, 1, {0.25f, 1, 1}},
        {"Specular", true, 0, {0.75f, 0.75f, 0.75f}}, {"Metallic", false, 1, {0, 0, 0}},
        {"SubsurfaceColor", true, 0, {1, 1, 1}}, {"SubsurfaceAmount", false, 1, {0, 0, 0}},
        {"AO", false, 1, {1, 1, 1}},             {"Height", false, 1, {0.5f, 1, 1}},
        {"Custom", true, 0, {0, 0, 0}},          {"Custom2", false, 1, {0, 0, 0}},
    };
    for (int i = 0; i < CAssets::eMapCount; ++i)
    {
        SCOPED_TRACE(asSlots[i].m_szName);
        const CAssets::SMaterialMap& sMap = sMaterial.m_aMaps[i];
        EXPECT_EQ(GetMaterialMapName(i), asSlots[i].m_szName);
        // The conversion flag is checked alone here and masked out of the flag comparison below,
        // so the two checks together fix the whole flag word.
        EXPECT_EQ((sMap.m_uiFlags & CAssets::c_uiTexToLinear) != 0, asSlots[i].m_bToLinear);
        EXPECT_EQ(sMap.m_nTexSource, asSlots[i].m_nSource);
        EXPECT_FLOAT_EQ(sMap.m_vColor.x, asSlots[i].m_afValue[0]);
        EXPECT_FLOAT_EQ(sMap.m_vColor.y, asSlots[i].m_afValue[1]);
        EXPECT_FLOAT_EQ(sMap.m_vColor.z, asSlots[i].m_afValue[2]);
        EXPECT_TRUE(sMap.m_strTexFilename.empty());
        // Enabled, and flagged for a rebuild and an immediate load.
        EXPECT_EQ(sMap.m_uiFlags & ~CAssets::c_uiTexToLinear,
                  CAssets::c_uiTexEnabled | CAssets::c_uiRebuild | CAssets::c_uiLoadNow);
        EXPECT_FLOAT_EQ(sMap.m_fTexMax, 1.0f);
        EXPECT_FLOAT_EQ(sMap.m_fImageMean, 0.5f);
    }
    // The twelve rows use indices 0 to 11, so 12 is the first index past the named slots and must
    // give an empty name.
    EXPECT_EQ(GetMaterialMapName(12), "");
}

TEST(AssetRecordTest, OtherRecordDefaults)
{
    const CAssets::SMask sMask;
    EXPECT_FLOAT_EQ(sMask.m_fMaxElevation, 1.0f);
    EXPECT_FLOAT_EQ(sMask.m_fAbsMaxElevation, 50.0f);
    EXPECT_TRUE(sMask.m_bUseRelative);
    EXPECT_EQ(sMask.m_pfImage, nullptr);
    const CAssets::SRoughness sDisplacement;
    EXPECT_TRUE(sDisplacement.m_bNormalize);
    EXPECT_EQ(sDisplacement.m_nID, -1);
    const CAssets::SMesh sMesh;
    EXPECT_EQ(sMesh.m_vLods.size(), 3u);
    EXPECT_EQ(sMesh.m_nOrient, 6);
    EXPECT_FALSE(sMesh.m_bFixWinding);
    EXPECT_EQ(sMesh.m_pMoreLodsInfo, nullptr);
    EXPECT_FALSE(sMesh.m_vLods[0].m_cExtents.IsValid());
    // Red lands in the lowest byte and alpha in the highest. Green 0.5 must become 0x80, so
    // scaling by 255 and cutting off 127.5 to 0x7F would fail.
    EXPECT_EQ(PackColorRGBA(1.0f, 0.5f, 0.0f, 1.0f), 0xFF0080FFu);
}

TEST(AssetRecordTest, MaterialCopyKeepsTheTargetsTexturesAndFlagsEveryMap)
{
    CAssets::SMaterial sSource;
    sSource.m_strName = "Bark";
    sSource.m_aMaps[CAssets::eMapNormal].m_strTexFilename = "/t/bark_n.png";
    sSource.m_aMaps[CAssets::eMapNormal].m_fTexSizeX = 512.0f;
    // The source lacks the rebuild and load-now flags and carries load-failed, so the copy has to
    // add the first two and drop the third to pass; the invert flag has to survive.
    sSource.m_aMaps[CAssets::eMapNormal].m_uiFlags = CAssets::c_uiTexInvert | CAssets::c_uiLoadFailed;
    sSource.m_auiTextures[0] = 7;
    sSource.m_vPreview = {1, 2, 3};
    CAssets::SMaterial sTarget;
    sTarget.m_auiTextures[0] = 9;
    // A new material starts with this flag true. It is cleared first so that the later check can
    // only pass if the assignment sets it.
    sTarget.m_bHeightImageDirty = false;
    sTarget = sSource;
    EXPECT_EQ(sTarget.m_strName, "Bark");
    // The target keeps its own 9 and does not take over the source's 7.
    EXPECT_EQ(sTarget.m_auiTextures[0], 9u);
    EXPECT_EQ(sTarget.m_vPreview, sSource.m_vPreview);
    EXPECT_TRUE(sTarget.m_bHeightImageDirty);
    const CAssets::SMaterialMap& sMap = sTarget.m_aMaps[CAssets::eMapNormal];
    EXPECT_EQ(sMap.m_strTexFilename, "/t/bark_n.png");
    // The source's 512 does not come along; the target's map still has its initial 0.
    EXPECT_FLOAT_EQ(sMap.m_fTexSizeX, 0.0f);
    EXPECT_EQ(sMap.m_uiFlags, CAssets::c_uiTexInvert | CAssets::c_uiRebuild | CAssets::c_uiLoadNow);
    // At this point the two differ in texture number (9 and 7), in image size (0 and 512) and in
    // map flags, so equivalence has to ignore all three. A changed contrast value in a single map
    // is enough to break it.
    EXPECT_TRUE(sTarget.IsEquivalent(sSource));
    sTarget.m_aMaps[CAssets::eMapGloss].m_fTexContrast = 0.1f;
    EXPECT_FALSE(sTarget.IsEquivalent(sSource));

    // One map onto another: rebuild set, load-now and load-failed cleared, the image size kept.
    CAssets::SMaterialMap sMapTarget;
    // A value other than the initial one, so that keeping the size can be told apart from
    // resetting it.
    sMapTarget.m_fTexSizeY = 64.0f;
    sMapTarget = sSource.m_aMaps[CAssets::eMapNormal];
    // Assigning a whole material leaves load-now set on its maps, while assigning a single map
    // clears it, even though the new target map started with it.
    EXPECT_EQ(sMapTarget.m_uiFlags, CAssets::c_uiTexInvert | CAssets::c_uiRebuild);
    EXPECT_FLOAT_EQ(sMapTarget.m_fTexSizeY, 64.0f);
}

// GoogleTest builds a new fixture for each test, so every test starts with its own library and no
// ids or records carry over.
class AssetLibraryTest : public ::testing::Test
{
  protected:
    CAssets m_cAssets{nullptr};
};

TEST_F(AssetLibraryTest, NewLibraryHoldsTheTerrainMask)
{
    // This has to be an ASSERT, as the next lines index element 0 and must not run on an empty
    // vector.
    ASSERT_EQ(m_cAssets.GetMasks().size(), 1u);
    EXPECT_EQ(m_cAssets.GetMasks()[0].m_strName, "Terrain");
    EXPECT_GE(m_cAssets.GetMasks()[0].m_nID, 1);
    EXPECT_TRUE(m_cAssets.GetMaterials().empty());
    EXPECT_EQ(m_cAssets.GetDefaultMaterial().m_strName, "Default");
    EXPECT_TRUE(m_cAssets.GetDefaultMaterial().m_bTwoSided);
    EXPECT_TRUE(m_cAssets.GetErrorMaterial().m_bTwoSided);
    EXPECT_EQ(m_cAssets.GetClassName(), "Assets");
    const unsigned char aExpected[16] = {0xbd, 0x16, 0xcc, 0x34, 0x4f, 0xa5, 0x39, 0x49,
                                         0xa3, 0xf5, 0x26, 0x57, 0x0d, 0xe5, 0x8f, 0xf1};
    EXPECT_EQ(std::memcmp(m_cAssets.GetClassGuid().Bytes(), aExpected, 16), 0);
}

TEST_F(AssetLibraryTest, AddingKeepsNamesAndIdsUnique)
{
    // Passing -1 asks the library to choose the id. The return value is the record's index in the
    // vector, not its id.
    const unsigned n0 = m_cAssets.AddMaterial("Leaf", -1);
    const unsigned n1 = m_cAssets.AddMaterial("Leaf", -1);
    const unsigned n2 = m_cAssets.AddMaterial("Leaf", -1);
    const auto& vMaterials = m_cAssets.GetMaterials();
    ASSERT_EQ(vMaterials.size(), 3u);
    EXPECT_EQ(vMaterials[n0].m_strName, "Leaf");
    EXPECT_EQ(vMaterials[n1].m_strName, "Leaf 2");
    EXPECT_EQ(vMaterials[n2].m_strName, "Leaf 3");
    EXPECT_EQ(vMaterials[n1].m_nID, vMaterials[n0].m_nID + 1);
    EXPECT_EQ(vMaterials[n2].m_nID, vMaterials[n1].m_nID + 1);

    // An existing id with another name renames that record and adds nothing.
    const int32_t nLeafID = vMaterials[n0].m_nID;
    EXPECT_EQ(m_cAssets.AddMaterial("Bark", nLeafID), n0);
    EXPECT_EQ(m_cAssets.GetMaterials().size(), 3u);
    EXPECT_EQ(m_cAssets.GetMaterialName(nLeafID), "Bark");
    // Repeating an id with the name it already has finds the same record; the count of four names
    // further down confirms that nothing was added.
    EXPECT_EQ(m_cAssets.AddMaterial("Bark", nLeafID), n0);
    // A new id with a taken name adds a record under the made-unique name.
    const unsigned n3 = m_cAssets.AddMaterial("Leaf 2", 9000);
    // "Leaf 2" and "Leaf 3" are both taken, so counting goes on to "Leaf 4". Plain "Leaf" has been
    // free since the rename, but the count only runs upwards from the number asked for.
    EXPECT_EQ(m_cAssets.GetMaterials()[n3].m_strName, "Leaf 4");
    EXPECT_EQ(m_cAssets.GetMaterialIndex(9000), static_cast<int>(n3));

    std::vector<std::pair<std::string, int32_t>> vNames;
    m_cAssets.GetMaterialNames(vNames);
    ASSERT_EQ(vNames.size(), 4u);
    EXPECT_EQ(vNames[3], (std::pair<std::string, int32_t>{"Leaf 4", 9000}));
    // The record with the id answers even when an earlier record has the name asked for.
    const int32_t nThirdID = m_cAssets.GetMaterials()[n2].m_nID;
    // The name belongs to the first record and the id to the third. The id decides which record is
    // meant, and the new name still goes through the uniqueness step, giving "Bark 2".
    EXPECT_EQ(m_cAssets.AddMaterial("Bark", nThirdID), n2);
    EXPECT_EQ(m_cAssets.GetMaterials().size(), 4u);
    EXPECT_EQ(m_cAssets.GetMaterialName(nThirdID), "Bark 2");

    // Per-kind defaults of Add.
    const unsigned nMesh = m_cAssets.AddMesh("Twig", -1);
    const CAssets::SMesh& sMesh = m_cAssets.GetMeshes()[nMesh];
    EXPECT_FLOAT_EQ(sMesh.m_vWind.y, 1.0f);
    EXPECT_TRUE(sMesh.m_bRippleDirectionIsNormal);
    EXPECT_FLOAT_EQ(sMesh.m_vRippleDir.z, 1.0f);
    EXPECT_EQ(sMesh.m_vLods[2].m_cOrigExtents, EyeBounds(EyeVec3(), EyeVec3()));
    // Comparing addresses shows that the lookup returns the stored record and not a copy. An
    // unknown id gives null.
    EXPECT_EQ(m_cAssets.GetMeshInfo(sMesh.m_nID), static_cast<const SMeshInfo*>(&sMesh));
    EXPECT_EQ(m_cAssets.GetMeshInfo(-5), nullptr);
}

// A number at the end of the name is counted up until the result is free; a name without one gets
// " 2" appended.
TEST(AssetNameTest, MakeUniqueNameCountsTheLastWord)
{
    struct SCase
    {
        std::vector<const char*> m_vTaken;
        const char* m_szName;
        const char* m_szExpected;
    };
    // The rows also cover that double spaces inside a name are kept, that an empty name still gets
    // the separating space, and that a free name comes back unchanged.
    const SCase asCases[] = {
        {{"Leaf"}, "Leaf", "Leaf 2"},
        {{"Leaf", "Leaf 2"}, "Leaf", "Leaf 3"},
        {{"Leaf 2"}, "Leaf 2", "Leaf 3"},
        {{"Oak  tree"}, "Oak  tree", "Oak  tree 2"},
        {{""}, "", " 2"},
        {{"Free"}, "Other", "Other"},
    };
    for (const SCase& sCase : asCases)
    {
        SCOPED_TRACE(sCase.m_szName);
        std::vector<CAssets::SMask> vRecords;
        for (const char* szTaken : sCase.m_vTaken)
        {
            vRecords.emplace_back();
            vRecords.back().m_strName = szTaken;
        }
        EXPECT_EQ(CAssets::MakeUniqueName(sCase.m_szName, vRecords), sCase.m_szExpected);
    }
}

TEST_F(AssetLibraryTest, RemovingClearsReferencesToTheRemovedAsset)
{
    // The returned index is turned into an id at once, because records refer to each other by id
    // and indices shift when something is removed.
    const int32_t nMesh = m_cAssets.GetMeshes()[m_cAssets.AddMesh("Twig", -1)].m_nID;
    const int32_t nOther = m_cAssets.GetMeshes()[m_cAssets.AddMesh("Cone", -1)].m_nID;
    const int32_t nBack = m_cAssets.GetMaterials()[m_cAssets.AddMaterial("Back", -1)].m_nID;
    const unsigned nLeaf = m_cAssets.AddMaterial("Leaf", -1);
    {
        // The reference lives only in this block. Removing a material moves the records in the
        // vector, so later code looks the material up again.
        CAssets::SMaterial& rLeaf = m_cAssets.GetMaterials()[nLeaf];
        rLeaf.m_nCutoutMeshID = nMesh;
        rLeaf.m_vSupplementalCutoutMeshIDs = {nOther, nMesh};
        rLeaf.m_nBackMaterialID = nBack;
    }
    m_cAssets.RemoveMesh(static_cast<unsigned>(m_cAssets.GetMeshIndex(nMesh)));
    const CAssets::SMaterial* pLeaf = m_cAssets.GetMaterial(m_cAssets.GetMaterials()[nLeaf].m_nID);
    ASSERT_NE(pLeaf, nullptr);
    EXPECT_EQ(pLeaf->m_nCutoutMeshID, -1);
    // The removed id is overwritten with -1 in place, so the list keeps its length and the other
    // entries keep their positions.
    EXPECT_EQ(pLeaf->m_vSupplementalCutoutMeshIDs, (std::vector<int32_t>{nOther, -1}));
    // "Twig" was at index 0, so "Cone" moves from 1 to 0 while its id stays the same.
    EXPECT_EQ(m_cAssets.GetMeshIndex(nOther), 0);

    m_cAssets.RemoveMaterial(static_cast<unsigned>(m_cAssets.GetMaterialIndex(nBack)));
    ASSERT_EQ(m_cAssets.GetMaterials().size(), 1u);
    // "Back" stood before "Leaf", so "Leaf" is now at index 0 and the index saved in nLeaf no
    // longer applies.
    EXPECT_EQ(m_cAssets.GetMaterials()[0].m_nBackMaterialID, -1);
    float fSpacing = 5.0f;
    EXPECT_EQ(m_cAssets.GetBackMaterial(nBack, fSpacing), -1);
    // When no back material is found, the spacing argument is left as the caller set it.
    EXPECT_FLOAT_EQ(fSpacing, 5.0f);

    // Indices outside the vectors change nothing.
    m_cAssets.RemoveMaterial(7);
    m_cAssets.RemoveMesh(7);
    m_cAssets.RemoveMask(7);
    m_cAssets.RemoveDisplacement(7);
    EXPECT_EQ(m_cAssets.GetMaterials().size(), 1u);
    EXPECT_EQ(m_cAssets.GetMasks().size(), 1u);

    // Unused assets go; the used ones stay.
    m_cAssets.AddDisplacement("Rough", 40);
    CAssets::SUsedAssets sUsed;
    // Only the material set is filled, so all other kinds count as unused. "Leaf" still lists
    // "Cone" as a supplemental cut-out, yet that mesh goes too: the sets decide, not the
    // references between kept assets. The built-in "Terrain" mask is no exception.
    sUsed.m_setMaterials = {m_cAssets.GetMaterials()[0].m_nID};
    m_cAssets.RemoveUnusedAssets(sUsed);
    EXPECT_EQ(m_cAssets.GetMaterials().size(), 1u);
    EXPECT_TRUE(m_cAssets.GetMeshes().empty());
    EXPECT_TRUE(m_cAssets.GetDisplacements().empty());
    EXPECT_TRUE(m_cAssets.GetMasks().empty());
}

TEST_F(AssetLibraryTest, CutoutMeshChoices)
{
    const unsigned nLeaf = m_cAssets.AddMaterial("Leaf", 50);
    // This reference is valid only until the next material is added, since growing the vector can
    // move its records. It is not used after "Set" is added below.
    CAssets::SMaterial& rLeaf = m_cAssets.GetMaterials()[nLeaf];
    // No cut-out meshes at all.
    EXPECT_EQ(m_cAssets.ResolveCutoutMesh(50, -8, 3), 0);
    std::vector<int32_t> vIds;
    m_cAssets.GetCutoutMeshIds(50, -9, vIds);
    EXPECT_EQ(vIds, (std::vector<int32_t>{-1}));
    vIds.clear();
    m_cAssets.GetCutoutMeshIds(50, -10, vIds);
    EXPECT_EQ(vIds, (std::vector<int32_t>{-3}));

    // No meshes with these ids exist in the library; choosing a cut-out works on the ids alone.
    rLeaf.m_nCutoutMeshID = 7;
    rLeaf.m_vSupplementalCutoutMeshIDs = {8, 9};
    EXPECT_EQ(m_cAssets.ResolveCutoutMesh(50, -10, 0), 7);
    EXPECT_EQ(m_cAssets.ResolveCutoutMesh(50, -10, 2), 9);
    // The main mesh and the supplemental ones form the list 7, 8, 9, and the index wraps around: 3
    // modulo 3 is 0, which gives 7. With -8 the same index gives 9, so the two special values
    // choose differently.
    EXPECT_EQ(m_cAssets.ResolveCutoutMesh(50, -10, 3), 7);
    EXPECT_EQ(m_cAssets.ResolveCutoutMesh(50, -8, 3), 9);
    // An ordinary mesh id is returned as it is, even though 12 is not among the material's
    // cut-outs.
    EXPECT_EQ(m_cAssets.ResolveCutoutMesh(50, 12, 0), 12);
    // For an unknown material the request itself comes back unchanged.
    EXPECT_EQ(m_cAssets.ResolveCutoutMesh(999, -9, 0), -9);
    vIds.clear();
    m_cAssets.GetCutoutMeshIds(50, -10, vIds);
    EXPECT_EQ(vIds, (std::vector<int32_t>{7, 8, 9}));
    vIds.clear();
    m_cAssets.GetCutoutMeshIds(50, 9, vIds);
    EXPECT_EQ(vIds, (std::vector<int32_t>{9}));

    // Material sets expand into their members with the set's or the member's curve.
    const unsigned nSet = m_cAssets.AddMaterial("Set", 60);
    CAssets::SMaterial& rSet = m_cAssets.GetMaterials()[nSet];
    rSet.m_bIsGroup = true;
    // Material 50 exists and 77 does not. The missing member stays in the result with its weight,
    // but its curve pointer is null.
    rSet.m_vMembers = {{50, 0.25f}, {77, 0.75f}};
    std::vector<std::pair<CAssets::SMaterialMember, const EyeBezierSpline*>> vMembers;
    m_cAssets.GetMaterialSetMembers(60, vMembers);
    ASSERT_EQ(vMembers.size(), 2u);
    EXPECT_EQ(vMembers[0].second, &m_cAssets.GetMaterial(50)->m_cSeasonCurve);
    EXPECT_EQ(vMembers[1].second, nullptr);
    EXPECT_FLOAT_EQ(vMembers[1].first.m_fWeight, 0.75f);
    vMembers.clear();
    m_cAssets.GetMaterialSetMembers(12345, vMembers);
    ASSERT_EQ(vMembers.size(), 1u);
    // An unknown set id gives one entry with id 0 instead of an empty list.
    EXPECT_EQ(vMembers[0].first.m_nID, 0);
}

TEST(AssetSamplingTest, ImagesTileAndUnknownDisplacementsAreNeutral)
{
    const float afImage[4] = {0.0f, 1.0f, 2.0f, 3.0f};
    // A coordinate of 1 reads the same as 0, and -0.5 the same as 0.5, so the image repeats in
    // both directions along the first axis.
    EXPECT_FLOAT_EQ(SampleImageBilinear(afImage, 2, 2, 1.0f, 0.25f), SampleImageBilinear(afImage, 2, 2, 0.0f, 0.25f));
    EXPECT_FLOAT_EQ(SampleImageBilinear(afImage, 2, 2, -0.5f, 0.0f), SampleImageBilinear(afImage, 2, 2, 0.5f, 0.0f));
    // 0.25 times a width of 2 is position 0.5, halfway between the first row's values 0 and 1.
    // Whole positions fall on the pixels themselves, without a half-pixel shift.
    EXPECT_FLOAT_EQ(SampleImageBilinear(afImage, 2, 2, 0.25f, 0.0f), 0.5f);
    CAssets cAssets(nullptr);
    EXPECT_FLOAT_EQ(cAssets.SampleDisplacement(12345, -1, 0.3f, 0.3f), 0.5f);
    const float fNoise = cAssets.SampleDisplacement(-2, -1, 0.3f, 0.3f);
    EXPECT_GE(fNoise, 0.25f);
    EXPECT_LE(fNoise, 0.75f);
    EXPECT_FLOAT_EQ(CAssets::SampleMask(cAssets.GetMasks()[0], 0.5f, 0.5f), 0.0f);
    // Both helpers split at the last separator and leave it out. If there is none, the prefix is
    // the whole text.
    EXPECT_EQ(GetSuffixAfterLast("a.b.png", '.'), "png");
    EXPECT_EQ(GetSuffixAfterLast("name.", '.'), "");
    EXPECT_EQ(GetPrefixBeforeLast("a.b.png", '.'), "a.b");
    EXPECT_EQ(GetPrefixBeforeLast("plain", '.'), "plain");
}

// The nodes of a generator fetch their mesh from many threads at once; the first fetch fills in the
// vertex radii. Every thread sees them whole: one per vertex, the farthest vertex at 1.
TEST(AssetMeshTest, MeshRadiiFilledOnceWhileManyThreadsFetch)
{
    CAssets cAssets(nullptr);
    const unsigned nIndex = cAssets.AddMesh("Wide", 91);
    SMeshInfo& rMesh = cAssets.GetMeshes()[nIndex];
    // A new mesh has three levels; two are enough here. All vertices are written before the first
    // thread starts, so the fetch is the only work the threads share.
    rMesh.m_vLods.resize(2);
    for (SMeshData& rLevel : rMesh.m_vLods)
        for (int i = 0; i < 60000; ++i)
        {
            SMeshVertex v;
            // The vertices form a flat grid of 300 by 200: x runs from 0 to 299, and the integer
            // division gives y from 0 to 199.
            v.m_vPosition = EyeVec3(static_cast<float>(i % 300), static_cast<float>(i / 300), 0.0f);
            rLevel.m_vVertices.push_back(v);
        }
    // Atomic because all eight threads add to it.
    std::atomic<int> nWhole{0};
    std::vector<std::thread> vThreads;
    for (int t = 0; t < 8; ++t)
        vThreads.emplace_back(
            [&]
            {
                const SMeshInfo* pInfo = cAssets.GetMeshInfo(91);
                bool bWhole = pInfo != nullptr;
                for (const SMeshData& rLevel : pInfo->m_vLods)
                {
                    // The size is compared first. If it is wrong, the short circuit skips the
                    // search for the maximum, which must not be dereferenced on an empty range.
                    bWhole = bWhole && rLevel.m_vVertexRadii.size() == rLevel.m_vVertices.size();
                    bWhole = bWhole && *std::max_element(rLevel.m_vVertexRadii.begin(),
                                                         rLevel.m_vVertexRadii.end()) == 1.0f;
                }
                nWhole += bWhole ? 1 : 0;
            });
    // The threads use the library and the counter by reference, so they must end before either
    // goes out of scope and before the count is read. Destroying a thread that was not joined
    // would also terminate the program.
    for (std::thread& rThread : vThreads)
        rThread.join();
    EXPECT_EQ(nWhole, 8);
}
} // namespace
