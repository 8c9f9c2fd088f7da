/*
 * Checks how a CSkin is stored and restored, as an element of an XML document and as a binary
 * file. The XML tests write a skin below the current element, read it back into another skin and
 * compare, and they check that the document's cursor is again at the element it started from.
 * Occlusion that is read from XML goes into a pending list, which ApplyAmbientOcclusion carries
 * into the vertices. Damaged input must be refused with an error message and without sizing memory
 * for a false count. A refused binary file leaves the skin's mesh as it was, while a refused XML
 * record may already have cost it its index list.
 */
#include "eye/EyeXMLInterface.h"
#include "model/geometry/Skin.h"
#include "support/AddressSpaceBound.h"
#include "support/HeadlessApp.h"
#include "tests/model/geometry/SkinTestHelpers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

using namespace SkinTest;

namespace
{
// Lists the child elements in document order and puts the cursor back on the parent, so callers
// can go on reading from the same element. With no child the cursor has not moved down, and
// calling Parent() then would leave the element the caller is in.
std::vector<std::string> ChildNames(EyeXMLInterface& cDocument)
{
    std::vector<std::string> aNames;
    if (!cDocument.FirstChild())
        return aNames;
    do
        aNames.push_back(cDocument.GetName());
    while (cDocument.NextSibling());
    cDocument.Parent();
    return aNames;
}

// A skin whose every stored field has a distinct value.
void MakeRecordSkin(CSkin& cSkin)
{
    MakeUnitSquare(cSkin);
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        const float f = static_cast<float>(i);
        SSkinVertex& v = cSkin.m_pVertices[i];
        v.m_vNormal = EyeVec3(0, f, 1);
        v.m_vBinormal = EyeVec3(1, f, 0);
        v.m_vTangent = EyeVec3(f, 0, 1);
        v.m_vTexCoords = EyeVec2(f * 0.5f, 1 - f);
        v.m_vLodPosition = EyeVec3(f, f, f);
        // Words 0 and 2 do not come back as written: the whole part is divided by 1000 and the
        // fraction dropped, so 2500.25 reads as 2.5 and -1500.75 as -1.5. Words 1 and 3 come back
        // unchanged, which the fraction in 50.5099 makes visible.
        v.m_sBranchWind.m_afWords[0] = 2500.25f;
        v.m_sBranchWind.m_afWords[1] = 50.5099f + f;
        v.m_sBranchWind.m_afWords[2] = -1500.75f;
        v.m_sBranchWind.m_afWords[3] = f;
        v.m_vWindExtraXY = EyeVec2(f, -f);
        v.m_fWindExtraZ = 10 + f;
        cSkin.m_pVertexExtras[i].m_vAmbientOcclusion = {f, 0.5f, 0.25f, 0.1f * f};
        cSkin.m_pVertexExtras[i].m_uiBoneId = 100 + i;
    }
    // Makes the positions relative to the anchor, so that a written record has to differ from the
    // values held in memory.
    cSkin.SetAnchor(EyeVec3(1, 2, 3), true);
}

// Gives each test its own temporary folder, removed with the fixture, and the means to build files
// byte by byte. Building them here, without the help of CSkin, fixes the layout the reader has to
// accept.
class CSkinFileTest : public ::testing::Test
{
  protected:
    std::string Path(const char* szName) const { return m_cFolder.filePath(szName).toStdString(); }

    static void WriteFile(const std::string& strPath, const std::vector<char>& aBytes)
    {
        std::FILE* pFile = std::fopen(strPath.c_str(), "wb");
        // A failed ASSERT ends this helper only; the calling test is marked as failed but runs on.
        ASSERT_NE(pFile, nullptr);
        // An empty vector may have a null data pointer, so nothing is written for it. Opening with
        // "wb" has already created the file with length zero, which is what the empty file case
        // needs.
        if (!aBytes.empty())
            std::fwrite(aBytes.data(), 1, aBytes.size(), pFile);
        std::fclose(pFile);
    }

