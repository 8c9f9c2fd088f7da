// What the model file keeps of a spine generator: every property but the texture layer being edited, and
// of its nodes the skins of every level and part; damaged level records refuse the file.

#include "tests/generators/spine/SpineTestSupport.h"
#include "tests/model/file/TreeDocumentTestSupport.h"

#include "assets/Assets.h"
#include "eye/EyeXMLInterface.h"
#include "model/file/ModelFileValues.h"
#include "support/HeadlessApp.h"

namespace
{
// Saves computed spine models, looks at the written text, and opens the same or an altered file in
// a second document to compare the nodes. Two tests skip the file and pass a hand-made node record
// straight to the spine's Load, and the last one exercises only the geometry step. Around each
// Open the application's document pointer is moved to the copy and then set back to the fixture's
// document, which the rest of the test goes on using. What is read back is checked by level count,
// filled part slots and stored occlusion, not by vertex positions.
class SpineFile : public CTreeDocumentTestBase
{
};

TEST_F(SpineFile, TheFileLeavesOutTheEditedTextureLayerAndKeepsTheRest)
{
    CGenerator* pSpines = AddGenerator("Spine", Model().FindTreeGenerator(), "Trunk");
    ASSERT_NE(pSpines, nullptr);
    pSpines->FindProperty("Texture Coordinates:Layer")->SetInt(2);
    static_cast<CSplineProperty*>(pSpines->FindProperty("Texture Coordinates:Base:U tile"))->SetValue(3.0f);
    // The qualified name calls the base class's Update directly, even where the generator's class
    // overrides it.
    pSpines->EyePropertyContainer::Update();
    const std::string strFile = Path("spine.gxm");
    ASSERT_TRUE(m_pDocument->Save(strFile, false, false));
    const std::string strText = ReadDocumentText(strFile);
    // The search covers the whole document, so the name may not turn up under any object in it.
    EXPECT_EQ(strText.find("Texture Coordinates:Layer"), std::string::npos);
    EXPECT_NE(strText.find("Texture Coordinates:Base:U tile"), std::string::npos);
    // This property and the next were not touched above. They must be written all the same, so the
    // file is not limited to changed values.
    EXPECT_NE(strText.find("Texture Coordinates:Detail:Style"), std::string::npos);
    EXPECT_NE(strText.find("Bifurcation:Web:Spread"), std::string::npos);
}
} // namespace

