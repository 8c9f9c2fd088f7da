// A node's record: its layout in the document, the round trip of edits, indices, flags, hand-drawn
// and freehand data, the rules of loading (appending, undo restoring, defaults) and damaged records.

#include "support/GeneratorTestKinds.h"
#include "tests/model/graph/NodePersistenceTestSupport.h"

#include "eye/EyeBezierSpline.h"
#include "model/graph/ForceObject.h"
#include "model/graph/NodeHandData.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <functional>

using namespace PersistTest;

namespace
{
// A stick kind that maps legacy record positions: 55 and 56 to none, 7 to the tag record.
class CLegacyStickNode : public CTestStickNode
{
  public:
    // Takes the "which" position of a derived entry whose name finds no record and returns the
    // present record index, or -1 when the property has no successor. Positions it doesn't know
    // pass through unchanged, so checking their range is left to the caller.
    int32_t MapLegacyPropertyIndex(int32_t nIndex) override
    {
        if (nIndex == 55 || nIndex == 56)
            return -1;
        if (nIndex == 7)
            return eRecordTag;
        return nIndex;
    }
};

// A node with one edit of each owner kind, hand-drawn and freehand data and two force bindings.
struct SRichNode
{
    SRichNode() : force1(nullptr), force2(nullptr)
    {
        // The bindings come first because an edit below is given to m_vForces[1]. Their position
        // in this list is also what the record stores as "which".
        node.AddForceBinding(&force1, true);
        node.AddForceBinding(&force2, false);
        // The vector gets its final size at once, and each of the four edits then gets exactly one
        // owner: 0 the position, 1 the length record, 2 the second force, 3 the anchor angle.
        // Loading refuses a derived record an edit that another property already holds, so sharing
        // one here would break the round trip.
        node.m_vEdits.resize(4);
        node.m_vEdits[0].SetOffsetFloat(1.0f); // position
        node.m_anEditIndex[CNode::eEditPosition] = 0;
        node.m_vEdits[1].SetOffsetFloat(-0.25f); // the length record, with a profile
        node.m_vEdits[1].m_pProfile = new EyeBezierSpline();
        node.m_vEdits[1].m_pProfile->AddControlPoint(EyeVec2(0.0f, 0.5f), EyeVec2(1.0f, 0.0f), 0.2f);
        // The tangent (0.6, 0.8) has length 1, as 0.36 + 0.64 = 1. Loading normalises tangents, so
        // only a unit tangent comes back as it was set.
        node.m_vEdits[1].m_pProfile->AddControlPoint(EyeVec2(0.6f, 0.9f), EyeVec2(0.6f, 0.8f), 0.125f);
        node.m_vEdits[1].m_pProfile->AddControlPoint(EyeVec2(1.0f, 0.1f), EyeVec2(1.0f, 0.0f), 0.3f);
        node.m_pDerivedValues[CTestStickNode::eRecordLength].m_nEditIndex = 1;
        node.m_vEdits[2].m_nOverride = 2; // force 1 off
        node.m_vForces[1].m_nEditIndex = 2;
        // An offset is one 32-bit slot that holds either a float or an integer. This edit covers
        // the integer case, with a negative value, and carries an override as well.
        node.m_vEdits[3].SetOffsetInt(-7); // anchor angle
        node.m_vEdits[3].m_nOverride = 1;
        node.m_anEditIndex[CNode::eEditAnchorAngle] = 3;

        // These flags and the anchor index belong to the part of the record that is written even
        // for a node without edits.
        node.m_bHasSkin = true;
        node.m_bValidPosition = false;
        node.m_bDeleted = true;
        node.m_bCulled = true;
        node.m_bAllowForces = false;
        node.m_nAnchorIndex = 4;
        node.m_bParentGeneration = true;
        node.m_bSiblingExtensions = true;

        node.m_pHandDrawn = new SHandDrawnData();
        SHandDrawnData& h = *node.m_pHandDrawn;
        // m_vControlPointOffsets stays empty on purpose of the checks below: its count is written,
        // but no data follows it.
        h.m_vHandDrawnPoints = {EyeVec3(0.0f, 0.0f, 0.0f), EyeVec3(0.1f, 0.2f, 1.0f),
                                EyeVec3(0.3f, 0.1f, 2.0f)};
        h.m_vTransformedControlPoints = {EyeVec3(1.0f, 2.0f, 3.0f), EyeVec3(4.0f, 5.0f, 6.0f)};
        h.m_vControlPointStyles = {2, -3};
        h.m_vecStartPos = EyeVec3(0.5f, -1.5f, 2.25f);
        h.m_matStart.RotateZ(30.0f);
        // The inverse is stored as a matrix of its own. Invert works in place, so the copy has to
        // be made first or m_matStart itself would be turned round.
        h.m_matStartInverse = h.m_matStart;
        h.m_matStartInverse.Invert();
        h.m_fStartSizeScalar = 0.75f;
        // One third has no exact decimal or binary form. The round trip compares it for equality,
        // so the document has to keep enough digits to restore the same float.
        h.m_fControlPointScalar = 1.0f / 3.0f;
        // The values from here to the inherited size scalar are members of the node, yet they are
        // written inside the "HandDrawn" block. A node that isn't hand-drawn leaves them out of
        // its record.
        node.m_fAbsoluteStartPercent = 0.4f;
        node.m_fRelativeStartPercent = 0.35f;
        node.m_fRelativeStartPercentForParentCurve = 0.3f;
        node.m_fAngleStartPercent = 1.25f;
        node.m_uiSeedId = 17;
        node.m_fLocalSizeScalar = 0.8f;
        node.m_fSink = 0.05f;
        node.m_fInheritedSizeScalar = 0.9f;

        node.m_pFreeHand = new SFreeHandData();
        SFreeHandData& f = *node.m_pFreeHand;
        SBend sBend;
        sBend.m_fPivot = 0.25f;
        sBend.m_fCurvature = 3.5f;
        sBend.m_vecBendPos = EyeVec3(1.0f, 2.0f, 3.0f);
        sBend.m_matPivotWhenApplied.RotateX(45.0f);
        sBend.m_bShift = true;
        // One bend with its defaults and one with values of its own. The first shows that a
        // default bend is written and read as well, with its pivot of -1.
        f.m_vBends = {SBend(), sBend};
        // With two bends the last position is 1, so 2 is one past the end. The index is stored as
        // it stands and not fitted to the number of bends.
        f.m_nCurrentBendIndex = 2;
        // A layer is width, height and values, and the number of values has to equal width *
        // height: 2 * 3 = 6 here and 1 * 1 = 1 for the blue layer.
        f.m_aPaintLayers[SFreeHandData::ePaintVertices] = {2, 3, {1, 2, 3, 4, 5, 6}};
        f.m_aPaintLayers[SFreeHandData::ePaintBlue] = {1, 1, {0.5f}};
        SClickSpot sSpot;
        sSpot.m_fPercent = 0.6f;
        sSpot.m_fAngle = 0.125f;
        sSpot.m_nGroup = 3;
        sSpot.m_nTriangle = 42;
        sSpot.m_fBaryU = 0.2f;
        sSpot.m_fBaryV = 0.7f;
        sSpot.m_bOnMesh = true;
        // The first spot lies on the mesh and uses all its fields; the second does not and has
        // zeros for the triangle and its coordinates.
        f.m_vClickSpots = {sSpot, SClickSpot{0.1f, 0.9f, 1, 0, 0.0f, 0.0f, false}};
        // The table is indexed by skin, then by level of detail: 2 skins with 3 levels each, all
        // entries null at first. The entry objects come from the creation callback, which the
        // services member of this struct has to have installed before.
        f.m_vVertexEdits.assign(2, std::vector<std::shared_ptr<SVertexEdits>>(3));
        f.m_vVertexEdits[1][2] = g_sVertexEditServices.m_pfnCreate(1, 2);
        AsTest(*f.m_vVertexEdits[1][2]).m_vMoved = {5, 9};
        // An entry without edits is not written.
        f.m_vVertexEdits[0][0] = g_sVertexEditServices.m_pfnCreate(0, 0);
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the node goes first, while the forces it is bound to, the vertex-edit services
    // and the application still exist.
    CScopedApp app;
    CScopedVertexEditServices services;
    CForceObject force1, force2;
    CTestStickNode node;
};

// A fresh node of the same kind with the same force bindings.
struct SFreshNode
{
    // A record names a force by its position in the node's list and not by the force itself. The
    // fresh node therefore needs the same bindings in the same order before it loads.
    explicit SFreshNode(SRichNode& rFrom)
    {
        for (const SNodeForce& rBinding : rFrom.node.m_vForces)
            node.AddForceBinding(rBinding.m_pForce, rBinding.m_bDefaultEnabled);
    }
    CTestStickNode node;
};

// The ASSERT checks leave only this function, not the calling test. They stand before each loop or
// dereference that relies on equal sizes or on a profile being there.
void ExpectSameEdits(const CNode& a, const CNode& b)
{
    ASSERT_EQ(a.m_vEdits.size(), b.m_vEdits.size());
    for (size_t i = 0; i < a.m_vEdits.size(); ++i)
    {
        EXPECT_EQ(a.m_vEdits[i].m_uOffset, b.m_vEdits[i].m_uOffset) << i;
        EXPECT_EQ(a.m_vEdits[i].m_nOverride, b.m_vEdits[i].m_nOverride) << i;
        // Either both edits have a profile or neither has. After this check, testing one side for
        // null is enough.
        ASSERT_EQ(a.m_vEdits[i].m_pProfile != nullptr, b.m_vEdits[i].m_pProfile != nullptr) << i;
        if (a.m_vEdits[i].m_pProfile == nullptr)
            continue;
        const auto& va = a.m_vEdits[i].m_pProfile->GetControlPoints();
        const auto& vb = b.m_vEdits[i].m_pProfile->GetControlPoints();
        ASSERT_EQ(va.size(), vb.size());
        for (size_t k = 0; k < va.size(); ++k)
        {
            EXPECT_EQ(va[k].m_vPosition, vb[k].m_vPosition);
            // Tangents are normalised on loading, which may change their last digits, so they get
            // a tolerance. The positions have to be identical.
            EXPECT_NEAR(va[k].m_vTangent.x, vb[k].m_vTangent.x, 1e-6f);
            EXPECT_NEAR(va[k].m_vTangent.y, vb[k].m_vTangent.y, 1e-6f);
            EXPECT_FLOAT_EQ(va[k].m_fTangentLength, vb[k].m_fTangentLength);
        }
    }
    // The three owner tables are compared in turn: common edits, derived records and force
    // bindings. Equal edits alone would not show that an edit had changed its owner.
    for (int i = 0; i < CNode::eCommonEditCount; ++i)
        EXPECT_EQ(a.m_anEditIndex[i], b.m_anEditIndex[i]) << i;
    ASSERT_EQ(a.m_nNumDerivedValues, b.m_nNumDerivedValues);
    for (int32_t i = 0; i < a.m_nNumDerivedValues; ++i)
        EXPECT_EQ(a.m_pDerivedValues[i].m_nEditIndex, b.m_pDerivedValues[i].m_nEditIndex) << i;
    ASSERT_EQ(a.m_vForces.size(), b.m_vForces.size());
    for (size_t i = 0; i < a.m_vForces.size(); ++i)
        EXPECT_EQ(a.m_vForces[i].m_nEditIndex, b.m_vForces[i].m_nEditIndex) << i;
}

// Copies the nine elements into a vector, which EXPECT_EQ can compare and print as a whole.
std::vector<float> MatrixValues(const EyeMatrix3& m)
{
    return std::vector<float>(m.Data(), m.Data() + 9);
}

// The children of one element of a record document.
std::vector<std::string> ChildNamesOf(const std::string& strRecord, const std::vector<std::string>& vPath)
{
    // Goes down the path one name at a time from the top of the record, taking the element that
    // EnterChild finds under that name; with an empty path it lists the record's own children. If
    // a step is missing it returns a single marker with the name, so the failed comparison says
    // where the path broke.
    EyeMasterXMLInterface doc;
    doc.LoadFromString(strRecord);
    for (const std::string& strName : vPath)
        if (!doc.EnterChild(strName))
            return {"<missing " + strName + ">"};
    return ChildNames(doc);
}
} // namespace

TEST(NodePersistenceTest, RecordElementsComeInTheDocumentedOrder)
{
    SRichNode rich;
    const std::string strRecord = SaveNodeRecord(rich.node);

    // "HandDrawn" and "FreeHand" are last and appear because this node has both kinds of data.
    EXPECT_EQ(
        ChildNamesOf(strRecord, {}),
        (std::vector<std::string>{"Edits", "Indices", "m_bHasSkin", "m_bValidPosition", "m_bDeleted",
                                  "m_bCulled", "m_bAllowForces", "m_nAnchorIndex", "m_bParentGeneration",
                                  "m_bSiblingExtensions", "HandDrawn", "FreeHand"}));
    EXPECT_EQ(ChildNamesOf(strRecord, {"Edits"}), std::vector<std::string>(4, "Edit"));
    // Only owners that hold an edit get an entry, so the other common edits and derived records
    // are absent. The four entries match the four edits of the node.
    EXPECT_EQ(ChildNamesOf(strRecord, {"Indices"}),
              (std::vector<std::string>{"position", "anchor_angle", "derived", "force"}));
    // Each list is a count followed by its data, except that "NumControlPointOffsets" stands alone
    // because its list is empty. The node's own placement values come at the end, after the two
    // scalars of the hand-drawn data.
    EXPECT_EQ(ChildNamesOf(strRecord, {"HandDrawn"}),
              (std::vector<std::string>{"NumHandDrawnPoints",
                                        "HandDrawnPoints",
                                        "NumTransformedControlPoints",
                                        "TransformedControlPoints",
                                        "NumControlPointOffsets",
                                        "NumControlPointStyles",
                                        "ControlPointStyles",
                                        "m_vecStartPos",
                                        "m_matStart",
                                        "m_matStartInverse",
                                        "m_fStartSizeScalar",
                                        "m_fControlPointScalar",
                                        "m_fAbsoluteStartPercent",
                                        "m_fRelativeStartPercent",
                                        "m_fRelativeStartPercentForParentCurve",
                                        "m_fAngleStartPercent",
                                        "m_uiSeedId",
                                        "m_fLocalSizeScalar",
                                        "m_fSink",
                                        "m_fInheritedSizeScalar"}));
    // Only the two layers that were filled appear; the empty displacement, red and green layers
    // leave no element.
    EXPECT_EQ(ChildNamesOf(strRecord, {"FreeHand"}),
              (std::vector<std::string>{"Bends", "PaintVertices", "PaintBlue", "VertexEdits", "Clicks"}));
    EXPECT_EQ(ChildNamesOf(strRecord, {"FreeHand", "Bends"}),
              (std::vector<std::string>{"m_nCurrentBendIndex", "Bend", "Bend"}));
    // The first "Bend" is the one with default values, so this also shows that no field is left
    // out for holding its default.
    EXPECT_EQ(
        ChildNamesOf(strRecord, {"FreeHand", "Bends", "Bend"}),
        (std::vector<std::string>{"m_fPivot", "m_fGrab", "m_fCurvature", "m_fTwist", "m_bTwist", "m_bShift",
                                  "m_matStartWhenApplied", "m_matInverseWhenApplied", "m_vecStartPos",
                                  "m_vecGrabAtBend", "m_vecBendPos", "m_matPivotWhenApplied",
                                  "m_matPivotInverseWhenApplied", "m_vecPivotPosWhenApplied"}));
    EXPECT_EQ(ChildNamesOf(strRecord, {"FreeHand", "PaintVertices"}),
              (std::vector<std::string>{"m_nWidth", "m_nHeight", "m_pData"}));
    EXPECT_EQ(ChildNamesOf(strRecord, {"FreeHand", "VertexEdits"}),
              (std::vector<std::string>{"NumSkins", "NumLods", "Editors"}));
    // Two entries of the table hold an object, but the one at skin 0, level 0 has no edits. Only
    // the entry at skin 1, level 2 is written.
    EXPECT_EQ(ChildNamesOf(strRecord, {"FreeHand", "VertexEdits", "Editors"}),
              std::vector<std::string>{"Editor"});
    EXPECT_EQ(ChildNamesOf(strRecord, {"FreeHand", "VertexEdits", "Editors", "Editor"}),
              (std::vector<std::string>{"Skin", "Lod", "Count", "Moved"}));
    EXPECT_EQ(ChildNamesOf(strRecord, {"FreeHand", "Clicks"}),
              (std::vector<std::string>{"NumClicks", "Spots"}));
    // The first edit has an offset and no profile. The offset is an attribute, so the element has
    // no children.
    EXPECT_EQ(ChildNamesOf(strRecord, {"Edits", "Edit"}), std::vector<std::string>{});

    // Attributes, values and blobs as they stand in the document.
    EyeMasterXMLInterface doc;
    doc.LoadFromString(strRecord);
    ASSERT_TRUE(doc.EnterChild("Edits"));
    ASSERT_TRUE(doc.FirstChild());
    // The offset 1.0 is stored as the integer with its bit pattern; override 0 is left out.
    EXPECT_EQ(doc.ReadIntAttribute("offset", 0), 1065353216);
    // The default of -99 can come back only if the attribute is absent, which tells a missing
    // override from a written 0.
    EXPECT_EQ(doc.ReadIntAttribute("override", -99), -99);
    // The second edit is the one with the profile of three control points.
    ASSERT_TRUE(doc.NextSibling());
    ASSERT_TRUE(doc.EnterChild("profile"));
    EXPECT_EQ(ChildNames(doc), std::vector<std::string>(3, "ControlPoint"));
    ASSERT_TRUE(doc.EnterChild("ControlPoint"));
    EXPECT_EQ(ChildNames(doc), (std::vector<std::string>{"X", "Y", "TangentX", "TangentY", "Length"}));
    // The cursor is four levels down, in Edits, Edit, profile and ControlPoint. GoToBase leads
    // back to the top of the record in one step.
    doc.GoToBase();
    ASSERT_TRUE(doc.EnterChild("Indices"));
    ASSERT_TRUE(doc.EnterChild("derived"));
    // A derived entry carries the name of its record, so it can still be found when the order of
    // the records changes.
    EXPECT_EQ(doc.ReadStringAttribute("which_name", ""), "Stick:Length");
    EXPECT_EQ(doc.ReadIntAttribute("index", -1), 1);
    doc.Parent();
    ASSERT_TRUE(doc.EnterChild("force"));
    // "which" is the position of the force binding and "index" that of the edit. They differ here,
    // 1 and 2, so a mix-up would show.
    EXPECT_EQ(doc.ReadIntAttribute("which", -1), 1);
    EXPECT_EQ(doc.ReadIntAttribute("index", -1), 2);
    doc.GoToBase();
    EXPECT_EQ(doc.ReadInt("m_nAnchorIndex", 0), 4);
    // Flags are written as words and not as 0 or 1.
    EXPECT_EQ(doc.ReadString("m_bDeleted", ""), "true");
    ASSERT_TRUE(doc.EnterChild("FreeHand"));
    ASSERT_TRUE(doc.EnterChild("Clicks"));
    // Two spots of 28 bytes each. A spot is six fields of 4 bytes, then the on-mesh flag in byte
    // 24 and three bytes of padding.
    EXPECT_EQ(doc.GetBinaryLength("Spots"), 56);
    unsigned char aBytes[56];
    ASSERT_TRUE(doc.ReadBinary("Spots", aBytes, 56));
    int32_t nTriangle = 0;
    // The triangle is the fourth field, after percent, angle and group, so it starts at byte 12.
    // Copying the bytes avoids reading an integer through a pointer into a char array.
    std::memcpy(&nTriangle, aBytes + 12, 4);
    EXPECT_EQ(nTriangle, 42);
    EXPECT_EQ(aBytes[24], 1);
    // The padding has to be written as zeros. Stray bytes there would make two records of the same
    // node differ, and the round trip below compares the whole text.
    EXPECT_EQ(aBytes[25] | aBytes[26] | aBytes[27], 0);
}

TEST(NodePersistenceTest, RecordReadBackGivesTheSameNode)
{
    SRichNode rich;
    const std::string strRecord = SaveNodeRecord(rich.node);
    // The fresh node has the forces bound but no edits, flags or hand data, so whatever it shows
    // after loading came from the record or from its own defaults.
    SFreshNode fresh(rich);
    CTestStickNode& n = fresh.node;
    LoadNodeRecord(n, strRecord);
    // An intact record loads without a message. The output is taken before the comparisons, so it
    // belongs to the load alone.
    EXPECT_EQ(rich.app.TakeOutput(), "");

    ExpectSameEdits(rich.node, n);
    EXPECT_EQ(std::bit_cast<float>(n.m_vEdits[0].m_uOffset), 1.0f);
    EXPECT_TRUE(n.m_bHasSkin);
    EXPECT_FALSE(n.m_bValidPosition);
    EXPECT_TRUE(n.m_bDeleted);
    EXPECT_TRUE(n.m_bCulled);
    EXPECT_FALSE(n.m_bAllowForces);
    EXPECT_EQ(n.m_nAnchorIndex, 4);
    EXPECT_TRUE(n.m_bParentGeneration);
    EXPECT_TRUE(n.m_bSiblingExtensions);

    ASSERT_NE(n.m_pHandDrawn, nullptr);
    const SHandDrawnData &a = *rich.node.m_pHandDrawn, &b = *n.m_pHandDrawn;
    EXPECT_EQ(a.m_vHandDrawnPoints, b.m_vHandDrawnPoints);
    EXPECT_EQ(a.m_vTransformedControlPoints, b.m_vTransformedControlPoints);
    // A count of 0 without data after it reads as an empty list and is not reported as damage.
    EXPECT_TRUE(b.m_vControlPointOffsets.empty());
    EXPECT_EQ(a.m_vControlPointStyles, b.m_vControlPointStyles);
    EXPECT_EQ(a.m_vecStartPos, b.m_vecStartPos);
    EXPECT_EQ(MatrixValues(a.m_matStart), MatrixValues(b.m_matStart));
    EXPECT_EQ(MatrixValues(a.m_matStartInverse), MatrixValues(b.m_matStartInverse));
    // Compared with EXPECT_EQ and not with a tolerance: the scalars have to come back to the last
    // bit.
    EXPECT_EQ(a.m_fStartSizeScalar, b.m_fStartSizeScalar);
    EXPECT_EQ(a.m_fControlPointScalar, b.m_fControlPointScalar);
    EXPECT_EQ(n.m_fAbsoluteStartPercent, 0.4f);
    EXPECT_EQ(n.m_fRelativeStartPercent, 0.35f);
    EXPECT_EQ(n.m_fRelativeStartPercentForParentCurve, 0.3f);
    EXPECT_EQ(n.m_fAngleStartPercent, 1.25f);
    EXPECT_EQ(n.m_uiSeedId, 17u);
    EXPECT_EQ(n.m_fLocalSizeScalar, 0.8f);
    EXPECT_EQ(n.m_fSink, 0.05f);
    EXPECT_EQ(n.m_fInheritedSizeScalar, 0.9f);

    ASSERT_NE(n.m_pFreeHand, nullptr);
    const SFreeHandData &fa = *rich.node.m_pFreeHand, &fb = *n.m_pFreeHand;
    ASSERT_EQ(fb.m_vBends.size(), 2u);
    EXPECT_EQ(fb.m_nCurrentBendIndex, 2);
    // -1 is the pivot of a bend with its defaults, so the order of the two bends was kept as well.
    EXPECT_EQ(fb.m_vBends[0].m_fPivot, -1.0f);
    EXPECT_EQ(fb.m_vBends[1].m_fPivot, 0.25f);
    EXPECT_EQ(fb.m_vBends[1].m_fCurvature, 3.5f);
    EXPECT_EQ(fb.m_vBends[1].m_vecBendPos, EyeVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(MatrixValues(fb.m_vBends[1].m_matPivotWhenApplied),
              MatrixValues(fa.m_vBends[1].m_matPivotWhenApplied));
    EXPECT_TRUE(fb.m_vBends[1].m_bShift);
    EXPECT_FALSE(fb.m_vBends[1].m_bTwist);
    // Runs over all the layers, so those that were not written are checked too: they have to come
    // back with the same size and the same empty data.
    for (int i = 0; i < SFreeHandData::ePaintLayerCount; ++i)
    {
        EXPECT_EQ(fb.m_aPaintLayers[i].m_nWidth, fa.m_aPaintLayers[i].m_nWidth) << i;
        EXPECT_EQ(fb.m_aPaintLayers[i].m_nHeight, fa.m_aPaintLayers[i].m_nHeight) << i;
        EXPECT_EQ(fb.m_aPaintLayers[i].m_vData, fa.m_aPaintLayers[i].m_vData) << i;
    }
    ASSERT_EQ(fb.m_vVertexEdits.size(), 2u);
    ASSERT_EQ(fb.m_vVertexEdits[1].size(), 3u);
    // The source had an object here, but one without edits. It was not written, so the table has
    // its full size and this entry is null.
    EXPECT_EQ(fb.m_vVertexEdits[0][0], nullptr);
    ASSERT_NE(fb.m_vVertexEdits[1][2], nullptr);
    EXPECT_EQ(AsTest(*fb.m_vVertexEdits[1][2]).m_vMoved, (std::vector<int32_t>{5, 9}));
    // Skin and level are stored with each editor, and the entry is created for the place they
    // name.
    EXPECT_EQ(AsTest(*fb.m_vVertexEdits[1][2]).m_nSkin, 1);
    EXPECT_EQ(AsTest(*fb.m_vVertexEdits[1][2]).m_nLod, 2);
    ASSERT_EQ(fb.m_vClickSpots.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        const SClickSpot &sa = fa.m_vClickSpots[i], &sb = fb.m_vClickSpots[i];
        // The fields are compared one by one through tuples, so the padding inside a spot plays no
        // part.
        EXPECT_EQ(std::make_tuple(sa.m_fPercent, sa.m_fAngle, sa.m_nGroup, sa.m_nTriangle, sa.m_fBaryU,
                                  sa.m_fBaryV, sa.m_bOnMesh),
                  std::make_tuple(sb.m_fPercent, sb.m_fAngle, sb.m_nGroup, sb.m_nTriangle, sb.m_fBaryU,
                                  sb.m_fBaryV, sb.m_bOnMesh));
    }

    // Written again, the loaded node gives the same record.
    EXPECT_EQ(SaveNodeRecord(n), strRecord);
}

TEST(NodePersistenceTest, NodeWithoutEditsWritesNoEditsAndKeepsItsPlacementOutOfTheRecord)
{
    CScopedApp app;
    CTestStickNode a;
    // These values would be part of a "HandDrawn" block. The node has none, so the record must not
    // mention them.
    a.m_fAbsoluteStartPercent = 0.7f;
    a.m_uiSeedId = 9;
    const std::string strRecord = SaveNodeRecord(a);
    // "Edits", "Indices", "HandDrawn" and "FreeHand" are left out when there is nothing to put in
    // them. The flags and the anchor index remain.
    EXPECT_EQ(ChildNamesOf(strRecord, {}),
              (std::vector<std::string>{"m_bHasSkin", "m_bValidPosition", "m_bDeleted", "m_bCulled",
                                        "m_bAllowForces", "m_nAnchorIndex", "m_bParentGeneration",
                                        "m_bSiblingExtensions"}));

    CTestStickNode b;
    // Values that differ from those of the written node, 0.2 against 0.7 and 3 against 9, so a
    // placement taken from the record would show.
    b.m_fAbsoluteStartPercent = 0.2f;
    b.m_uiSeedId = 3;
    LoadNodeRecord(b, strRecord);
    EXPECT_TRUE(b.m_vEdits.empty());
    // -1 means that an owner has no edit. Loading a record without "Indices" leaves all owners at
    // that value.
    for (int i = 0; i < CNode::eCommonEditCount; ++i)
        EXPECT_EQ(b.m_anEditIndex[i], -1);
    for (int32_t i = 0; i < b.m_nNumDerivedValues; ++i)
        EXPECT_EQ(b.m_pDerivedValues[i].m_nEditIndex, -1);
    // The placement comes from the generator on the next compute, not from the file.
    EXPECT_EQ(b.m_fAbsoluteStartPercent, 0.2f);
    EXPECT_EQ(b.m_uiSeedId, 3u);
    EXPECT_EQ(b.m_pHandDrawn, nullptr);
    EXPECT_EQ(b.m_pFreeHand, nullptr);
}

TEST(NodePersistenceTest, ProfilesAreWrittenUnlessFlatZeroAndReadWithTheirDefaults)
{
    CScopedApp app;
    CTestStickNode a;
    a.m_vEdits.resize(1);
    // Both ends of the curve have the value 0, which makes it flat zero, as the next check
    // confirms.
    a.m_vEdits[0].m_pProfile = new EyeBezierSpline(0.0f, 0.3f, 0.0f, 0.3f);
    ASSERT_TRUE(a.m_vEdits[0].m_pProfile->IsFlatZero());
    a.m_pDerivedValues[CTestStickNode::eRecordTwist].m_nEditIndex = 0;
    const std::string strRecord = SaveNodeRecord(a);
    // The edit itself is still written, only without its profile. Dropping the whole element would
    // shift the positions of later edits, to which the indices refer.
    EXPECT_EQ(ChildNamesOf(strRecord, {"Edits", "Edit"}), std::vector<std::string>{});
    CTestStickNode b;
    LoadNodeRecord(b, strRecord);
    ASSERT_EQ(b.m_vEdits.size(), 1u);
    // A flat zero profile therefore comes back as no profile, while the owner keeps its edit at
    // index 0.
    EXPECT_EQ(b.m_vEdits[0].m_pProfile, nullptr);
    EXPECT_EQ(b.m_pDerivedValues[CTestStickNode::eRecordTwist].m_nEditIndex, 0);

    // A control point with only its position: tangent (1, 0), handle 0.001; tangents are normalised.
    CTestStickNode c;
    // The offset is the bit pattern 0xBF800000 read as a signed integer, which is the float -1.
    // The text also holds an edit without attributes and two elements of unknown name, one among
    // the control points and one among the edits.
    LoadNodeXml(c, "<Edits><Edit offset=\"-1082130432\" override=\"3\"><profile>"
                   "<ControlPoint><X>0</X><Y>0.5</Y></ControlPoint>"
                   "<ControlPoint><X>1</X><Y>0.25</Y><TangentX>3</TangentX><TangentY>4</TangentY>"
                   "<Length>0.5</Length></ControlPoint>"
                   "<Other/></profile></Edit><Edit/><NotAnEdit/></Edits>");
    // The empty "Edit" counts as an edit, while "NotAnEdit" is passed over.
    ASSERT_EQ(c.m_vEdits.size(), 2u);
    EXPECT_EQ(c.m_vEdits[0].GetOffsetFloat(), -1.0f);
    EXPECT_EQ(c.m_vEdits[0].m_nOverride, 3);
    ASSERT_NE(c.m_vEdits[0].m_pProfile, nullptr);
    const auto& vPoints = c.m_vEdits[0].m_pProfile->GetControlPoints();
    // "Other" added no control point.
    ASSERT_EQ(vPoints.size(), 2u);
    EXPECT_EQ(vPoints[0].m_vTangent, EyeVec2(1.0f, 0.0f));
    EXPECT_FLOAT_EQ(vPoints[0].m_fTangentLength, 0.001f);
    // The tangent (3, 4) has length 5, so it is stored as (3/5, 4/5) = (0.6, 0.8).
    EXPECT_NEAR(vPoints[1].m_vTangent.x, 0.6f, 1e-6f);
    EXPECT_NEAR(vPoints[1].m_vTangent.y, 0.8f, 1e-6f);
    // At the end of the curve its value is the y of the last control point.
    EXPECT_FLOAT_EQ(c.m_vEdits[0].m_pProfile->GetPointAt(1.0f).y, 0.25f);
    // Missing attributes read as offset 0 and override 0, and a missing profile as null.
    EXPECT_EQ(c.m_vEdits[1].m_uOffset, 0u);
    EXPECT_EQ(c.m_vEdits[1].m_nOverride, 0);
    EXPECT_EQ(c.m_vEdits[1].m_pProfile, nullptr);
}

TEST(NodePersistenceTest, LoadingAppendsEditsExceptWhenAnUndoStepIsRestored)
{
    CScopedApp app;
    CTestStickNode source;
    source.m_vEdits.resize(1);
    source.m_vEdits[0].SetOffsetFloat(0.5f);
    source.m_anEditIndex[CNode::eEditSink] = 0;
    // Set so that the undo part below can check a flag that comes from the record and not from the
    // edits.
    source.m_bDeleted = true;
    const std::string strRecord = SaveNodeRecord(source);

    // A plain load adds the record's edits after the node's own; the limit for the indices is the
    // number of edits held after appending.
    CTestStickNode appended;
    // The node starts with one edit of its own, held by x.
    appended.m_vEdits.resize(1);
    appended.m_anEditIndex[CNode::eEditX] = 0;
    LoadNodeXml(appended,
                "<Edits><Edit offset=\"5\"/></Edits><Indices><x index=\"1\"/><y index=\"2\"/></Indices>");
    EXPECT_EQ(appended.m_vEdits.size(), 2u);
    // The index is used as written and not shifted by the edit already there. The record's edit
    // was appended at position 1 and x now refers to it. For y the index 2 is past the two edits,
    // so it is refused and y stays at -1.
    EXPECT_EQ(appended.m_anEditIndex[CNode::eEditX], 1);
    EXPECT_EQ(appended.m_anEditIndex[CNode::eEditY], -1);
    EXPECT_NE(app.TakeOutput().find("Node edit index out of range for 'y'.  Edit removed."),
              std::string::npos);

    // Restoring an undo step replaces the edits; the record's deleted flag survives the clearing.
    CTestStickNode restored;
    // Three edits and two owners that the record doesn't mention. All of this is stale once the
    // undo step is restored.
    restored.m_vEdits.resize(3);
    restored.m_anEditIndex[CNode::eEditX] = 2;
    restored.m_pDerivedValues[CTestStickNode::eRecordTag].m_nEditIndex = 1;
    // The flag of the application is what makes the load replace the edits, so it is set for this
    // one call and taken back at once.
    app.m_bRestoringUndo = true;
    LoadNodeRecord(restored, strRecord);
    app.m_bRestoringUndo = false;
    ASSERT_EQ(restored.m_vEdits.size(), 1u);
    EXPECT_EQ(restored.m_vEdits[0].GetOffsetFloat(), 0.5f);
    EXPECT_EQ(restored.m_anEditIndex[CNode::eEditSink], 0);
    // The record says nothing about x, yet its index has to go. Left at 2, it would point past the
    // single edit that remains.
    EXPECT_EQ(restored.m_anEditIndex[CNode::eEditX], -1);
    EXPECT_EQ(restored.m_pDerivedValues[CTestStickNode::eRecordTag].m_nEditIndex, -1);
    EXPECT_TRUE(restored.m_bDeleted);
}

TEST(NodePersistenceTest, HasPropertiesCreatesTheNodeLevelPropertiesFromTheEditsHeldBefore)
{
    CScopedApp app;
    CTestStickNode node;
    // The edit is set directly and the record holds none, so the property's value can come only
    // from what the node held before loading.
    node.m_vEdits.resize(1);
    node.m_vEdits[0].SetOffsetFloat(0.25f);
    node.m_anEditIndex[CNode::eEditPosition] = 0;
    LoadNodeXml(node, "<HasProperties>true</HasProperties>");
    // The table of node properties stays null until the properties are created, so it is checked
    // before one of its entries is read.
    ASSERT_NE(node.m_apNodeProperties, nullptr);
    ASSERT_NE(node.m_apNodeProperties[CNode::ePropPosition], nullptr);
    // The property starts with the offset of the position edit, 0.25.
    EXPECT_FLOAT_EQ(static_cast<float>(node.m_apNodeProperties[CNode::ePropPosition]->GetReal()), 0.25f);

    CTestStickNode plain;
    // A value of false counts the same as having no properties: the table isn't created.
    LoadNodeXml(plain, "<HasProperties>false</HasProperties>");
    EXPECT_EQ(plain.m_apNodeProperties, nullptr);
}

TEST(NodePersistenceTest, DerivedEntriesFindTheirRecordByNameOrByTheKindsLegacyPosition)
{
    CScopedApp app;
    CLegacyStickNode node;
    // Four edits make the indices 0 to 3 valid, so the outcome depends only on how each entry
    // finds its record.
    node.m_vEdits.resize(4);
    // The first entry is found by its name. The second has an unknown name, so its position 7 is
    // mapped to the tag record. The third and fourth map from 55 and 56 to -1 and are dropped; the
    // fourth has no name at all.
    LoadNodeXml(node, "<Indices>"
                      "<derived which_name=\"Stick:Twist\" index=\"0\"/>"
                      "<derived which_name=\"Gone:Name\" which=\"7\" index=\"1\"/>"
                      "<derived which_name=\"Gone:Other\" which=\"55\" index=\"2\"/>"
                      "<derived which=\"56\" index=\"3\"/>"
                      "</Indices>");
    EXPECT_EQ(node.m_pDerivedValues[CTestStickNode::eRecordTwist].m_nEditIndex, 0);
    EXPECT_EQ(node.m_pDerivedValues[CTestStickNode::eRecordTag].m_nEditIndex, 1);
    EXPECT_EQ(node.m_pDerivedValues[CTestStickNode::eRecordLength].m_nEditIndex, -1);
    EXPECT_EQ(node.m_pDerivedValues[CTestStickNode::eRecordLeaves].m_nEditIndex, -1);
    // An entry that the kind maps to -1 is dropped without a message. It is a known property with
    // no successor, unlike a position past the records, which is reported.
    EXPECT_EQ(app.TakeOutput(), "");
}

// Damaged records: each is reported (or silently ignored where the format allows it), loading goes
// on, and nothing is written outside the node's tables.
TEST(NodePersistenceTest, DamagedRecordsAreReportedAndSkipped)
{
    // Six floats make 24 bytes, which serve as two points of three floats in a stroke or as six
    // values in a paint layer.
    const std::string strPoints = []
    {
        const float af[6] = {1, 2, 3, 4, 5, 6};
        return Base64(af, sizeof(af));
    }();
    const std::string strSixFloats = strPoints;
    // The opening of a hand-drawn record with a sound stroke of two points, for the cases of its other
    // lists: a record with neither stroke points nor control points is dropped whole.
    const std::string strStroke =
        "<HandDrawn><NumHandDrawnPoints>2</NumHandDrawnPoints><HandDrawnPoints>" + strPoints + "</HandDrawnPoints>";
    // One damaged record: the XML of the body, the message it has to cause and a check of what the
    // node holds afterwards.
    struct SCase
    {
        const char* m_szName;
        std::string m_strBody;
        const char* m_szMessage; // expected part of the output; "" for none
        std::function<void(CTestStickNode&)> m_fnCheck;
    };
    // Two cases use numbers that would look valid if they were cut short. The index 65536 becomes
    // 0 in 16 bits, which is an existing edit. The style count 1073741825 times 4 bytes is
    // 4294967300, which becomes 4 in 32 bits and would fit into the data.
    const std::vector<SCase> vCases = {
        {"common index past the edits",
         "<Edits><Edit/></Edits><Indices><rotation index=\"1\"/><z index=\"0\"/></Indices>",
         "Node edit index out of range for 'rotation'.  Edit removed.",
         [](CTestStickNode& n)
         {
             // With one edit only index 0 is valid, so 1 is refused. The entry for z after it
             // still loads, so one bad index doesn't end the list.
             EXPECT_EQ(n.m_anEditIndex[CNode::eEditRotation], -1);
             EXPECT_EQ(n.m_anEditIndex[CNode::eEditZ], 0);
         }},
        {"common index beyond 16 bits", "<Edits><Edit/></Edits><Indices><sink index=\"65536\"/></Indices>",
         "out of range for 'sink'",
         [](CTestStickNode& n) { EXPECT_EQ(n.m_anEditIndex[CNode::eEditSink], -1); }},
        {"derived index claimed twice",
         "<Edits><Edit/><Edit/></Edits><Indices><derived which_name=\"Stick:Tag\" index=\"1\"/>"
         "<derived which_name=\"Stick:Twist\" index=\"1\"/></Indices>",
         "Node edit index '1' found on mulitple properties.  Edit removed for 'Stick:Twist'.",
         [](CTestStickNode& n)
         {
             // The first entry to claim an edit keeps it, and the later one gets none.
             EXPECT_EQ(n.m_pDerivedValues[CTestStickNode::eRecordTag].m_nEditIndex, 1);
             EXPECT_EQ(n.m_pDerivedValues[CTestStickNode::eRecordTwist].m_nEditIndex, -1);
         }},
        {"derived index past the edits",
         "<Edits><Edit/></Edits><Indices><derived which_name=\"Stick:Tag\" index=\"4\"/></Indices>",
         "Node edit index out of range for property Stick:Tag.  Edit removed.",
         [](CTestStickNode& n)
         { EXPECT_EQ(n.m_pDerivedValues[CTestStickNode::eRecordTag].m_nEditIndex, -1); }},
        {"derived position past the records",
         "<Edits><Edit/></Edits><Indices><derived which_name=\"No:Such\" which=\"900\" "
         "index=\"0\"/></Indices>",
         "Node edit for unknown property 'No:Such' (position 900).  Edit removed.",
         [](CTestStickNode& n)
         {
             // Neither the name nor the position leads to a record, so none of them may have
             // received the edit.
             for (int32_t i = 0; i < n.m_nNumDerivedValues; ++i)
                 EXPECT_EQ(n.m_pDerivedValues[i].m_nEditIndex, -1);
         }},
        {"force binding that does not exist",
         "<Edits><Edit/></Edits><Indices><force which=\"2\" index=\"0\"/></Indices>",
         "Node edit for force 2, but the node has 1 force bindings.  Edit removed.",
         [](CTestStickNode& n) { EXPECT_EQ(n.m_vForces.at(0).m_nEditIndex, -1); }},
        {"force index past the edits",
         "<Edits><Edit/></Edits><Indices><force which=\"0\" index=\"1\"/></Indices>",
         "Node edit index out of range for force 0.  Edit removed.",
         [](CTestStickNode& n) { EXPECT_EQ(n.m_vForces.at(0).m_nEditIndex, -1); }},
        {"negative indices are no edits",
         "<Edits><Edit/></Edits><Indices><x index=\"-5\"/><force which=\"0\" index=\"-3\"/></Indices>", "",
         [](CTestStickNode& n)
         {
             // Any negative index is taken as "no edit" and stored as -1. Nothing is reported,
             // since no edit is lost.
             EXPECT_EQ(n.m_anEditIndex[CNode::eEditX], -1);
             EXPECT_EQ(n.m_vForces.at(0).m_nEditIndex, -1);
         }},
        {"stroke count beyond its blob",
         "<HandDrawn><NumHandDrawnPoints>1000000000</NumHandDrawnPoints><HandDrawnPoints>" + strPoints +
             "</HandDrawnPoints><NumTransformedControlPoints>2</NumTransformedControlPoints>"
             "<TransformedControlPoints>" +
             strPoints + "</TransformedControlPoints></HandDrawn>",
         "NumHandDrawnPoints is 1000000000 but \"HandDrawnPoints\" holds 24 bytes",
         [](CTestStickNode& n)
         {
             // A billion points cannot come from 24 bytes, so the stroke is left empty. The
             // control points fit their count, 2 * 12 = 24 bytes, and because of them the record
             // is kept.
             ASSERT_NE(n.m_pHandDrawn, nullptr);
             EXPECT_TRUE(n.m_pHandDrawn->m_vHandDrawnPoints.empty());
             EXPECT_EQ(n.m_pHandDrawn->m_vTransformedControlPoints,
                       (std::vector<EyeVec3>{EyeVec3(1, 2, 3), EyeVec3(4, 5, 6)}));
         }},
        {"negative stroke count",
         strStroke + "<NumControlPointOffsets>-2</NumControlPointOffsets></HandDrawn>",
         "NumControlPointOffsets is -2",
         [](CTestStickNode& n) { EXPECT_TRUE(n.m_pHandDrawn->m_vControlPointOffsets.empty()); }},
        {"style count whose bytes overflow 32 bits",
         strStroke + "<NumControlPointStyles>1073741825</NumControlPointStyles><ControlPointStyles>" +
             strPoints + "</ControlPointStyles></HandDrawn>",
         "NumControlPointStyles is 1073741825",
         [](CTestStickNode& n) { EXPECT_TRUE(n.m_pHandDrawn->m_vControlPointStyles.empty()); }},
        {"stroke blob missing",
         strStroke + "<NumTransformedControlPoints>3</NumTransformedControlPoints></HandDrawn>",
         "\"TransformedControlPoints\" holds 0 bytes",
         [](CTestStickNode& n) { EXPECT_TRUE(n.m_pHandDrawn->m_vTransformedControlPoints.empty()); }},
        {"paint layer larger than its data",
         "<FreeHand><PaintDisplacement><m_nWidth>100000</m_nWidth><m_nHeight>100000</m_nHeight><m_pData>" +
             strSixFloats + "</m_pData></PaintDisplacement></FreeHand>",
         "Damaged paint layer",
         [](CTestStickNode& n)
         {
             // The size asks for 100000 * 100000 values, a product that does not fit into 32 bits.
             // The layer is emptied and its width and height are set to 0, so that size and data
             // still agree.
             const SPaintLayer& rLayer = n.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintDisplacement];
             EXPECT_EQ(rLayer.m_nWidth, 0);
             EXPECT_EQ(rLayer.m_nHeight, 0);
             EXPECT_TRUE(rLayer.m_vData.empty());
         }},
        {"paint layer one value short",
         "<FreeHand><PaintRed><m_nWidth>7</m_nWidth><m_nHeight>1</m_nHeight><m_pData>" + strSixFloats +
             "</m_pData></PaintRed><PaintGreen><m_nWidth>3</m_nWidth><m_nHeight>2</m_nHeight><m_pData>" +
             strSixFloats + "</m_pData></PaintGreen></FreeHand>",
         "7 x 1 values but only 24 bytes",
         [](CTestStickNode& n)
         {
             // The red layer needs 7 * 4 = 28 bytes and has 24, so it is dropped. The green one
             // needs 3 * 2 * 4 = 24 and is kept, which shows that a damaged layer doesn't affect
             // the next.
             EXPECT_TRUE(n.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintRed].m_vData.empty());
             const SPaintLayer& rGreen = n.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintGreen];
             EXPECT_EQ(rGreen.m_vData, (std::vector<float>{1, 2, 3, 4, 5, 6}));
         }},
        {"paint layer of negative size",
         "<FreeHand><PaintBlue><m_nWidth>-3</m_nWidth><m_nHeight>-2</m_nHeight><m_pData>" + strSixFloats +
             "</m_pData></PaintBlue></FreeHand>",
         "",
         [](CTestStickNode& n)
         {
             // The product of -3 and -2 is 6, just the number of values in the data. A test of the
             // product alone would accept this layer, so the signs have to count as well.
             const SPaintLayer& rLayer = n.m_pFreeHand->m_aPaintLayers[SFreeHandData::ePaintBlue];
             EXPECT_EQ(rLayer.m_nWidth * rLayer.m_nHeight, 0);
             EXPECT_TRUE(rLayer.m_vData.empty());
         }},
        {"vertex-edit table of negative size",
         "<FreeHand><VertexEdits><NumSkins>-1</NumSkins><NumLods>2</NumLods></VertexEdits></FreeHand>",
         "a vertex-edit table of -1 skins and 2 levels of detail",
         [](CTestStickNode& n) { EXPECT_TRUE(n.m_pFreeHand->m_vVertexEdits.empty()); }},
        {"vertex-edit table too large",
         "<FreeHand><VertexEdits><NumSkins>1000</NumSkins><NumLods>1000</NumLods></VertexEdits></FreeHand>",
         "a vertex-edit table of 1000 skins and 1000 levels",
         [](CTestStickNode& n) { EXPECT_TRUE(n.m_pFreeHand->m_vVertexEdits.empty()); }},
        {"editors outside the table",
         "<FreeHand><VertexEdits><NumSkins>1</NumSkins><NumLods>2</NumLods><Editors>"
         "<Editor><Skin>1</Skin><Lod>0</Lod><Count>1</Count></Editor>"
         "<Editor><Skin>0</Skin><Lod>2</Lod></Editor><Editor><Lod>1</Lod></Editor>"
         "<Editor><Skin>0</Skin><Lod>1</Lod><Count>0</Count></Editor></Editors></VertexEdits></FreeHand>",
         "",
         [](CTestStickNode& n)
         {
             // The table has one skin and two levels. The first editor names skin 1 and the second
             // level 2, both just outside, and they are skipped without a message. The last one is
             // in range and gets its entry although its count is 0.
             const auto& vTable = n.m_pFreeHand->m_vVertexEdits;
             ASSERT_EQ(vTable.size(), 1u);
             ASSERT_EQ(vTable[0].size(), 2u);
             EXPECT_EQ(vTable[0][0], nullptr);
             EXPECT_NE(vTable[0][1], nullptr);
         }},
        {"click count beyond its blob",
         "<FreeHand><Clicks><NumClicks>1000000000</NumClicks><Spots>" + strSixFloats +
             "</Spots></Clicks></FreeHand>",
         "NumClicks is 1000000000 but \"Spots\" holds 24 bytes",
         [](CTestStickNode& n) { EXPECT_TRUE(n.m_pFreeHand->m_vClickSpots.empty()); }},
        {"negative click count",
         "<FreeHand><Clicks><NumClicks>-1</NumClicks><Spots>" + strSixFloats + "</Spots></Clicks></FreeHand>",
         "NumClicks is -1", [](CTestStickNode& n) { EXPECT_TRUE(n.m_pFreeHand->m_vClickSpots.empty()); }},
    };
    // Installed once for the whole table of cases, as some of them hold vertex edits that are made
    // through these services.
    CScopedVertexEditServices services;
    for (const SCase& c : vCases)
    {
        SCOPED_TRACE(c.m_szName);
        // The application, the force and the node are new for each case, so neither messages nor
        // edits carry over. The node is declared last and thus destroyed before the force it is
        // bound to.
        CScopedApp app;
        CForceObject force(nullptr);
        CTestStickNode node;
        // Exactly one binding: position 0 is valid, and the case that names force 2 has to fail
        // with a message that gives the count of 1.
        node.AddForceBinding(&force, true);
        LoadNodeXml(node, c.m_strBody);
        const std::string strOutput = app.TakeOutput();
        // An empty message in the table is a demand for silence and not a check left out.
        if (c.m_szMessage[0] == '\0')
            EXPECT_EQ(strOutput, "");
        else
        {
            EXPECT_NE(strOutput.find(c.m_szMessage), std::string::npos) << strOutput;
            // Searching backwards from position 0 can match only at the start, so this asks that
            // the output begin with the error tag.
            EXPECT_EQ(strOutput.rfind("<error>", 0), 0u) << strOutput;
        }
        c.m_fnCheck(node);
    }
}