    // Copies the object's bytes as they are in memory, in the byte order of the machine. It suits
    // only plain types without pointers, such as the counts and SSkinVertex.
    template <typename T> static void Append(std::vector<char>& aBytes, const T& value)
    {
        const char* p = reinterpret_cast<const char*>(&value);
        aBytes.insert(aBytes.end(), p, p + sizeof(T));
    }

    // The bytes of a skin file: vertex count, vertices, index count, indices.
    static std::vector<char> FileBytes(const std::vector<SSkinVertex>& aVertices,
                                       const std::vector<std::uint32_t>& aIndices)
    {
        std::vector<char> aBytes;
        // The cast matters: the count takes four bytes in the file, while size() returns a type
        // that is eight bytes wide on 64-bit platforms.
        Append(aBytes, static_cast<std::uint32_t>(aVertices.size()));
        for (const SSkinVertex& v : aVertices)
            Append(aBytes, v);
        Append(aBytes, static_cast<std::uint32_t>(aIndices.size()));
        for (std::uint32_t ui : aIndices)
            Append(aBytes, ui);
        return aBytes;
    }

    QTemporaryDir m_cFolder;
};
} // namespace

TEST(SkinRecords, WholeSkinRoundTrip)
{
    CSkin cSkin;
    MakeRecordSkin(cSkin);
    EyeXMLInterface cDocument;
    cDocument.NewDocument("Node", "");
    // The prefix becomes part of the element name, CapSkin; 3 is stored as Material, and the last
    // argument asks for the WindExtra array.
    cSkin.WriteXml(true, cDocument, "Cap", 3, true);
    EXPECT_EQ(cDocument.GetName(), "Node");

    ASSERT_TRUE(cDocument.EnterChild("CapSkin"));
    EXPECT_EQ(ChildNames(cDocument),
              (std::vector<std::string>{"Material", "AnchorX", "AnchorY", "AnchorZ", "m_uiNumVertices",
                                        "Positions", "Normals", "Binormals", "Tangents", "BaseTexCoords",
                                        "LodPositions", "AmbientOcclusion", "BoneIDs", "WindData",
                                        "WindExtra", "m_uiNumIndices", "m_pIndices"}));
    EXPECT_EQ(cDocument.ReadInt("Material", -1), 3);
    EXPECT_EQ(cDocument.ReadFloat("AnchorZ", 0), 3.0f);
    // ReadXml looks for CapSkin below the current element, so the cursor has to be back on Node
    // before the text is saved and read.
    cDocument.Parent();

    // Through the document's text, as a model file stores it.
    EyeXMLInterface cReread;
    ASSERT_TRUE(cReread.LoadFromString(cDocument.SaveToString()));
    CSkin cRead;
    cRead.ReadXml(cReread, "Cap", "", true);
    EXPECT_EQ(cReread.GetName(), "Node");

    ASSERT_EQ(cRead.m_uiNumVertices, 4u);
    EXPECT_TRUE(cRead.m_bHasWindExtra);
    EXPECT_EQ(TriangleIndices(cRead), TriangleIndices(cSkin));
    for (std::uint32_t i = 0; i < 4; ++i)
    {
        const SSkinVertex& a = cSkin.m_pVertices[i];
        const SSkinVertex& b = cRead.m_pVertices[i];
        // Anchor-relative positions are stored absolute and read back as stored.
        EXPECT_EQ(b.m_vPosition, a.m_vPosition + EyeVec3(1, 2, 3)) << i;
        EXPECT_EQ(b.m_vLodPosition, a.m_vLodPosition + EyeVec3(1, 2, 3)) << i;
        EXPECT_EQ(b.m_vNormal, a.m_vNormal);
        EXPECT_EQ(b.m_vBinormal, a.m_vBinormal);
        EXPECT_EQ(b.m_vTangent, a.m_vTangent);
        EXPECT_EQ(b.m_vTexCoords, a.m_vTexCoords);
        EXPECT_EQ(b.m_vWindExtraXY, a.m_vWindExtraXY);
        EXPECT_EQ(b.m_fWindExtraZ, a.m_fWindExtraZ);
        // Pair-packed legacy words are stored as their high part over 1000.
        EXPECT_EQ(b.m_sBranchWind.m_afWords[0], 2.5f);
        EXPECT_EQ(b.m_sBranchWind.m_afWords[1], a.m_sBranchWind.m_afWords[1]);
        EXPECT_EQ(b.m_sBranchWind.m_afWords[2], -1.5f);
        EXPECT_EQ(b.m_sBranchWind.m_afWords[3], a.m_sBranchWind.m_afWords[3]);
        EXPECT_EQ(cRead.m_pVertexExtras[i].m_vAmbientOcclusion, cSkin.m_pVertexExtras[i].m_vAmbientOcclusion);
        EXPECT_EQ(cRead.m_pVertexExtras[i].m_uiBoneId, 100 + i);
        // A whole read puts the occlusion in both places, the vertex extras and the pending list.
        EXPECT_EQ(cRead.m_aAmbientOcclusion[i], cSkin.m_pVertexExtras[i].m_vAmbientOcclusion);
    }
    // Fields a record does not store start at their defaults in a new block.
    EXPECT_EQ(cRead.m_pVertices[0].m_uiColor, 0u);
    EXPECT_EQ(cRead.m_pVertices[0].m_fAmbientOcclusion, 1.0f);
    // The anchor is written for other readers only.
    EXPECT_EQ(cRead.m_vAnchor, EyeVec3(0, 0, 0));

    // Read again into a skin of the same size without asking for the whole skin: only the pending
    // occlusion list changes.
    CSkin cOcclusionOnly;
    MakeUnitSquare(cOcclusionOnly);
    // The record has the full AmbientOcclusion array here and not the compressed one; this kind of
    // read accepts either. Had the positions been taken too, vertex 0 would be at (1, 2, 3).
    cOcclusionOnly.ReadXml(cReread, "Cap", "", false);
    EXPECT_EQ(cOcclusionOnly.m_pVertices[0].m_vPosition, EyeVec3(0, 0, 0));
    ASSERT_EQ(cOcclusionOnly.m_aAmbientOcclusion.size(), 4u);
    EXPECT_EQ(cOcclusionOnly.m_aAmbientOcclusion[3][3], cSkin.m_pVertexExtras[3].m_vAmbientOcclusion[3]);
    // The record does hold WindExtra, but a read of the occlusion alone leaves the flag as it was.
    EXPECT_FALSE(cOcclusionOnly.m_bHasWindExtra);
}