namespace
{
class SpineLevelFile : public CTreeDocumentTestBase
{
  protected:
    // A forked trunk, computed.
    CGenerator* BuildForkedTrunk()
    {
        CGenerator* pSpines = AddGenerator("Spine", Model().FindTreeGenerator(), "Trunk");
        if (pSpines == nullptr)
            return nullptr;
        // Fixed seeds and length: the fork and its arms do not depend on the run.
        SpineTest::SSpineModel::FixSeeds(pSpines);
        static_cast<CSplineProperty*>(pSpines->FindProperty("Spine:Length"))->SetVariance(0.0f);
        // A chance of 1 without variance makes the fork certain. Every test that counts three
        // parts depends on it.
        static_cast<CSplineProperty*>(pSpines->FindProperty("Bifurcation:Chance"))->SetValue(1.0f);
        static_cast<CSplineProperty*>(pSpines->FindProperty("Bifurcation:Chance"))->SetVariance(0.0f);
        static_cast<CSplineProperty*>(pSpines->FindProperty("Bifurcation:Spot"))->SetValue(0.4f);
        static_cast<CSplineProperty*>(pSpines->FindProperty("Bifurcation:Spot"))->SetVariance(0.0f);
        pSpines->EyePropertyContainer::Update();
        // Everything is marked before the compute so that the settings changed above reach the
        // nodes.
        Model().MarkAllDirty();
        // EXPECT and not ASSERT, because ASSERT macros return without a value and cannot be used
        // in a function that returns one. A failed compute is reported, but the generator is still
        // handed back; null means only that it could not be added.
        EXPECT_TRUE(Model().ComputeModel());
        return pSpines;
    }
    // A trunk generator without forks, with frond sheets on.
    CGenerator* AddFrondTrunk()
    {
        // Unlike BuildForkedTrunk this does not compute the model. The caller changes more
        // settings first and computes for itself.
        CGenerator* pSpines = AddGenerator("Spine", Model().FindTreeGenerator(), "Trunk");
        if (pSpines == nullptr)
            return nullptr;
        SpineTest::SSpineModel::FixSeeds(pSpines);
        // Without a fork only part 0 is in use, so each frond skin is expected once in the file.
        SpineTest::SSpineModel::SetCurve(pSpines, "Bifurcation:Chance", 0.0f);
        SpineTest::SSpineModel::SetBool(pSpines, "Geometry Types:Frond", true);
        return pSpines;
    }
    // A mesh asset of one quad, x -1 .. 1 and y 0 .. 1, in the model's library; answers its id.
    int32_t AddStoredFrondQuad()
    {
        CAssets* pAssets = Model().GetAssets();
        // AddMesh answers an index into the mesh list, while the node's asset slots are given the
        // mesh's id. The id is therefore read from the mesh and returned at the end.
        const unsigned nIndex = pAssets->AddMesh("Stored frond quad", -1);
        CAssets::SMesh& rMesh = pAssets->GetMeshes()[nIndex];
        SMeshData& rLevel = rMesh.m_vLods.at(0);
        for (const EyeVec2& rCorner :
             {EyeVec2(-1.0f, 0.0f), EyeVec2(1.0f, 0.0f), EyeVec2(1.0f, 1.0f), EyeVec2(-1.0f, 1.0f)})
        {
            SMeshVertex sVertex;
            sVertex.m_vPosition = EyeVec3(rCorner.x, rCorner.y, 0.0f);
            sVertex.m_vNormal = EyeVec3(0.0f, 0.0f, 1.0f);
            // Maps x from -1 .. 1 to 0 .. 1: -1 * 0.5 + 0.5 = 0 and 1 * 0.5 + 0.5 = 1. The y
            // values are in that range already.
            sVertex.m_vTexCoords = EyeVec2(rCorner.x * 0.5f + 0.5f, rCorner.y);
            rLevel.m_vVertices.push_back(sVertex);
        }
        // Two triangles that share the diagonal from corner 0 to corner 2. Both run
        // counter-clockwise seen from +z, which agrees with the normals.
        rLevel.m_vIndices = {0, 1, 2, 0, 2, 3};
        // The extents are entered by hand and have to follow the corners above if those change.
        rLevel.m_cExtents = EyeBounds(EyeVec3(-1.0f, 0.0f, 0.0f), EyeVec3(1.0f, 1.0f, 0.0f));
        rLevel.m_cOrigExtents = rLevel.m_cExtents;
        rLevel.m_fOrigScale = 1.0f;
        return rMesh.m_nID;
    }
    static std::vector<CSpineNode*> SpinesOf(CTreeDocument& rDocument)
    {
        // The type name is checked before each static_cast, which has no check of its own. The
        // result follows generator order, then node order, and the pointers still belong to the
        // document's model.
        std::vector<CSpineNode*> v;
        for (CGenerator* pGenerator : rDocument.m_cTreeModel.m_vGenerators)
            for (CNode* pNode : pGenerator->GetNodes())
                if (pNode->GetTypeName() == "Spine")
                    v.push_back(static_cast<CSpineNode*>(pNode));
        return v;
    }
    static size_t CountOf(const std::string& strText, const std::string& strNeedle)
    {
        // The search resumes one character after each hit, so overlapping matches count too: "aa"
        // is found twice in "aaa".
        size_t n = 0;
        for (size_t i = strText.find(strNeedle); i != std::string::npos; i = strText.find(strNeedle, i + 1))
            ++n;
        return n;
    }
};
} // namespace

