/*
 * Pins down the byte layout of the table container and checks that its reader copes with damaged
 * input. Small lambda-driven writers build a table or a whole file, and the tests compare the
 * bytes with lists worked out by hand or read them back through a CReader with the same header. A
 * table is a field count, one offset per field and then the field data, padded to multiples of
 * four; offsets count from the start of their own table. The exact bytes matter, since a change in
 * them makes files already written unreadable.
 */
#include "eye/TableContainer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace GrovixDataBuffer;

namespace
{
// A table whose fields come from a function.
class CLambdaTable : public CTableWriter
{
  public:
    // BuildTable and AppendTable reach the function through WriteTable, so it runs when the table
    // is built, not here. Whatever a lambda captures by reference must still exist then.
    explicit CLambdaTable(std::function<void(CTableWriter&)> fnWrite) : m_fnWrite(std::move(fnWrite)) {}
    void WriteTable() override { m_fnWrite(*this); }

  private:
    std::function<void(CTableWriter&)> m_fnWrite;
};

// The same idea for a whole file: the header text goes in front and the function fills the root
// table.
class CLambdaWriter : public CWriter
{
  public:
    CLambdaWriter(std::string strHeader, std::function<void(CTableWriter&)> fnWrite)
        : m_strHeader(std::move(strHeader)), m_fnWrite(std::move(fnWrite))
    {
    }
    std::string GetHeader() override { return m_strHeader; }
    void WriteTable() override { m_fnWrite(*this); }

  private:
    std::string m_strHeader;
    std::function<void(CTableWriter&)> m_fnWrite;
};

// Supplies only the header that Attach compares with the start of the data.
class CHeaderReader : public CReader
{
  public:
    explicit CHeaderReader(std::string strHeader) : m_strHeader(std::move(strHeader)) {}
    std::string GetHeader() override { return m_strHeader; }

  private:
    std::string m_strHeader;
};

std::vector<uint8_t> ReadAll(const QString& strPath)
{
    QFile cFile(strPath);
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
    EXPECT_TRUE(cFile.open(QIODevice::ReadOnly));
    const QByteArray a = cFile.readAll();
    return std::vector<uint8_t>(a.begin(), a.end());
}

// The bytes of one table built from fields.
std::vector<uint8_t> BuildBytes(std::function<void(CTableWriter&)> fnWrite)
{
    CLambdaTable cTable(std::move(fnWrite));
    cTable.BuildTable();
    return cTable.GetTableBytes();
}
} // namespace

TEST(TableContainerTest, WorkedExampleFileBytes)
{
    QTemporaryDir cDir;
    const QString strPath = cDir.filePath("demo.bin");
    CLambdaWriter cWriter("DEMO",
                          [](CTableWriter& w)
                          {
                              w.AppendUInt(7);
                              w.AppendString("abc");
                              // cNested lives only until this lambda ends, so its bytes have to be
                              // in w by then.
                              CLambdaTable cNested([](CTableWriter& n) { n.AppendFloat(1.0f); });
                              w.AppendTable(cNested);
                          });
    ASSERT_TRUE(cWriter.SaveFile(strPath.toStdString()));
    // After the four header bytes come the count 3 and the offsets 16, 20 and 28, counted from the
    // byte after the header. The number 7 is at 16. The string at 20 takes 4 bytes of length and
    // "abc" with its zero, which leads to 28. There the nested table starts with its own count 1
    // and the offset 8, counted from its own start.
    const std::vector<uint8_t> vExpected = {
        0x44, 0x45, 0x4D, 0x4F, 3, 0, 0,    0,    0x10, 0, 0, 0, 0x14, 0, 0, 0, 0x1C, 0, 0, 0, 7,    0,
        0,    0,    4,    0,    0, 0, 0x61, 0x62, 0x63, 0, 1, 0, 0,    0, 8, 0, 0,    0, 0, 0, 0x80, 0x3F};
    EXPECT_EQ(ReadAll(strPath), vExpected);

    // Writing again with the same writer gives identical bytes.
    ASSERT_TRUE(cWriter.SaveFile(strPath.toStdString()));
    EXPECT_EQ(ReadAll(strPath), vExpected);

    // And the reader finds every field again.
    std::vector<uint8_t> vBytes = ReadAll(strPath);
    CHeaderReader cReader("DEMO");
    ASSERT_TRUE(cReader.Attach(vBytes.data(), unsigned(vBytes.size()), false));
    EXPECT_EQ(cReader.GetFieldCount(), 3u);
    EXPECT_EQ(cReader.GetUInt(0), 7u);
    EXPECT_EQ(cReader.GetString(1), "abc");
    EXPECT_EQ(cReader.GetTable(2).GetFieldCount(), 1u);
    EXPECT_EQ(cReader.GetTable(2).GetFloat(0), 1.0f);
}