TEST(SkinRecords, WindExtraOnlyWhenAsked)
{
    CSkin cSkin;
    MakeRecordSkin(cSkin);
    EyeXMLInterface cDocument;
    cDocument.NewDocument("Node", "");
    cSkin.WriteXml(true, cDocument, "", 0, false);
    ASSERT_TRUE(cDocument.EnterChild("Skin"));
    const std::vector<std::string> aNames = ChildNames(cDocument);
    // The skin has non-zero wind extra values, so it is the last argument of WriteXml that
    // decides, not the data.
    EXPECT_EQ(std::count(aNames.begin(), aNames.end(), "WindExtra"), 0);
    cDocument.Parent();

    CSkin cRead;
    // Set beforehand to show that the read clears the flag when the record has no such array.
    // Vertex 2 would have 12 if its value had been stored.
    cRead.m_bHasWindExtra = true;
    cRead.ReadXml(cDocument, "", "", true);
    EXPECT_FALSE(cRead.m_bHasWindExtra);
    EXPECT_EQ(cRead.m_pVertices[2].m_fWindExtraZ, 0.0f);
}

TEST(SkinRecords, AmbientOcclusionOnly)
{
    CSkin cSkin;
    MakeUnitSquare(cSkin);
    // One value for each way of turning a float into a byte: 0.5 * 255 = 127.5 is cut to 127, not
    // a number gives 0, 1.5 is limited to 255 and -0.25 to 0.
    const float afValues[4] = {0.5f, std::numeric_limits<float>::quiet_NaN(), 1.5f, -0.25f};
    // The compressed form keeps only the fourth component, one byte per vertex; the first three
    // are not stored.
    for (std::uint32_t i = 0; i < 4; ++i)
        cSkin.m_pVertexExtras[i].m_vAmbientOcclusion = {0, 0, 0, afValues[i]};
    EyeXMLInterface cDocument;
    cDocument.NewDocument("Node", "");
    cSkin.WriteXml(false, cDocument, "Leaf", 0, true);
    EXPECT_EQ(cDocument.GetName(), "Node");
    ASSERT_TRUE(cDocument.EnterChild("LeafSkin"));
    // Asking for wind extra has no effect in this mode.
    EXPECT_EQ(ChildNames(cDocument), (std::vector<std::string>{"m_uiNumVertices", "CompressedAO"}));
    std::uint8_t aucBytes[4] = {};
    ASSERT_TRUE(cDocument.ReadBinary("CompressedAO", aucBytes, 4));
    EXPECT_EQ(aucBytes[0], 127);
    EXPECT_EQ(aucBytes[1], 0);
    EXPECT_EQ(aucBytes[2], 255);
    EXPECT_EQ(aucBytes[3], 0);
    cDocument.Parent();

    CSkin cRead;
    MakeUnitSquare(cRead);
    cRead.ReadXml(cDocument, "Leaf", "", false);
    ASSERT_EQ(cRead.m_aAmbientOcclusion.size(), 4u);
    EXPECT_FLOAT_EQ(cRead.m_aAmbientOcclusion[0][3], 127.0f / 255.0f);
    EXPECT_EQ(cRead.m_aAmbientOcclusion[2][3], 1.0f);
    // Until this call the values are only pending. The tolerance is below half a byte step, 0.5 /
    // 255 or about 0.002, so a neighbouring byte such as 126 or 128 would fail.
    cRead.ApplyAmbientOcclusion(false, true);
    EXPECT_NEAR(cRead.m_pVertexExtras[0].m_vAmbientOcclusion[3], 0.498f, 0.0005f);

    // An empty skin writes its count only.
    const CSkin cEmpty;
    EyeXMLInterface cEmptyDocument;
    cEmptyDocument.NewDocument("Node", "");
    cEmpty.WriteAmbientOcclusionXml(cEmptyDocument, "Leaf");
    ASSERT_TRUE(cEmptyDocument.EnterChild("LeafSkin"));
    EXPECT_EQ(ChildNames(cEmptyDocument), (std::vector<std::string>{"m_uiNumVertices"}));
}