// Checks both halves of the round trip: the tags in the text for one level with three parts, then
// the same level and parts in a freshly opened document.
TEST_F(SpineLevelFile, AForkedSpineStoresItsPartsAndReadsThemBack)
{
    ASSERT_NE(BuildForkedTrunk(), nullptr);
    std::vector<CSpineNode*> vSpines = SpinesOf(*m_pDocument);
    ASSERT_EQ(vSpines.size(), 1u);
    CSpineNode* pSpine = vSpines[0];
    ASSERT_TRUE(pSpine->m_bBifurcated);
    ASSERT_EQ(pSpine->m_vLods.size(), 1u);
    // Set by hand after the compute, so the value found in the text and in the copy can only have
    // come from this node.
    pSpine->m_nMeshOffset = -2;

    const std::string strPath = Path("forked.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    const std::string strText = ReadDocumentText(strPath);
    EXPECT_NE(strText.find("<MeshOffset>-2</MeshOffset>"), std::string::npos);
    EXPECT_NE(strText.find("<LODs Count=\"1\">"), std::string::npos);
    EXPECT_NE(strText.find("<LOD Level=\"0\">"), std::string::npos);
    for (const char* szPart : {"<Part Index=\"0\">", "<Part Index=\"1\">", "<Part Index=\"2\">"})
        EXPECT_EQ(CountOf(strText, szPart), 1u) << szPart;
    // One skin for each part: the main part in slot 0 and the two arms in slots 1 and 2.
    EXPECT_EQ(CountOf(strText, "<BranchSkin>"), 3u);
    // Bones go with embedded geometry (on by default); no leaf-style fronds, no wind group.
    EXPECT_EQ(CountOf(strText, "<Bones "), 3u);
    EXPECT_EQ(strText.find("<WindGroup>"), std::string::npos);

    CTreeDocument& rCopy = NewDocument();
    // The copy is made the application's document while it is opened, and the pointer returns to
    // the original afterwards.
    m_pApp->m_pDocument = &rCopy;
    ASSERT_TRUE(rCopy.Open(strPath, true));
    m_pApp->m_pDocument = m_pDocument.get();
    const std::vector<CSpineNode*> vRead = SpinesOf(rCopy);
    ASSERT_EQ(vRead.size(), 1u);
    EXPECT_EQ(vRead[0]->m_nMeshOffset, -2);
    ASSERT_EQ(vRead[0]->m_vLods.size(), 1u);
    for (int k = 0; k < 3; ++k)
    {
        const SSpinePart* pPart = vRead[0]->m_vLods[0]->m_apParts[static_cast<size_t>(k)].get();
        ASSERT_NE(pPart, nullptr) << k;
        ASSERT_NE(pPart->m_pBranchSkin, nullptr) << k;
        // The stored occlusion has one entry per vertex of the skin that was saved. That makes its
        // length the measure of whether each part got its own skin back.
        EXPECT_EQ(pPart->m_pBranchSkin->m_aAmbientOcclusion.size(),
                  pSpine->m_vLods[0]->m_apParts[static_cast<size_t>(k)]->m_pBranchSkin->m_uiNumVertices)
            << k;
    }
    // Reading the skins does not make the node up to date; it stays marked so that its geometry is
    // computed again.
    EXPECT_TRUE(vRead[0]->m_bNeedsCompute);
}

// Changes one attribute at a time in a sound file and checks whether the document still opens and,
// if so, how many levels the spine ends up with.
TEST_F(SpineLevelFile, DamagedLevelRecordsRefuseTheFile)
{
    ASSERT_NE(BuildForkedTrunk(), nullptr);
    const std::string strPath = Path("levels.gxm");
    ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
    const std::string strText = ReadDocumentText(strPath);

    struct SCase
    {
        const char* m_szFrom;
        const char* m_szTo;
        bool m_bOpens;
        // Read only for files that open. The refused cases carry 0 as a filler.
        size_t m_nLevels;
    };
    // Counts and levels beyond what a model can hold, negative levels and part indices outside the three
    // slots are damage; a level at or past the count is skipped. A level left without its main part (a
    // count above the levels written, the only level skipped, no part 0) or with one arm alone opens: the
    // geometry step rebuilds it.
    const SCase aCases[] = {
        {"<LODs Count=\"1\">", "<LODs Count=\"2\">", true, 2},
        {"<LOD Level=\"0\">", "<LOD Level=\"1\">", true, 1},
        {"<Part Index=\"0\">", "<Part Index=\"1\">", true, 1},
        {"<Part Index=\"2\">", "<Part Index=\"1\">", true, 1},
        {"<Part Index=\"1\">", "<Part Index=\"2\">", true, 1},
        {"<Part Index=\"1\">", "<Part Index=\"0\">", true, 1},
        {"<LODs Count=\"1\">", "<LODs Count=\"0\">", true, 0},
        {"<LODs Count=\"1\">", "<LODs Count=\"-1\">", false, 0},
        {"<LODs Count=\"1\">", "<LODs Count=\"10001\">", false, 0},
        {"<LODs Count=\"1\">", "<LODs Count=\"one\">", false, 0},
        {"<LOD Level=\"0\">", "<LOD Level=\"-1\">", false, 0},
        {"<Part Index=\"2\">", "<Part Index=\"3\">", false, 0},
        {"<Part Index=\"1\">", "<Part Index=\"-1\">", false, 0},
        {"<Part Index=\"1\">", "<Part Index=\"x\">", false, 0},
    };
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szTo);
        std::string strChanged = strText;
        // Only the first match is replaced. That is enough, as the model has a single spine with
        // one level, and each of these tags occurs once.
        const size_t n = strChanged.find(c.m_szFrom);
        ASSERT_NE(n, std::string::npos);
        strChanged.replace(n, std::string(c.m_szFrom).size(), c.m_szTo);
        EyeMasterXMLInterface xml;
        // The altered text is parsed and saved through the XML class, so it must stay well-formed.
        // The cases change attribute values only and leave the tags intact; the damage is in the
        // meaning, not in the syntax.
        ASSERT_TRUE(xml.LoadFromString(strChanged));
        const std::string strChangedPath = Path("levels_changed.gxm");
        ASSERT_TRUE(xml.Save(strChangedPath, false));

        CTreeDocument& rCopy = NewDocument();
        m_pApp->m_pDocument = &rCopy;
        // Has to exist before Open, since the alert is printed during that call.
        CCapturedOutput cOutput(false);
        // The result is kept and not asserted on the spot, so that the document pointer is put
        // back for refused files too.
        const bool bOpened = rCopy.Open(strChangedPath, true);
        m_pApp->m_pDocument = m_pDocument.get();
        EXPECT_EQ(bOpened, c.m_bOpens);
        if (!c.m_bOpens)
        {
            EXPECT_NE(cOutput.Text().find("<alert>File [" + strChangedPath + "] is invalid or corrupt.\n"),
                      std::string::npos)
                << cOutput.Text();
            // A refused file may not leave a half-read spine behind in the document.
            EXPECT_TRUE(SpinesOf(rCopy).empty());
            continue;
        }
        const std::vector<CSpineNode*> vRead = SpinesOf(rCopy);
        ASSERT_EQ(vRead.size(), 1u);
        // The count sets the number of levels, not the records found. A count of 2 with one record
        // gives 2 levels, and a count of 1 whose only record says level 1 still gives 1. Two
        // records with the same part index also leave the level count alone.
        EXPECT_EQ(vRead[0]->m_vLods.size(), c.m_nLevels);
    }
}