TEST(NodePersistenceTest, ClicksOfTheOlderFormLoadIntoPercentAngleAndGroup)
{
    CScopedApp app;
    // The older spot is 12 bytes: percent, angle and group. Two of them make 24 bytes, where two
    // present spots make 56. The element names and the count are the same in both forms, so the
    // length of the data is what sets them apart.
    struct SLegacyClick
    {
        float m_fPercent, m_fAngle;
        int32_t m_nGroup;
    };
    const SLegacyClick aClicks[2] = {{0.25f, 0.5f, 3}, {0.75f, 0.125f, 10}};
    CTestStickNode node;
    LoadNodeXml(node, "<FreeHand><Clicks><NumClicks>2</NumClicks><Spots>" + Base64(aClicks, sizeof(aClicks)) +
                          "</Spots></Clicks></FreeHand>");
    ASSERT_NE(node.m_pFreeHand, nullptr);
    const auto& vSpots = node.m_pFreeHand->m_vClickSpots;
    ASSERT_EQ(vSpots.size(), 2u);
    EXPECT_EQ(vSpots[0].m_fPercent, 0.25f);
    EXPECT_EQ(vSpots[0].m_fAngle, 0.5f);
    EXPECT_EQ(vSpots[0].m_nGroup, 3);
    EXPECT_EQ(vSpots[1].m_fPercent, 0.75f);
    EXPECT_EQ(vSpots[1].m_nGroup, 10);
    // The older form knows no place on the mesh, so these fields have their defaults.
    EXPECT_FALSE(vSpots[1].m_bOnMesh);
    EXPECT_EQ(vSpots[1].m_nTriangle, 0);

    EXPECT_EQ(app.TakeOutput(), "");
}