TEST(SkinRecords, ElementNamesAndMissingElements)
{
    CSkin cBranch;
    MakeRecordSkin(cBranch);
    EyeXMLInterface cDocument;
    cDocument.NewDocument("Node", "");
    cBranch.WriteXml(true, cDocument, "Branch", 0, false);

    // The second prefix is tried when the first finds nothing.
    CSkin cRead;
    // There is no CapSkin in the document, so the search goes on to BranchSkin. The cursor has to
    // end on Node whichever prefix matched.
    cRead.ReadXml(cDocument, "Cap", "Branch", true);
    EXPECT_EQ(cRead.m_uiNumVertices, 4u);
    EXPECT_EQ(cDocument.GetName(), "Node");

    // Neither element: the skin stays as it was.
    CSkin cUntouched;
    MakeUnitSquare(cUntouched);
    // A missing element is not damage: the read returns with the mesh and the pending occlusion
    // list untouched.
    cUntouched.ReadXml(cDocument, "Cap", "Frond", true);
    cUntouched.ReadXml(cDocument, "Cap", "", true);
    EXPECT_EQ(cUntouched.m_uiNumVertices, 4u);
    EXPECT_TRUE(cUntouched.m_aAmbientOcclusion.empty());
    EXPECT_EQ(cDocument.GetName(), "Node");
}