// Loading must be all or nothing for the levels. The first level of the record is sound, so a
// reader that put levels into the node as it went would have replaced the old one before meeting
// the bad part.
TEST_F(SpineLevelFile, ADamagedLevelRecordLeavesTheNodesLevelsAsTheyWere)
{
    ASSERT_NE(BuildForkedTrunk(), nullptr);
    CSpineNode* pSpine = SpinesOf(*m_pDocument).at(0);
    // Kept as an address so that the last check can tell the very same level object from a new one
    // with equal content.
    const SSpineLod* pLevel = pSpine->m_vLods.at(0).get();
    // A node record whose second level holds a part outside the three slots, after a sound first level.
    const std::string strRecord = "<Node><LODs Count=\"2\"><LOD Level=\"0\"><Part Index=\"0\"/></LOD>"
                                  "<LOD Level=\"1\"><Part Index=\"7\"/></LOD></LODs></Node>";
    EyeMasterXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString(strRecord));
    xml.GoToBase();
    SReadDamage sDamage;
    {
        // Damage is collected in sDamage for as long as this scope lives. The inner braces limit
        // it to the one Load call.
        CReadDamageScope cScope(sDamage);
        pSpine->Load(&xml);
    }
    // Only the part with index 7 counts. A level whose part holds no skins is not damage.
    EXPECT_EQ(sDamage.m_nCount, 1);
    ASSERT_EQ(pSpine->m_vLods.size(), 1u);
    EXPECT_EQ(pSpine->m_vLods[0].get(), pLevel);
}

