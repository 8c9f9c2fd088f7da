// The table container of the game runtime files byte for byte, the root tables of the three file
// kinds, the fixed vertex records and what the writers compute per vertex and per wind table.

#include "export/context/ExportHierarchy.h"
#include "export/exporters/runtime/RuntimeTables.h"
#include "export/exporters/runtime/RuntimeVertex.h"
#include "model/tree/WindState.h"
#include "support/RuntimeFileReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <cstddef>

using namespace GrovixDataBuffer;

namespace
{
// A table writer whose fields a test adds through a callback.
struct SAdHocTable : CTableWriter
{
    // Supplies the body of WriteTable, so one type can stand for tables of differing shape. The
    // fields land in the order in which the callback appends them. Left empty, it gives a table
    // without fields.
    std::function<void(CTableWriter&)> fnFields;
    void WriteTable() override
    {
        if (fnFields)
            fnFields(*this);
    }
};

// Builds a table from the callback and hands back its bytes. BuildTable must come before
// GetTableBytes, since it is the build that runs WriteTable and lays out the offsets.
std::vector<uint8_t> TableBytes(const std::function<void(CTableWriter&)>& fn)
{
    SAdHocTable t;
    t.fnFields = fn;
    t.BuildTable();
    return t.GetTableBytes();
}

// Spells expected bytes as 32-bit words, lowest byte first whatever the byte order of the machine:
// 12 becomes 0C 00 00 00. Text and other loose bytes have to be added by the caller afterwards.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> l)
{
    std::vector<uint8_t> v;
    for (uint32_t u : l)
        for (int k = 0; k < 4; ++k)
            v.push_back(uint8_t(u >> (8 * k)));
    return v;
}

// Both matrices are symmetric, so the expected values below do not depend on whether the nine
// numbers are read by rows or by columns.
const float c_afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float c_afSwapYZ[9] = {1, 0, 0, 0, 0, 1, 0, 1, 0};
} // namespace