TEST(SkinRecords, EmptySkinKeepsTheVertexBlockAndReadsIndices)
{
    CSkin cSource;
    // The index array has to be sized before it is written. The skin has indices but no vertices,
    // a combination the writer stores as it stands.
    cSource.ResizeTriangleIndices(3);
    cSource.m_pIndices[0] = 0;
    cSource.m_pIndices[1] = 2;
    cSource.m_pIndices[2] = 1;
    EyeXMLInterface cDocument;
    cDocument.NewDocument("Node", "");
    cSource.WriteXml(true, cDocument, "Cap", 1, true);
    ASSERT_TRUE(cDocument.EnterChild("CapSkin"));
    EXPECT_EQ(ChildNames(cDocument),
              (std::vector<std::string>{"Material", "AnchorX", "AnchorY", "AnchorZ", "m_uiNumVertices",
                                        "m_uiNumIndices", "m_pIndices"}));
    cDocument.Parent();

    CSkin cRead;
    MakeUnitSquare(cRead);
    cRead.ReadXml(cDocument, "Cap", "", true);
    // A vertex count of zero means that the record brings no vertices, not that the skin should
    // lose its own. The three stored indices replace the former six and refer to the four vertices
    // that were kept.
    EXPECT_EQ(cRead.m_uiNumVertices, 4u);
    EXPECT_EQ(cRead.m_pVertices[2].m_vPosition, EyeVec3(1, 1, 0));
    EXPECT_EQ(TriangleIndices(cRead), (std::vector<std::uint32_t>{0, 2, 1}));
}

TEST(SkinRecords, MissingArraysReadAsZeros)
{
    // Only the positions (six zero floats) and texture coordinates (four floats 0.5) of the two
    // vertices are stored, base64.
    EyeXMLInterface cDocument;
    ASSERT_TRUE(cDocument.LoadFromString("<Node><CapSkin><m_uiNumVertices>2</m_uiNumVertices>"
                                         "<Positions>AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA</Positions>"
                                         "<BaseTexCoords>AAAAPwAAAD8AAAA/AAAAPw==</BaseTexCoords>"
                                         "<m_uiNumIndices>0</m_uiNumIndices></CapSkin></Node>"));
    CSkin cRead;
    cRead.ReadXml(cDocument, "Cap", "", true);
    // Two vertices need 2 * 12 = 24 bytes of positions, just what the six floats supply, so the
    // count is accepted although the other arrays are absent.
    ASSERT_EQ(cRead.m_uiNumVertices, 2u);
    for (std::uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(cRead.m_pVertices[i].m_vTexCoords, EyeVec2(0.5f, 0.5f));
        EXPECT_EQ(cRead.m_pVertexExtras[i].m_uiBoneId, 0u);
        EXPECT_EQ(cRead.m_pVertices[i].m_vPosition, EyeVec3(0, 0, 0));
        EXPECT_EQ(cRead.m_pVertices[i].m_vNormal, EyeVec3(0, 0, 0));
        // Missing occlusion reads as zero in all four components.
        const std::array<float, 4> aZero = {0, 0, 0, 0};
        EXPECT_EQ(cRead.m_pVertexExtras[i].m_vAmbientOcclusion, aZero);
    }
    EXPECT_EQ(cRead.m_uiNumIndices, 0u);
}