// Goes through the four combinations of sheet or mesh with plain or leaf style. The style changes
// only the name in the file: on reading, both names of a kind end in the same slot.
TEST_F(SpineLevelFile, FrondSkinsAreNamedByTheFrondStyleAndReadBackIntoTheirSlots)
{
    CGenerator* pSpines = AddFrondTrunk();
    ASSERT_NE(pSpines, nullptr);
    // Added once, before the loop, since all mesh cases can share the one asset.
    const int32_t nMesh = AddStoredFrondQuad();
    struct SCase
    {
        bool m_bLeafStyle;
        bool m_bMesh;
        const char* m_szWritten;
        const char* m_szNotWritten;
    };
    // Leaf-style fronds carry the wind group (choice "2" stored as 2) and the "Leaf" names.
    const SCase aCases[] = {
        {false, false, "<FrondSkin>", "<LeafFrondSkin>"},
        {true, false, "<LeafFrondSkin>", "<FrondSkin>"},
        {false, true, "<FrondMeshSkin>", "<LeafMeshSkin>"},
        {true, true, "<LeafMeshSkin>", "<FrondMeshSkin>"},
    };
    int nCase = 0;
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szWritten);
        SpineTest::SSpineModel::SetBool(pSpines, "Geometry Types:Leaf style fronds", c.m_bLeafStyle);
        // The property holds the index of the choice, counted from 0, while the file holds the
        // choice itself. Index 1 is therefore looked for as 2 in the text.
        SpineTest::SSpineModel::SetInt(pSpines, "Wind:Group", 1);
        Model().MarkAllDirty();
        ASSERT_TRUE(Model().ComputeModel());
        std::vector<CSpineNode*> vSpines = SpinesOf(*m_pDocument);
        ASSERT_EQ(vSpines.size(), 1u);
        CSpineNode* pSpine = vSpines[0];
        // The slot is changed on the node after the model was computed, so the geometry step is
        // run again to take it up. Writing 0 in the sheet cases means no mesh.
        pSpine->m_aiAssetSlots[0] = c.m_bMesh ? nMesh : 0;
        pSpine->ComputeGeometry();
        const SSpinePart* pPart = pSpine->m_vLods.at(0)->m_apParts[0].get();
        ASSERT_NE(pPart, nullptr);
        const CSkin* pWritten = c.m_bMesh ? pPart->m_pFrondMeshSkin.get() : pPart->m_pFrondSkin.get();
        ASSERT_NE(pWritten, nullptr);
        // Taken from the skin in memory, as the reference for the number of occlusion entries read
        // back below.
        const uint32_t uiVertices = pWritten->m_uiNumVertices;
        ASSERT_GT(uiVertices, 0u);

        const std::string strPath = Path("fronds" + std::to_string(nCase++) + ".gxm");
        ASSERT_TRUE(m_pDocument->Save(strPath, false, false));
        const std::string strText = ReadDocumentText(strPath);
        // The names are searched with their opening bracket. Without it "FrondSkin>" would also be
        // found inside "<LeafFrondSkin>", and the plain and leaf-style cases could not be told
        // apart.
        EXPECT_EQ(CountOf(strText, c.m_szWritten), 1u);
        EXPECT_EQ(strText.find(c.m_szNotWritten), std::string::npos);
        EXPECT_EQ(CountOf(strText, "<WindGroup>2</WindGroup>"), c.m_bLeafStyle ? 1u : 0u);
        if (c.m_bMesh)
        {
            // Here the bracket is left out on purpose, so that one search rules out both the plain
            // and the leaf-style sheet. "FrondMeshSkin>" does not contain this text and does not
            // disturb the check.
            EXPECT_EQ(strText.find("FrondSkin>"), std::string::npos) << "the emptied sheet is not stored";
        }

        CTreeDocument& rCopy = NewDocument();
        m_pApp->m_pDocument = &rCopy;
        ASSERT_TRUE(rCopy.Open(strPath, true));
        m_pApp->m_pDocument = m_pDocument.get();
        const std::vector<CSpineNode*> vRead = SpinesOf(rCopy);
        ASSERT_EQ(vRead.size(), 1u);
        const SSpinePart* pRead = vRead[0]->m_vLods.at(0)->m_apParts[0].get();
        ASSERT_NE(pRead, nullptr);
        const CSkin* pFilled = c.m_bMesh ? pRead->m_pFrondMeshSkin.get() : pRead->m_pFrondSkin.get();
        // The slot of the other kind has to stay null; an empty skin object there would fail the
        // check.
        const CSkin* pEmpty = c.m_bMesh ? pRead->m_pFrondSkin.get() : pRead->m_pFrondMeshSkin.get();
        ASSERT_NE(pFilled, nullptr);
        EXPECT_EQ(pFilled->m_aAmbientOcclusion.size(), uiVertices);
        EXPECT_EQ(pEmpty, nullptr);
    }
}