TEST(NodePersistenceTest, MissingBlocksRemoveHandDataAndAPresentFreehandBlockReplacesItsParts)
{
    CScopedApp app;
    CTestStickNode node;
    node.m_bAllowForces = false;
    // Both kinds of data are there before the load, so that their removal can be seen.
    node.m_pHandDrawn = new SHandDrawnData();
    node.m_pFreeHand = new SFreeHandData();
    LoadNodeXml(node, "<m_bAllowForces>false</m_bAllowForces>");
    EXPECT_EQ(node.m_pHandDrawn, nullptr);
    EXPECT_EQ(node.m_pFreeHand, nullptr);

    // An existing freehand record: bends and the displacement and vertex layers are emptied, the
    // colour layers are replaced only when the block holds them, clicks go when it has none.
    node.m_pFreeHand = new SFreeHandData();
    // The reference is used again after the load. That holds only if loading fills the existing
    // object and doesn't replace it, which the ASSERT on the pointer checks first.
    SFreeHandData& f = *node.m_pFreeHand;
    f.m_vBends.resize(3);
    f.m_nCurrentBendIndex = 3;
    f.m_aPaintLayers[SFreeHandData::ePaintDisplacement] = {1, 1, {7.0f}};
    f.m_aPaintLayers[SFreeHandData::ePaintVertices] = {1, 1, {8.0f}};
    f.m_aPaintLayers[SFreeHandData::ePaintRed] = {1, 1, {9.0f}};
    f.m_aPaintLayers[SFreeHandData::ePaintGreen] = {1, 1, {10.0f}};
    f.m_vClickSpots.resize(2);
    const float fGreen = 0.5f;
    LoadNodeXml(node, "<FreeHand><PaintGreen><m_nWidth>1</m_nWidth><m_nHeight>1</m_nHeight><m_pData>" +
                          Base64(&fGreen, 4) + "</m_pData></PaintGreen></FreeHand>");
    ASSERT_EQ(node.m_pFreeHand, &f);
    EXPECT_TRUE(f.m_vBends.empty());
    // The block has no bends, so the list is emptied but the index keeps its old value of 3.
    // GetCurrentBend has to return null then, as the index no longer points to a bend.
    EXPECT_EQ(f.m_nCurrentBendIndex, 3);
    EXPECT_EQ(node.GetCurrentBend(), nullptr);
    EXPECT_TRUE(f.m_aPaintLayers[SFreeHandData::ePaintDisplacement].m_vData.empty());
    EXPECT_EQ(f.m_aPaintLayers[SFreeHandData::ePaintVertices].m_nWidth, 0);
    // The block doesn't hold the red layer, so its value 9 stays; green is there and goes from 10
    // to 0.5.
    EXPECT_EQ(f.m_aPaintLayers[SFreeHandData::ePaintRed].m_vData, std::vector<float>{9.0f});
    EXPECT_EQ(f.m_aPaintLayers[SFreeHandData::ePaintGreen].m_vData, std::vector<float>{0.5f});
    EXPECT_TRUE(f.m_vClickSpots.empty());
    EXPECT_EQ(app.TakeOutput(), "");
}