TEST(SkinRecords, DamagedRecordsAreRefused)
{
    struct SCase
    {
        const char* m_szName;
        std::string m_strXml;
        // True reads the whole skin, false the occlusion only; this decides which array has to
        // back the vertex count.
        bool m_bWhole;
        std::uint32_t m_uiVertices; // after reading into a unit square
        // Six when the vertex part is refused, as the old indices are not yet touched. Zero when
        // the index part is refused, because the old list is gone by then.
        std::uint32_t m_uiIndices;
        const char* m_szMessage;
    };
    // Counts far beyond the data a record holds would size gigabytes before the arrays are decoded. A
    // whole read is backed by the positions (12 bytes a vertex), a read of the occlusion alone by the
    // occlusion array it decodes. Six million vertices of compressed occlusion (one zero byte each,
    // "AAAA" per three) back no whole read: sizing the skin for them would take gigabytes.
    std::string strLargeOcclusion;
    // Two million groups of three bytes match the count of 6000000 exactly, so the occlusion array
    // itself gives no reason to refuse and only the check of the positions can.
    for (int i = 0; i < 2000000; ++i)
        strLargeOcclusion += "AAAA";
    const SCase aCases[] = {
        {"negative vertex count", "<m_uiNumVertices>-4</m_uiNumVertices>", true, 4, 6,
         "invalid vertex count"},
        {"vertex count beyond any array", "<m_uiNumVertices>2000000000</m_uiNumVertices>", true, 4, 6,
         "invalid vertex count"},
        {"vertex count beyond its positions",
         "<m_uiNumVertices>134217727</m_uiNumVertices><Positions>AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA</"
         "Positions><BaseTexCoords>AAAAPwAAAD8AAAA/AAAAPw==</BaseTexCoords>",
         true, 4, 6, "counts 134217727 vertices but its Positions array holds data for 2"},
        {"vertex count without data", "<m_uiNumVertices>3</m_uiNumVertices>", true, 4, 6,
         "counts 3 vertices but its Positions array holds data for 0"},
        {"whole read of compressed occlusion only",
         "<m_uiNumVertices>6000000</m_uiNumVertices><CompressedAO>" + strLargeOcclusion + "</CompressedAO>",
         true, 4, 6, "counts 6000000 vertices but its Positions array holds data for 0"},
        {"occlusion count beyond its data",
         "<m_uiNumVertices>134217727</m_uiNumVertices><CompressedAO>AAAA</CompressedAO>", false, 4, 6,
         "counts 134217727 vertices but its CompressedAO array holds data for 3"},
        {"occlusion read of positions only",
         "<m_uiNumVertices>2</m_uiNumVertices><Positions>AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA</Positions>", false,
         4, 6, "counts 2 vertices but its CompressedAO array holds data for 0"},
        {"negative index count", "<m_uiNumVertices>0</m_uiNumVertices><m_uiNumIndices>-3</m_uiNumIndices>",
         true, 4, 0, "invalid index count"},
        {"index count beyond its data",
         "<m_uiNumVertices>0</m_uiNumVertices><m_uiNumIndices>100000000</m_uiNumIndices>"
         "<m_pIndices>AAAAAAEAAAACAAAA</m_pIndices>",
         true, 4, 0, "counts 100000000 indices but holds data for 3"},
        // Indices 0, 1 and 7 (base64 of three little-endian words) address a skin of four vertices.
        {"index beyond the vertices",
         "<m_uiNumVertices>0</m_uiNumVertices><m_uiNumIndices>3</m_uiNumIndices>"
         "<m_pIndices>AAAAAAEAAAAHAAAA</m_pIndices>",
         true, 4, 0, "refers to vertex 7 of 4"},
    };
    for (const SCase& s : aCases)
    {
        EyeXMLInterface cDocument;
        ASSERT_TRUE(cDocument.LoadFromString("<Node><CapSkin>" + s.m_strXml + "</CapSkin></Node>"))
            << s.m_szName;
        // The read first runs where it cannot take more than 256 MB, whatever this process held
        // before: a refused record sizes nothing for its count.
        ASSERT_TRUE(RunsWithinAddressSpace(std::size_t(256) << 20,
                                           [&]
                                           {
                                               CSkin cSkin;
                                               MakeUnitSquare(cSkin);
                                               CCapturedOutput cOutput(false);
                                               cSkin.ReadXml(cDocument, "Cap", "", s.m_bWhole);
                                           }))
            << s.m_szName << ": the read ran out of memory or crashed";
        CSkin cSkin;
        MakeUnitSquare(cSkin);
        // Has to exist before the read, as it collects the error text the read prints.
        CCapturedOutput cOutput(false);
        cSkin.ReadXml(cDocument, "Cap", "", s.m_bWhole);
        EXPECT_EQ(cSkin.m_uiNumVertices, s.m_uiVertices) << s.m_szName;
        EXPECT_EQ(cSkin.m_uiNumIndices, s.m_uiIndices) << s.m_szName;
        // The pending list must stay empty too, or a later ApplyAmbientOcclusion would work with
        // values from a refused record.
        EXPECT_TRUE(cSkin.m_aAmbientOcclusion.empty()) << s.m_szName;
        const std::string strText = cOutput.Text();
        EXPECT_NE(strText.find("<error>"), std::string::npos) << s.m_szName;
        EXPECT_NE(strText.find(s.m_szMessage), std::string::npos) << s.m_szName << ": " << strText;
        EXPECT_EQ(cDocument.GetName(), "Node") << s.m_szName;
    }
}