// Writes hand-made skins into a bare part record and lets the node read it, which allows
// combinations of names in one part that a single frond style does not produce.
TEST_F(SpineLevelFile, EachFrondNameFillsItsSlotAndASecondSkinForOneSlotReplacesTheFirst)
{
    ASSERT_NE(BuildForkedTrunk(), nullptr);
    CSpineNode* pSpine = SpinesOf(*m_pDocument).at(0);
    // Every prefix writes a skin of its own size and occlusion, so that the slot shows which one it holds.
    struct SStored
    {
        const char* m_szPrefix;
        uint32_t m_uiVertices;
        float m_fOcclusion;
    };
    const SStored aStored[] = {
        {"Frond", 4, 0.2f}, {"LeafFrond", 6, 0.4f}, {"FrondMesh", 3, 0.6f}, {"LeafMesh", 5, 0.8f}};
    // Looks an entry up by prefix. The cases use only names from the table; the last return is
    // there because every path has to return a reference.
    auto Stored = [&aStored](const std::string& strPrefix) -> const SStored&
    {
        for (const SStored& s : aStored)
            if (strPrefix == s.m_szPrefix)
                return s;
        return aStored[0];
    };
    struct SCase
    {
        std::vector<std::string> m_vWritten; // in document order
        const char* m_szSheet;               // prefix whose skin the sheet slot holds, "" for none
        const char* m_szMesh;                // the same for the mesh slot
    };
    // The reader looks the names up in a fixed order (sheet, mesh, leaf mesh, leaf sheet) whatever the
    // document order: of two skins for one slot, the leaf-style one is read last and stays.
    const SCase aCases[] = {
        {{"Frond"}, "Frond", ""},
        {{"LeafFrond"}, "LeafFrond", ""},
        {{"FrondMesh"}, "", "FrondMesh"},
        {{"LeafMesh"}, "", "LeafMesh"},
        {{"FrondMesh", "LeafMesh"}, "", "LeafMesh"},
        {{"LeafMesh", "FrondMesh"}, "", "LeafMesh"},
        {{"Frond", "LeafFrond"}, "LeafFrond", ""},
        {{"LeafFrond", "Frond"}, "LeafFrond", ""},
        {{"Frond", "FrondMesh", "LeafFrond", "LeafMesh"}, "LeafFrond", "LeafMesh"},
    };
    for (const SCase& c : aCases)
    {
        std::string strTrace;
        for (const std::string& s : c.m_vWritten)
            strTrace += s + " ";
        SCOPED_TRACE(strTrace);
        EyeMasterXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString("<Node><LODs Count=\"1\"><LOD Level=\"0\"><Part Index=\"0\"/></LOD>"
                                       "</LODs></Node>"));
        // Walks down from the record's root to the part element, since the skins are written at
        // the current position and must end up inside the part.
        xml.GoToBase();
        ASSERT_TRUE(xml.EnterChild("LODs"));
        ASSERT_TRUE(xml.EnterChild("LOD"));
        ASSERT_TRUE(xml.EnterChild("Part"));
        for (const std::string& strPrefix : c.m_vWritten)
        {
            const SStored& s = Stored(strPrefix);
            CSkin cSkin;
            // The vertices must exist before the loop below writes into their extras. The count
            // differs per prefix and is what identifies the skin after reading.
            cSkin.ResizeVertices(s.m_uiVertices);
            for (uint32_t i = 0; i < s.m_uiVertices; ++i)
                cSkin.m_pVertexExtras[i].m_vAmbientOcclusion = {0.0f, 0.0f, 0.0f, s.m_fOcclusion};
            cSkin.WriteXml(false, xml, strPrefix, 0, true);
        }
        // Back to the node element, where Load starts reading. Left inside the part, it would not
        // find the levels.
        xml.GoToBase();
        // The same node is used for every case. Each successful Load replaces its levels, so a
        // skin from the previous case cannot fill a slot that should be null.
        pSpine->Load(&xml);
        ASSERT_EQ(pSpine->m_vLods.size(), 1u);
        const SSpinePart* pPart = pSpine->m_vLods[0]->m_apParts[0].get();
        ASSERT_NE(pPart, nullptr);
        const std::pair<const CSkin*, std::string> aSlots[] = {{pPart->m_pFrondSkin.get(), c.m_szSheet},
                                                               {pPart->m_pFrondMeshSkin.get(), c.m_szMesh}};
        for (const auto& [pSkin, strExpected] : aSlots)
        {
            if (strExpected.empty())
            {
                EXPECT_EQ(pSkin, nullptr);
                continue;
            }
            ASSERT_NE(pSkin, nullptr) << strExpected;
            const SStored& s = Stored(strExpected);
            ASSERT_EQ(pSkin->m_aAmbientOcclusion.size(), s.m_uiVertices) << strExpected;
            // The occlusion sits in the fourth component, where it was written. The tolerance of
            // 1/255, about 0.004, allows for rounding in storage and is far below the 0.2 between
            // two table entries.
            EXPECT_NEAR(pSkin->m_aAmbientOcclusion.back()[3], s.m_fOcclusion, 1.0f / 255.0f) << strExpected;
        }
        // No branch skin or cap was written, and reading frond skins must not create them.
        EXPECT_EQ(pPart->m_pBranchSkin, nullptr);
        EXPECT_EQ(pPart->m_pCap, nullptr);
    }
}