// One case per field type, each as the full bytes of a table, so that padding and length prefixes
// show.
TEST(TableContainerTest, FieldEncodingSizes)
{
    struct SCase
    {
        const char* m_szName;
        std::function<void(CTableWriter&)> m_fnWrite;
        std::vector<uint8_t> m_vExpected;
    };
    const uint8_t aVec[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // A string's length includes its terminating zero: "hello" stores 6, then 6 bytes and 2 of
    // padding. An empty string therefore stores length 1, while an empty blob is just the length
    // 0. Plain values have no length in front.
    const std::vector<SCase> vCases = {
        {"no fields", [](CTableWriter&) {}, {0, 0, 0, 0}},
        {"one 4-byte field",
         [](CTableWriter& w) { w.AppendUInt(0xAABBCCDD); },
         {1, 0, 0, 0, 8, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA}},
        {"bool", [](CTableWriter& w) { w.AppendBool(true); }, {1, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0}},
        {"five-character string",
         [](CTableWriter& w) { w.AppendString("hello"); },
         {1, 0, 0, 0, 8, 0, 0, 0, 6, 0, 0, 0, 'h', 'e', 'l', 'l', 'o', 0, 0, 0}},
        {"empty string",
         [](CTableWriter& w) { w.AppendString(""); },
         {1, 0, 0, 0, 8, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"empty blob",
         [](CTableWriter& w) { w.AppendBlob(nullptr, 0); },
         {1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0}},
        {"blob of 3",
         [](CTableWriter& w) { w.AppendBlob("xyz", 3); },
         {1, 0, 0, 0, 8, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z', 0}},
        {"12-byte value",
         [&](CTableWriter& w) { w.AppendValue(aVec, 12); },
         {1, 0, 0, 0, 8, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const SCase& c : vCases)
        EXPECT_EQ(BuildBytes(c.m_fnWrite), c.m_vExpected) << c.m_szName;

    // An array of three 12-byte elements takes 8 + 36 bytes after the 8-byte table head.
    uint8_t aElements[36];
    for (int i = 0; i < 36; ++i)
        aElements[i] = uint8_t(i);
    // An array stores its element count and element size before the data, which gives the 8 bytes
    // ahead of the 36.
    const std::vector<uint8_t> vArray = BuildBytes([&](CTableWriter& w) { w.AppendArray(aElements, 3, 12); });
    ASSERT_EQ(vArray.size(), 8u + 44u);
    EXPECT_EQ(vArray[8], 3);
    EXPECT_EQ(vArray[12], 12);
    EXPECT_EQ(std::memcmp(&vArray[16], aElements, 36), 0);

    // Fields after a padded field start at the next multiple of four.
    const std::vector<uint8_t> vMixed = BuildBytes(
        [](CTableWriter& w)
        {
            w.AppendByte(9);
            w.AppendString("ab");
            w.AppendUInt(5);
        });
    EXPECT_EQ(vMixed[4], 16);  // 4 + 4 * 3
    EXPECT_EQ(vMixed[8], 20);  // after the 4-byte bool
    EXPECT_EQ(vMixed[12], 28); // after 4 + "ab\0" padded to 8
}

TEST(TableContainerTest, LongHeaderLeavesOffsetsAlone)
{
    QTemporaryDir cDir;
    const QString strPath = cDir.filePath("h.bin");
    const std::string strHeader = "GrovixShaderCache"; // 17 characters
    CLambdaWriter cWriter(strHeader, [](CTableWriter& w) { w.AppendUInt(42); });
    ASSERT_TRUE(cWriter.SaveFile(strPath.toStdString()));
    const std::vector<uint8_t> vBytes = ReadAll(strPath);
    // The header is not padded: the table begins at byte 17 and its field offset is still 8, as in
    // a file with a short header. The table itself is 4 bytes each of count, offset and value.
    ASSERT_EQ(vBytes.size(), 17u + 12u);
    EXPECT_EQ(vBytes[17], 1);
    EXPECT_EQ(vBytes[21], 8);
    EXPECT_EQ(vBytes[25], 42);
}

TEST(TableContainerTest, ReaderRejectsForeignAndDamagedData)
{
    CHeaderReader cReader("ABCD");
    const uint8_t aShort[] = {'A', 'B', 'C', 'D'};
    EXPECT_FALSE(cReader.Attach(aShort, sizeof(aShort), false)) << "data no longer than the header";
    EXPECT_FALSE(cReader.IsValid());
    const uint8_t aOther[] = {'A', 'B', 'C', 'E', 0, 0, 0, 0};
    EXPECT_FALSE(cReader.Attach(aOther, sizeof(aOther), false));

    // A count and offsets that point past the end read as empty, never outside the data.
    const uint8_t aDamaged[] = {'A', 'B', 'C', 'D', 2, 0, 0, 0, 12, 0, 0, 0, 0xF0, 0xFF, 0, 0, 200, 0, 0, 0};
    ASSERT_TRUE(cReader.Attach(aDamaged, sizeof(aDamaged), false));
    EXPECT_EQ(cReader.GetFieldCount(), 2u);
    EXPECT_EQ(cReader.GetString(0), "") << "length 200 does not fit";
    // Both start with values a failed read must not leave in the count, so the 0 below has to come
    // from GetBlob.
    uint32_t uiCount = 1;
    const uint8_t* pBytes = aDamaged;
    EXPECT_FALSE(cReader.GetBlob(1, uiCount, pBytes));
    EXPECT_EQ(uiCount, 0u);
    EXPECT_FALSE(cReader.GetTable(1).IsValid());
    // The offsets for 0x7FFFFFFF fields can't fit in the data, so the count reads as 0 although
    // Attach succeeds.
    const uint8_t aHugeCount[] = {'A', 'B', 'C', 'D', 0xFF, 0xFF, 0xFF, 0x7F};
    ASSERT_TRUE(cReader.Attach(aHugeCount, sizeof(aHugeCount), false));
    EXPECT_EQ(cReader.GetFieldCount(), 0u);

    // Owned data is taken over and freed by the next attach.
    uint8_t* pOwned = new uint8_t[8]{'A', 'B', 'C', 'D', 0, 0, 0, 0};
    EXPECT_TRUE(cReader.Attach(pOwned, 8, true));
    EXPECT_EQ(cReader.GetFieldCount(), 0u);
    EXPECT_FALSE(cReader.Attach(nullptr, 0, false));
}

// The folder doesn't exist, and SaveFile has to answer false instead of creating it.
TEST(TableContainerTest, UnwritableFileReportsFailure)
{
    CLambdaWriter cWriter("X", [](CTableWriter& w) { w.AppendUInt(1); });
    EXPECT_FALSE(cWriter.SaveFile("/nonexistent-folder-grovix/sub/file.bin"));
}