TEST_F(CSkinFileTest, BinaryFileRoundTrip)
{
    std::vector<SSkinVertex> aVertices(3);
    for (int i = 0; i < 3; ++i)
    {
        aVertices[i].InitWhite();
        aVertices[i].m_vPosition = EyeVec3(static_cast<float>(i), 1, 2);
        aVertices[i].m_fAmbientOcclusion = 0.25f * static_cast<float>(i);
        aVertices[i].m_uiColor = 0x11223344u + static_cast<std::uint32_t>(i);
        aVertices[i].m_sBranchWind.m_afWords[7] = 3.5f;
    }
    const std::string strPath = Path("preview.gxk");
    WriteFile(strPath, FileBytes(aVertices, {0, 1, 2, 2, 1, 0}));

    CSkin cSkin;
    // Leftover batch positions belong to the former mesh; a successful load has to reset them to
    // zero.
    cSkin.m_uiBatchVertexStart = 5;
    cSkin.m_uiBatchIndexEnd = 6;
    ASSERT_TRUE(cSkin.ReadBinaryFile(strPath));
    ASSERT_EQ(cSkin.m_uiNumVertices, 3u);
    // A vertex is stored in the file as its memory image, so the bytes are compared as a whole,
    // including fields without a check of their own.
    EXPECT_EQ(std::memcmp(cSkin.m_pVertices, aVertices.data(), 3 * sizeof(SSkinVertex)), 0);
    EXPECT_EQ(TriangleIndices(cSkin), (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(cSkin.m_uiBatchVertexStart, 0u);
    EXPECT_EQ(cSkin.m_uiBatchIndexEnd, 0u);
    for (std::uint32_t i = 0; i < 3; ++i)
    {
        const SSkinVertexExtra& x = cSkin.m_pVertexExtras[i];
        // The file has no extras. The fourth occlusion component is taken from the vertex's
        // m_fAmbientOcclusion, 0.5 for vertex 2, and the others start at zero.
        EXPECT_EQ(x.m_vAmbientOcclusion[3], 0.25f * static_cast<float>(i));
        EXPECT_EQ(x.m_vAmbientOcclusion[0], 0.0f);
        EXPECT_EQ(x.m_uiBoneId, 0u);
        EXPECT_EQ(x.m_afGeneratorData2[0], 0.0f);
    }

    // An empty mesh is a valid file too.
    const std::string strEmpty = Path("empty.gxk");
    // Just the two zero counts, eight bytes. The skin loaded before is used again, so its three
    // vertices and six indices have to disappear.
    WriteFile(strEmpty, FileBytes({}, {}));
    ASSERT_TRUE(cSkin.ReadBinaryFile(strEmpty));
    EXPECT_EQ(cSkin.m_uiNumVertices, 0u);
    EXPECT_EQ(cSkin.m_uiNumIndices, 0u);
}

TEST_F(CSkinFileTest, DamagedFilesAreRefusedAndTheSkinKept)
{
    std::vector<SSkinVertex> aVertices(3);
    // The size is 4 + 3 * 164 + 4 + 3 * 4 = 512 bytes, with 164 bytes to a vertex. The offsets
    // below depend on it and have to follow if SSkinVertex changes.
    const std::vector<char> aGood = FileBytes(aVertices, {0, 1, 2});
    // Takes the first nBytes of the good file; nBytes must not exceed its size.
    auto Truncated = [&](std::size_t nBytes)
    { return std::vector<char>(aGood.begin(), aGood.begin() + nBytes); };
    auto WithCount = [&](std::uint32_t uiVertices)
    {
        std::vector<char> a = aGood;
        std::memcpy(a.data(), &uiVertices, 4);
        return a;
    };
    auto WithIndexCount = [&](std::uint32_t uiIndices)
    {
        std::vector<char> a = aGood;
        // The index count follows the vertex block, at byte 4 + 492 = 496.
        std::memcpy(a.data() + 4 + 3 * 164, &uiIndices, 4);
        return a;
    };
    std::vector<char> aTrailing = aGood;
    aTrailing.push_back(0);

    struct SCase
    {
        const char* m_szName;
        std::vector<char> m_aBytes;
    };
    // The sizes need more than 32 bits: 0x40000001 indices of four bytes would wrap round to 4
    // bytes, which the 12 bytes present could cover. In the last row index 3 equals the vertex
    // count, the smallest value out of range.
    const SCase aCases[] = {
        {"empty file", {}},
        {"only part of the vertex count", Truncated(2)},
        {"vertices cut short", Truncated(4 + 2 * 164)},
        {"index count missing", Truncated(4 + 3 * 164)},
        {"indices cut short", Truncated(aGood.size() - 4)},
        {"vertex count larger than the file", WithCount(4)},
        {"vertex count whose size overflows 32 bits", WithCount(0xFFFFFFFFu)},
        {"index count whose size overflows 32 bits", WithIndexCount(0x40000001u)},
        {"bytes after the indices", aTrailing},
        {"index beyond the vertices", FileBytes(aVertices, {0, 1, 3})},
    };
    for (const SCase& s : aCases)
    {
        const std::string strPath = Path("damaged.gxk");
        WriteFile(strPath, s.m_aBytes);
        CSkin cSkin;
        MakeUnitSquare(cSkin);
        CCapturedOutput cOutput(false);
        EXPECT_FALSE(cSkin.ReadBinaryFile(strPath)) << s.m_szName;
        EXPECT_NE(cOutput.Text().find("<error>The skin file ["), std::string::npos) << s.m_szName;
        // Counts, indices and a position are all checked, since a file has to be validated
        // completely before the skin changes. An XML record refused at its indices, in contrast,
        // leaves the index list empty.
        EXPECT_EQ(cSkin.m_uiNumVertices, 4u) << s.m_szName;
        EXPECT_EQ(TriangleIndices(cSkin), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3})) << s.m_szName;
        EXPECT_EQ(cSkin.m_pVertices[2].m_vPosition, EyeVec3(1, 1, 0)) << s.m_szName;
    }

    // A file that cannot be opened is refused without a message; the skin stays.
    CSkin cSkin;
    MakeUnitSquare(cSkin);
    EXPECT_FALSE(cSkin.ReadBinaryFile(Path("missing.gxk")));
    EXPECT_EQ(cSkin.m_uiNumVertices, 4u);
}