// The layout these cases pin down is a word with the field count, one offset word per field, then
// the field data. Offsets count from the start of the table, so with two fields the first data
// lies at 4 + 2 * 4 = 12.
TEST(RuntimeContainer, WorkedTablesComeOutByteForByte)
{
    struct SCase
    {
        const char* szWhat;
        std::function<void(CTableWriter&)> fn;
        std::vector<uint8_t> vExpected;
    };
    // Count 2, offsets 12 and 16, the value 7 at 12, then the string at 16. Its length word is 4
    // because the closing NUL is counted, and the four characters already fill a word, so no
    // padding follows.
    std::vector<uint8_t> vAbc = Words({2, 12, 16, 7, 4});
    vAbc.insert(vAbc.end(), {'a', 'b', 'c', 0});
    const SCase aCases[] = {
        {"u32 7 and \"abc\"",
         [](CTableWriter& t)
         {
             t.AppendUInt(7);
             t.AppendString("abc");
         },
         vAbc},
        {"no fields", [](CTableWriter&) {}, Words({0})},
        {"empty string", [](CTableWriter& t) { t.AppendString(""); }, Words({1, 8, 1, 0})},
        {"byte then u32",
         [](CTableWriter& t)
         {
             // A lone byte is padded to a whole word: the 5 sits at 12 and the next field starts
             // at 16, not at 13.
             t.AppendByte(5);
             t.AppendUInt(9);
         },
         Words({2, 12, 16, 5, 9})},
        {"empty array of tables",
         [](CTableWriter& t)
         {
             // An array of tables without elements still takes one word, its count of 0. The field
             // after it therefore moves on to offset 16 and not to 12.
             std::vector<GrovixSDK::CTreeInfoItemWriter> v;
             t.AppendTableArray(v);
             t.AppendUInt(3);
         },
         Words({2, 12, 16, 0, 3})},
        {"counted floats",
         [](CTableWriter& t)
         {
             // A counted field holds the number of elements and then their raw bytes, without the
             // element size. A reader has to know the size of 4 itself, which is why Counted in
             // the reader takes it as an argument.
             const float af[2] = {1.0f, 2.0f};
             t.AppendCounted(af, 2, 4);
         },
         Words({1, 8, 2, 0x3F800000u, 0x40000000u})},
        {"index block",
         [](CTableWriter& t)
         {
             // An index block also stores its element size: count 3, size 2, then the elements.
             // The three 16-bit values take 6 bytes and are padded to 8, so the last word is
             // 0x00000003.
             const uint16_t a[3] = {1, 2, 3};
             t.AppendArray(a, 3, 2);
         },
         Words({1, 8, 3, 2, 0x00020001u, 0x00000003u})},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(TableBytes(c.fn), c.vExpected) << c.szWhat;
}

// Because offsets are relative to the table that holds them, a child has the same bytes alone and
// inside a parent. The test compares the two, then builds the same writer again after it was used
// as a child.
TEST(RuntimeContainer, NestedTablesKeepTheirOwnOffsetsAndWritersCanBeWrittenAgain)
{
    GrovixSDK::CTreeInfoItemWriter cItem;
    cItem.m_strKey = "Species";
    cItem.m_strValue = "Oak";
    cItem.BuildTable();
    const std::vector<uint8_t> vAlone = cItem.GetTableBytes();
    // Empties the writer after the reference bytes were copied, so that the child bytes in the
    // parent must come from a new build and not from what the first build left behind.
    cItem.ClearBuffers();

    // The parent is 4 bytes of count, 8 of offsets and 4 for the value 1, which puts the child at
    // byte 16.
    const std::vector<uint8_t> vParent = TableBytes(
        [&cItem](CTableWriter& t)
        {
            t.AppendUInt(1);
            t.AppendTable(cItem);
        });
    // The child sits after the parent's 3 offset words and its u32.
    ASSERT_EQ(vParent.size(), 16 + vAlone.size());
    EXPECT_EQ(std::vector<uint8_t>(vParent.begin() + 16, vParent.end()), vAlone);
    // The child was left emptied and can be written again with the same bytes.
    cItem.BuildTable();
    EXPECT_EQ(cItem.GetTableBytes(), vAlone);
}

// Each file is a text tag followed directly by its root table. The position of field 0 is tag
// length + 4 + 4 * field count: 16 + 4 + 164 = 184, 12 + 4 + 40 = 56 and 16 + 4 + 84 = 104.
TEST(RuntimeContainer, RootTablesOfTheThreeFilesStartWhereTheirReadersLook)
{
    struct SCase
    {
        const char* szHeader;
        std::function<std::vector<uint8_t>()> fnBuild;
        uint32_t uiFields;
        size_t uiField0;
        // Root fields that a default writer must leave as a zero word. The generation 8 case lists
        // none.
        std::vector<uint32_t> vReserved;
    };
    const SCase aCases[] = {
        {"GrovixSDK_______",
         []
         {
             GrovixSDK::CTreeWriter w;
             w.m_uiVersionMajor = 9;
             w.m_uiVersionMinor = 3;
             return w.BuildFileBytes();
         },
         41,
         184,
         {7, 8, 9, 11, 12, 13, 14, 17, 18, 19, 28, 29, 32, 33, 34, 35, 36, 37, 38, 39}},
        {"Grovix______", [] { return GameEngine8::CTreeWriter().BuildFileBytes(); }, 10, 56, {}},
        {"Grovix9_________",
         [] { return GameEngine9::CTreeWriter().BuildFileBytes(); },
         21,
         104,
         {4, 8, 9, 13, 14, 16, 17, 18, 19}},
    };
    for (const SCase& c : aCases)
    {
        const std::vector<uint8_t> v = c.fnBuild();
        const std::string strHeader = c.szHeader;
        // Makes sure that both version words read below lie inside the file, since the later lines
        // index the bytes directly.
        ASSERT_GT(v.size(), c.uiField0 + 8) << strHeader;
        EXPECT_EQ(std::string(v.begin(), v.begin() + strHeader.size()), strHeader);
        // The byte after the tag is the low byte of the field count, which is 41, 10 or 21 here. A
        // zero would mean that a terminating NUL had been written and had shifted the whole table.
        EXPECT_NE(v[strHeader.size()], 0) << "no NUL after the tag of " << strHeader;
        EXPECT_EQ(TestSupport::ReadWord(&v[strHeader.size()]), c.uiFields) << strHeader;
        // The two game-engine writers give version 9 and 3 without being told, while the SDK case
        // sets both in its lambda.
        EXPECT_EQ(TestSupport::ReadWord(&v[c.uiField0]), 9u) << strHeader;
        EXPECT_EQ(TestSupport::ReadWord(&v[c.uiField0 + 4]), 3u) << strHeader;
        TestSupport::CRuntimeFile cFile;
        ASSERT_TRUE(cFile.LoadBytes(v, strHeader));
        const TestSupport::CRuntimeTable cRoot = cFile.Root();
        // Offsets count from the root table and not from the start of the file, so the tag length
        // is added before comparing with the absolute position.
        EXPECT_EQ(cRoot.Offset(0) + strHeader.size(), c.uiField0);
        for (uint32_t i : c.vReserved)
            EXPECT_EQ(cRoot.U32(i), 0u) << strHeader << " field " << i;
        // The message is put together only when the check fails, and then the list has a first
        // entry to show.
        EXPECT_TRUE(cFile.m_vErrors.empty()) << strHeader << ": " << cFile.m_vErrors.front();
    }
}

// Field 2 of this root holds the flag. The data starts at 56 and the two version words take 8
// bytes, so the flag is at byte 64, padded with zeros to a word.
TEST(RuntimeContainer, GenerationEightRootHoldsTheFlagByteAndTheWholeWindBlock)
{
    GameEngine8::CTreeWriter w;
    w.m_bHasBillboards = 1;
    w.m_sLegacyWind.assign(10, 0xAB); // a short block is still written at full size
    const std::vector<uint8_t> v = w.BuildFileBytes();
    EXPECT_EQ(std::vector<uint8_t>(v.begin() + 64, v.begin() + 68), (std::vector<uint8_t>{1, 0, 0, 0}));
    TestSupport::CRuntimeFile cFile;
    ASSERT_TRUE(cFile.LoadBytes(v, "Grovix______"));
    const TestSupport::CRuntimeTable cRoot = cFile.Root();
    EXPECT_EQ(cRoot.FieldSize(7), 1308u);
    // Byte 9 is the last of the ten supplied bytes and byte 10 the first one filled in, which must
    // be 0. Together they show that the short block is kept and then extended.
    EXPECT_EQ(cRoot.Field(7)[9], 0xAB);
    EXPECT_EQ(cRoot.Field(7)[10], 0);
    for (uint32_t i : {3u, 4u, 5u})
        EXPECT_EQ(cRoot.U32(i), 0u) << "empty array " << i;
    // Field 8 is read as records of 36 bytes, the size of the engine bone record checked further
    // down. A default writer has none.
    EXPECT_EQ(cRoot.Counted(8, 36), 0u);
    EXPECT_TRUE(cFile.m_vErrors.empty()) << cFile.m_vErrors.front();
}

// Writes a level with one stream and reads it back through the table reader, which adds what it
// finds wrong to vErrors. The counts must follow from the bytes and the element size, not from the
// byte count alone.
TEST(RuntimeContainer, MemberTablesWriteTheirDocumentedFields)
{
    GrovixSDK::CLodDataWriter cData;
    GrovixSDK::CVertexStreamDataWriter cStream;
    cStream.m_strName = "Main";
    cStream.m_uiStride = 3;
    // At stride 3 the 7 bytes hold 7 / 3 = 2 vertices, and the count read back must be 2, not 3.
    cStream.m_vVertices.assign(7, 1); // two whole vertices and one stray byte
    cData.m_vStreams.push_back(cStream);
    // With index width 0 there is no element size to divide by. The six index bytes must then come
    // out as a block of count 0 and width 0.
    cData.m_uiIndexWidth = 0; // a level without geometry
    cData.m_vIndices.assign(6, 2);
    cData.BuildTable();
    const std::vector<uint8_t> v = cData.GetTableBytes();
    std::vector<std::string> vErrors;
    const TestSupport::CRuntimeTable t(v.data(), v.size(), &vErrors, "lod data");
    ASSERT_EQ(t.Count(), 2u);
    const TestSupport::CRuntimeTable cStreams = t.Table(0);
    ASSERT_EQ(cStreams.Count(), 1u);
    const TestSupport::CRuntimeTable cFirst = cStreams.Table(0);
    EXPECT_EQ(cFirst.String(0), "Main");
    uint32_t uiStride = 0;
    EXPECT_EQ(cFirst.Block(1, &uiStride), 2u);
    EXPECT_EQ(uiStride, 3u);
    // Starts at a value the file does not hold, so that the 0 checked below must have been set by
    // the reader.
    uint32_t uiWidth = 9;
    EXPECT_EQ(t.Block(1, &uiWidth), 0u);
    EXPECT_EQ(uiWidth, 0u);
    EXPECT_TRUE(vErrors.empty()) << vErrors.front();

    GrovixSDK::CBillboardInfoWriter cBillboard;
    cBillboard.BuildTable();
    // Three fields put the data at 4 + 3 * 4 = 16, and each of them takes one word even when it
    // holds a single byte.
    EXPECT_EQ(cBillboard.GetTableBytes(), Words({3, 16, 20, 24, 0, 0, 0}));
}

// The file walkers step through vertex and bone arrays with these fixed sizes, so a member that is
// added, moved or padded differently would break the files. Sizes and offsets are both checked,
// since two swapped members would leave the size alone.
TEST(RuntimeContainer, VertexRecordsHaveTheirFixedLayouts)
{
    EXPECT_EQ(sizeof(GameEngine8::SVertex), 140u);
    EXPECT_EQ(sizeof(GameEngine9::SVertex), 144u);
    EXPECT_EQ(sizeof(GameEngine8::SEngineBoneRecord), 36u);
    EXPECT_EQ(sizeof(GrovixSDK::SBoneRecord), 40u);
    struct SCase
    {
        const char* szField;
        size_t uiOffset;
        size_t uiExpected;
    };
    const SCase aCases[] = {
        {"8 normal", offsetof(GameEngine8::SVertex, m_afNormal), 36},
        {"8 tangent", offsetof(GameEngine8::SVertex, m_afTangent), 48},
        {"8 colour", offsetof(GameEngine8::SVertex, m_afColor), 88},
        {"8 branch x", offsetof(GameEngine8::SVertex, m_fWindBranchX), 100},
        {"8 non-branch", offsetof(GameEngine8::SVertex, m_afWindNonBranch), 108},
        {"8 occlusion", offsetof(GameEngine8::SVertex, m_fAmbientOcclusion), 124},
        {"8 bone", offsetof(GameEngine8::SVertex, m_uiBoneId), 132},
        {"8 leaf 2", offsetof(GameEngine8::SVertex, m_bWindLeaf2), 136},
        {"9 occlusion", offsetof(GameEngine9::SVertex, m_fAmbientOcclusion), 100},
        {"9 alpha", offsetof(GameEngine9::SVertex, m_fAlpha), 104},
        {"9 branch 1", offsetof(GameEngine9::SVertex, m_fBranch1Position), 108},
        {"9 branch 2", offsetof(GameEngine9::SVertex, m_fBranch2Position), 120},
        {"9 ripple", offsetof(GameEngine9::SVertex, m_fRipple), 132},
        {"9 camera facing", offsetof(GameEngine9::SVertex, m_bCameraFacing), 136},
        {"9 bone", offsetof(GameEngine9::SVertex, m_uiBoneId), 140},
        {"9 draw call first index", offsetof(GameEngine9::SDrawCall, m_uiFirstIndex), 8},
    };
    for (const SCase& c : aCases)
        EXPECT_EQ(c.uiOffset, c.uiExpected) << c.szField;
}

// The value is x digit + y digit / 16 + z digit / 256. In these cases the x digit is 0, 8 or 16
// for -1, 0 and 1, while y and z give 7 for 0 and 15 for 1. So +x is 16 + 7/16 + 7/256 =
// 16.46484375.
TEST(RuntimeVertexMath, DirectionsPackInBaseSixteen)
{
    struct SCase
    {
        const char* szWhat;
        const float* pMatrix;
        EyeVec3 v;
        float fExpected;
    };
    // The direction of length 5 must pack like a unit vector, and the zero vector must pack as the
    // middle of each axis and not fail on its length. The last row gives the value of +z, because
    // the matrix turns y into z before packing.
    const SCase aCases[] = {
        {"+x", c_afIdentity, {1, 0, 0}, 16.46484375f},
        {"-x", c_afIdentity, {-1, 0, 0}, 0.46484375f},
        {"+z", c_afIdentity, {0, 0, 1}, 8.0f + 7.0f / 16.0f + 15.0f / 256.0f},
        {"unnormalised +y", c_afIdentity, {0, 5, 0}, 8.0f + 15.0f / 16.0f + 7.0f / 256.0f},
        {"zero stays zero", c_afIdentity, {0, 0, 0}, 8.0f + 7.0f / 16.0f + 7.0f / 256.0f},
        {"+y with y and z swapped", c_afSwapYZ, {0, 1, 0}, 8.0f + 7.0f / 16.0f + 15.0f / 256.0f},
    };
    for (const SCase& c : aCases)
        EXPECT_FLOAT_EQ(RuntimeVertex::PackDirectionBase16(c.pMatrix, c.v), c.fExpected) << c.szWhat;
}

// A position becomes one number of cells divided by 256, with weights 1, 6 and 36 for the axes.
// The centre is 3 + 3 * 6 + 3 * 36 = 129. The maximum corner is 5 + 5 * 6 + 6 * 36 = 251, so the
// results stay below 1.
TEST(RuntimeVertexMath, BranchPositionsQuantiseInTheTreeBox)
{
    const EyeBounds sBox(EyeVec3(-1, -2, 0), EyeVec3(1, 2, 10));
    struct SCase
    {
        const char* szWhat;
        const float* pMatrix;
        EyeBounds sBox;
        EyeVec3 p;
        float fExpected;
    };
    // The same box as sBox after y and z were exchanged. The box is expected in the export's axes
    // but the point in the model's: (1, 2, 10) turns into (1, 10, 2), the maximum corner of this
    // box.
    const EyeBounds sSwapped(EyeVec3(-1, 0, -2), EyeVec3(1, 10, 2));
    const SCase aCases[] = {
        {"minimum corner", c_afIdentity, sBox, sBox.vMin, 0.0f},
        {"maximum corner", c_afIdentity, sBox, sBox.vMax, 251.0f / 256.0f},
        {"centre", c_afIdentity, sBox, EyeVec3(0, 0, 5), std::floor(3.0f * 6 + 3 + 3 * 36) / 256.0f},
        {"maximum with y and z swapped", c_afSwapYZ, sSwapped, EyeVec3(1, 2, 10), 251.0f / 256.0f},
        {"flat box puts the flat axis in cell 0", c_afIdentity, EyeBounds(EyeVec3(0, 0, 0), EyeVec3(1, 1, 0)),
         EyeVec3(1, 1, 0), (5.0f * 6 + 5) / 256.0f},
        {"no box at all", c_afIdentity, EyeBounds(), EyeVec3(3, 3, 3), 0.0f},
    };
    for (const SCase& c : aCases)
    {
        const float f = RuntimeVertex::QuantisePosition(c.pMatrix, c.sBox, c.p);
        // A flat or empty box has an extent that cannot be divided by. Checked apart from the
        // value, so that an infinite or undefined result is named as such.
        EXPECT_TRUE(std::isfinite(f)) << c.szWhat;
        EXPECT_FLOAT_EQ(f, c.fExpected) << c.szWhat;
    }
}

// One vertex goes through both conversions. The swap matrix shows which members are transformed,
// and the distinct wind values show which of the wind numbers each generation reads.
TEST(RuntimeVertexMath, EngineVerticesTakeTheTransformAndTheWindLayoutOfTheirGeneration)
{
    SExportVertex v;
    v.m_vAnchor = EyeVec3(1, 2, 3);
    v.m_vPosition = EyeVec3(0, 0, 1);
    v.m_vNormal = EyeVec3(0, 0, 0);
    v.m_vTangent = EyeVec3(0, 3, 0);
    v.m_nBoneId = 7;
    v.m_eGeometryType = 5;
    v.m_afWind[0] = 1234.7f;
    v.m_afWind[3] = 1.0f;
    v.m_afWind[6] = 0.25f;
    v.m_afWind[9] = 0.5f;
    v.m_afWind[14] = 0.75f;

    GameEngine9::SVertex r9;
    RuntimeVertex::ConvertVertex9(v, c_afSwapYZ, EyeBounds(EyeVec3(0, 0, 0), EyeVec3(1, 1, 1)), r9);
    EXPECT_EQ(std::vector<float>(r9.m_afAnchor, r9.m_afAnchor + 3), (std::vector<float>{1, 3, 2}));
    // The offset is the transformed position, (0, 0, 1) to (0, 1, 0), with no anchor subtracted.
    // The tangent of length 3 is also brought to unit length, and the zero normal stays zero.
    EXPECT_EQ(std::vector<float>(r9.m_afOffset, r9.m_afOffset + 3), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(std::vector<float>(r9.m_afNormal, r9.m_afNormal + 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(std::vector<float>(r9.m_afTangent, r9.m_afTangent + 3), (std::vector<float>{0, 0, 1}));
    // Wind values 3 to 5 are (1, 0, 0), a direction that the swap leaves alone, so the packed
    // value is that of +x.
    EXPECT_FLOAT_EQ(r9.m_fBranch1Direction, 16.46484375f);
    EXPECT_FLOAT_EQ(r9.m_fBranch1Weight, 0.25f);
    EXPECT_FLOAT_EQ(r9.m_fRipple, 0.75f);
    EXPECT_EQ(r9.m_bCameraFacing, 1);
    EXPECT_EQ(r9.m_uiBoneId, 7u);

    GameEngine8::SVertex r8;
    RuntimeVertex::ConvertVertex8(v, c_afIdentity, r8);
    // 1234.7 loses its fraction and is divided by 1000, which gives 1.234.
    EXPECT_FLOAT_EQ(r8.m_fWindBranchX, 1.234f);
    // Leaves: W9 unchanged, then the packed directions of W10-12 and W13-15.
    EXPECT_FLOAT_EQ(r8.m_afWindNonBranch[0], 0.5f);
    EXPECT_FLOAT_EQ(r8.m_afWindNonBranch[1], 8.0f + 7.0f / 16.0f + 7.0f / 256.0f);
    // Wind value 9 is still 0.5, so the zeros expected below come from the geometry type alone.
    v.m_eGeometryType = 0;
    RuntimeVertex::ConvertVertex8(v, c_afIdentity, r8);
    EXPECT_EQ(std::vector<float>(r8.m_afWindNonBranch, r8.m_afWindNonBranch + 3),
              (std::vector<float>{0, 0, 0}));
}

// Fills simple curves and checks how the scale reaches them for the two kinds of file, then writes
// the table and checks its field sizes. With scale 2, bends double in both kinds, speeds and
// independence double only for the runtime SDK, and turbulence stays.
TEST(RuntimeWindTables, CurvesScaleByFileKindAndTablesHaveTheirSizes)
{
    SWindState sState(c_nWindModeSdk);
    SSdkWindParams& p = sState.m_sSdk;
    for (int i = 0; i < c_nSdkWindSamples; ++i)
    {
        // Samples of a curve at t = i / 19.
        const float t = float(i) / 19.0f;
        p.m_asBranches[0].m_afBend[i] = t;
        p.m_asBranches[0].m_afSpeed[i] = 2.0f * t;
        p.m_asBranches[0].m_afTurbulence[i] = 3.0f * t;
    }
    p.m_asBranches[0].m_fIndependence = 0.5f;
    p.m_fShimmer = 0.4f;
    p.m_sCommon.m_fGustFrequency = 0.0f;
    p.m_sCommon.m_fGustStrengthMin = 0.2f;
    struct SCase
    {
        const char* szWhat;
        float s;
        bool bGeneration9;
        float fBendLast, fSpeedLast, fTurbulenceLast, fIndependence, fShimmer;
    };
    // The runtime SDK divides the shimmer by the scale, 0.4 / 2 = 0.2, and generation 9 keeps it.
    // At scale 0 there is nothing to divide by, so the shimmer stays 0.4.
    const SCase aCases[] = {
        {"runtime SDK, scale 2", 2.0f, false, 2.0f, 4.0f, 3.0f, 1.0f, 0.2f},
        {"generation 9, scale 2", 2.0f, true, 2.0f, 2.0f, 3.0f, 0.5f, 0.4f},
        {"runtime SDK, scale 0 keeps the shimmer", 0.0f, false, 0.0f, 0.0f, 3.0f, 0.0f, 0.4f},
    };
    for (const SCase& c : aCases)
    {
        GrovixSDK::CWindConfigSDKWriter w;
        RuntimeVertex::FillWindConfig(sState, c.s, c.bGeneration9, w.m_cCommon, w.m_sMotion);
        const GrovixSDK::CWindConfigSDKWriter::CBranchWriter& b = w.m_sMotion.m_cBranch1;
        ASSERT_EQ(b.m_afBend.size(), 20u) << c.szWhat;
        EXPECT_FLOAT_EQ(b.m_afBend[19], c.fBendLast) << c.szWhat;
        EXPECT_FLOAT_EQ(b.m_afBend[1], c.fBendLast / 19.0f) << c.szWhat;
        EXPECT_FLOAT_EQ(b.m_afSpeed[19], c.fSpeedLast) << c.szWhat;
        EXPECT_FLOAT_EQ(b.m_afTurbulence[19], c.fTurbulenceLast) << c.szWhat;
        EXPECT_FLOAT_EQ(b.m_fIndependence, c.fIndependence) << c.szWhat;
        EXPECT_FLOAT_EQ(w.m_sMotion.m_cRipple.m_fShimmer, c.fShimmer) << c.szWhat;
        EXPECT_TRUE(std::isfinite(w.m_sMotion.m_cRipple.m_fShimmer)) << c.szWhat;
        EXPECT_EQ(w.m_sMotion.m_bDoShimmer, 1) << c.szWhat;
        EXPECT_FLOAT_EQ(w.m_cCommon.m_fGustStrengthMin, 0.2f) << c.szWhat;

        w.BuildTable();
        const std::vector<uint8_t> v = w.GetTableBytes();
        std::vector<std::string> vErrors;
        const TestSupport::CRuntimeTable t(v.data(), v.size(), &vErrors, "wind");
        ASSERT_EQ(t.Count(), 20u);
        EXPECT_EQ(t.Table(0).Count(), 12u);
        // A branch table is 4 + 6 * 4 bytes of count and offsets, five curves of 4 + 20 * 4 = 84
        // bytes and one single value: 28 + 420 + 4 = 452.
        for (uint32_t i : {1u, 2u, 3u})
            EXPECT_EQ(t.FieldSize(i), 452u) << "branch table " << i;
        EXPECT_EQ(t.FieldSize(4), 372u);
        EXPECT_EQ(t.Table(2).Counted(0, 4), 20u);
        EXPECT_EQ(t.Byte(19), 1);
        EXPECT_TRUE(vErrors.empty()) << vErrors.front();
    }
    // The shimmer flag needs more than 0.001; the generation-9 common table adds the strength.
    p.m_fShimmer = 0.001f;
    GameEngine9::CWindConfigSDKWriter w9;
    sState.m_fStrength = 0.6f;
    RuntimeVertex::FillWindConfig(sState, 1.0f, true, w9.m_cCommon, w9.m_sMotion);
    // The strength is set here, after FillWindConfig, and must come back as field 15 of a common
    // table of 16 fields. The SDK table above has 12.
    w9.m_cCommon.m_fStrength = sState.m_fStrength;
    EXPECT_EQ(w9.m_sMotion.m_bDoShimmer, 0);
    w9.BuildTable();
    const std::vector<uint8_t> v9 = w9.GetTableBytes();
    std::vector<std::string> vErrors;
    const TestSupport::CRuntimeTable t9(v9.data(), v9.size(), &vErrors, "wind 9");
    const TestSupport::CRuntimeTable cCommon = t9.Table(0);
    ASSERT_EQ(cCommon.Count(), 16u);
    EXPECT_FLOAT_EQ(cCommon.F32(15), 0.6f);
    EXPECT_EQ(cCommon.U32(12), 0u);
    EXPECT_TRUE(vErrors.empty()) << vErrors.front();
}

// The block has no offsets or counts of its own, so a reader depends on fixed byte positions. At
// scale 2 the height goes from 10 to 20 and the ripple distance from 6 to 12, while the anchor
// offset 0.5 and the branch anchor 4 keep their values.
TEST(RuntimeWindTables, LegacyBlockKeepsItsLayoutAndScalesLengths)
{
    SWindState sState(2);
    SLegacyWindParams& p = sState.m_sLegacy;
    p.m_sCommon.m_fStrengthResponse = 3.0f;
    p.m_fAnchorOffset = 0.5f;
    p.m_sCommon.m_fGustFrequency = 0.25f;
    p.m_fGlobalHeight = 10.0f;
    p.m_afFrondStyleBranchAnchor[1] = 4.0f;
    p.m_afFrondRippleDistance[9] = 6.0f;
    p.m_fFrondRippleLightingScalar = 0.75f;
    p.m_abOptions[eWindOptionRolling] = true;
    p.m_abOptions[eWindOptionVfx] = true;
    const std::vector<uint8_t> v = RuntimeVertex::BuildLegacyWindBlock(sState, c_afSwapYZ, 2.0f);
    ASSERT_EQ(v.size(), 1308u);
    struct SCase
    {
        size_t uiOffset;
        float fExpected;
    };
    const SCase aCases[] = {{4, 3.0f},   {12, 0.5f},    {20, 0.25f},  {448, 20.0f},
                            {808, 4.0f}, {1268, 12.0f}, {1276, 0.75f}};
    for (const SCase& c : aCases)
        EXPECT_FLOAT_EQ(TestSupport::ReadFloatWord(&v[c.uiOffset]), c.fExpected) << "offset " << c.uiOffset;
    EXPECT_EQ(TestSupport::ReadWord(&v[0]), 3u); // legacy "better"
    EXPECT_EQ(v[1307], 1);                       // ROLLING, the last stored flag
    EXPECT_EQ(v[1280], 0);
    // The same state in the SDK wind mode has no legacy quality to report, so the first word of
    // the block must be 0.
    sState.m_nMode = c_nWindModeSdk;
    EXPECT_EQ(TestSupport::ReadWord(RuntimeVertex::BuildLegacyWindBlock(sState, c_afIdentity, 1.0f).data()),
              0u);
}

// The file name and the user data hold characters outside ASCII, given as UTF-8 bytes. Saving
// twice from one writer also shows that a save leaves nothing behind in the writer that would
// change the next file.
TEST(RuntimeContainer, FilesAreWrittenWholeUnderAnyNameAndTheSameWriterGivesTheSameFile)
{
    QTemporaryDir cFolder;
    GrovixSDK::CTreeWriter w;
    w.m_uiVersionMajor = 9;
    w.m_uiVersionMinor = 3;
    w.m_strUserData = "Eiche \xC3\xBC \xE6\xA0\x91";
    GrovixSDK::CMaterialWriter cMaterial;
    cMaterial.m_strName = "Bark_Mat";
    w.m_vMaterials.push_back(cMaterial);
    const std::string strFirst = cFolder.filePath("B\xC3\xA4ume \xE6\xA0\x91.gxsdk").toStdString();
    const std::string strSecond = cFolder.filePath("second.gxsdk").toStdString();
    ASSERT_TRUE(w.SaveFile(strFirst));
    ASSERT_TRUE(w.SaveFile(strSecond));
    TestSupport::CRuntimeFile a, b;
    ASSERT_TRUE(a.Load(strFirst, "GrovixSDK_______"));
    ASSERT_TRUE(b.Load(strSecond, "GrovixSDK_______"));
    // The file name must not reach the contents, and the second build must not add to the bytes of
    // the first.
    EXPECT_EQ(a.m_vBytes, b.m_vBytes);
    EXPECT_EQ(a.Root().String(2), w.m_strUserData);
    EXPECT_EQ(a.Root().Table(6).Table(0).String(0), "Bark_Mat");
    // Only the two files: no temporary file is left beside them.
    EXPECT_EQ(QDir(cFolder.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // A folder that does not exist: nothing, and failure.
    EXPECT_FALSE(w.SaveFile(cFolder.filePath("none/x.gxsdk").toStdString()));
}