// A freehand block that holds only the green layer, read over a node painted in every layer: a file
// load keeps the red and blue layers the block leaves out, an undo restore gives every layer back as
// the block was written.
TEST(NodePersistenceTest, AnUndoRestoreEmptiesEveryPaintLayerTheRecordLeavesOut)
{
    CScopedApp app;
    const float fGreen = 0.5f;
    const std::string strRecord = "<FreeHand><PaintGreen><m_nWidth>1</m_nWidth><m_nHeight>1</m_nHeight>"
                                  "<m_pData>" +
                                  Base64(&fGreen, 4) + "</m_pData></PaintGreen></FreeHand>";
    struct SCase
    {
        const char* m_szWhat;
        bool m_bRestoring;
        // The values expected after the load in the two layers that the block leaves out; an empty
        // list means that the layer was emptied.
        std::vector<float> m_vRed, m_vBlue;
    };
    const SCase aCases[] = {{"file load", false, {9.0f}, {11.0f}}, {"undo restore", true, {}, {}}};
    for (const SCase& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // A new node for each case, since the first load already changes its layers.
        CTestStickNode node;
        node.m_pFreeHand = new SFreeHandData();
        SFreeHandData& f = *node.m_pFreeHand;
        f.m_aPaintLayers[SFreeHandData::ePaintDisplacement] = {1, 1, {7.0f}};
        f.m_aPaintLayers[SFreeHandData::ePaintVertices] = {1, 1, {8.0f}};
        f.m_aPaintLayers[SFreeHandData::ePaintRed] = {1, 1, {9.0f}};
        f.m_aPaintLayers[SFreeHandData::ePaintGreen] = {1, 1, {10.0f}};
        f.m_aPaintLayers[SFreeHandData::ePaintBlue] = {1, 1, {11.0f}};
        // Set for this load only, so that the two cases differ in nothing but the flag.
        app.m_bRestoringUndo = c.m_bRestoring;
        LoadNodeXml(node, strRecord);
        app.m_bRestoringUndo = false;
        ASSERT_EQ(node.m_pFreeHand, &f);
        // The displacement and vertex layers are emptied in both cases, whether or not the step is
        // an undo.
        EXPECT_TRUE(f.m_aPaintLayers[SFreeHandData::ePaintDisplacement].m_vData.empty());
        EXPECT_TRUE(f.m_aPaintLayers[SFreeHandData::ePaintVertices].m_vData.empty());
        EXPECT_EQ(f.m_aPaintLayers[SFreeHandData::ePaintRed].m_vData, c.m_vRed);
        EXPECT_EQ(f.m_aPaintLayers[SFreeHandData::ePaintGreen].m_vData, std::vector<float>{0.5f});
        EXPECT_EQ(f.m_aPaintLayers[SFreeHandData::ePaintBlue].m_vData, c.m_vBlue);
        // The size has to go with the data: 0 after an undo restore, and still 1 where the layer
        // was kept.
        for (int i : {SFreeHandData::ePaintRed, SFreeHandData::ePaintBlue})
            EXPECT_EQ(f.m_aPaintLayers[i].m_nWidth, c.m_bRestoring ? 0 : 1) << "layer " << i;
        EXPECT_EQ(app.TakeOutput(), "");
    }
}