// Empties part slots that a forked spine needs and runs the geometry step again. This is the state
// a file can leave behind when it opens with parts absent.
TEST_F(SpineLevelFile, TheGeometryStepRebuildsALevelMissingAPartInUse)
{
    ASSERT_NE(BuildForkedTrunk(), nullptr);
    CSpineNode* pSpine = SpinesOf(*m_pDocument).at(0);
    // The arms are in use only on a forked spine. Without the fork, empty slots 1 and 2 would be
    // no reason to rebuild.
    ASSERT_TRUE(pSpine->m_bBifurcated);
    struct SCase
    {
        const char* m_szName;
        std::vector<int> m_vCleared; // slots emptied before the step
    };
    const SCase aCases[] = {{"no main part", {0}},
                            {"no left arm", {1}},
                            {"no right arm", {2}},
                            {"no arms", {1, 2}},
                            {"no parts", {0, 1, 2}}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // Brings the level back to full before the slots of this case are emptied, so that no case
        // builds on the one before it.
        pSpine->ComputeGeometry();
        ASSERT_EQ(pSpine->m_vLods.size(), 1u);
        for (int k : c.m_vCleared)
            pSpine->m_vLods[0]->m_apParts[static_cast<size_t>(k)].reset();
        pSpine->ComputeGeometry();
        ASSERT_EQ(pSpine->m_vLods.size(), 1u);
        // All three slots are checked whichever were emptied, because the rebuilt level has to be
        // complete and not just patched.
        for (int k = 0; k < 3; ++k)
        {
            const SSpinePart* pPart = pSpine->m_vLods[0]->m_apParts[static_cast<size_t>(k)].get();
            ASSERT_NE(pPart, nullptr) << k;
            ASSERT_NE(pPart->m_pBranchSkin, nullptr) << k;
            // A part object alone is not enough: it must have been filled with vertices, and with
            // spine points in the next check.
            EXPECT_GT(pPart->m_pBranchSkin->m_uiNumVertices, 0u) << k;
            EXPECT_FALSE(pPart->m_vPoints.empty()) << k;
        }
    }
}