TEST(NodePersistenceTest, HandDrawnDefaultsApplyToMissingValues)
{
    CScopedApp app;
    CTestStickNode node;
    // Values other than the defaults, so that the checks can tell a default that was applied from
    // a value that was left alone.
    node.m_fAbsoluteStartPercent = 0.9f;
    node.m_fLocalSizeScalar = 3.0f;
    node.m_pHandDrawn = new SHandDrawnData();
    node.m_pHandDrawn->m_vecStartPos = EyeVec3(1.0f, 2.0f, 3.0f);
    node.m_pHandDrawn->m_fControlPointScalar = 4.0f;
    node.m_pHandDrawn->m_vDeletionMarks = {true, false};
    const float afStroke[6] = {1, 2, 3, 4, 5, 6};
    // The stroke is sound, because a record without any points would be dropped whole. The start
    // position is not: four characters of Base64 hold 3 bytes, while a vector of three floats
    // takes 12.
    LoadNodeXml(node, "<HandDrawn><NumHandDrawnPoints>2</NumHandDrawnPoints><HandDrawnPoints>" +
                          Base64(afStroke, sizeof(afStroke)) +
                          "</HandDrawnPoints><m_fRelativeStartPercent>0.6</m_fRelativeStartPercent>"
                          "<m_vecStartPos>AAAA</m_vecStartPos></HandDrawn>");
    ASSERT_NE(node.m_pHandDrawn, nullptr);
    // Blobs that are missing or do not decode leave the values; the scalars keep theirs.
    EXPECT_EQ(node.m_pHandDrawn->m_vecStartPos, EyeVec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(node.m_pHandDrawn->m_fControlPointScalar, 4.0f);
    // The marks are not part of the record, so loading clears those the node had.
    EXPECT_TRUE(node.m_pHandDrawn->m_vDeletionMarks.empty());
    // The node's placement values do not keep what they had: when missing, the start percent and
    // the seed become 0 and both size scalars 1.
    EXPECT_EQ(node.m_fAbsoluteStartPercent, 0.0f);
    EXPECT_FLOAT_EQ(node.m_fRelativeStartPercent, 0.6f);
    // This value has no fixed default. When it is missing it takes the relative start percent just
    // read, 0.6.
    EXPECT_FLOAT_EQ(node.m_fRelativeStartPercentForParentCurve, 0.6f);
    EXPECT_EQ(node.m_fLocalSizeScalar, 1.0f);
    EXPECT_EQ(node.m_fInheritedSizeScalar, 1.0f);
    EXPECT_EQ(node.m_uiSeedId, 0u);
}
