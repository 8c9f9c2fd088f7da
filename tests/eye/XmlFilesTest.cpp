/*
 * Carries documents through files, compressed buffers and text, and checks that what comes back
 * equals what was written or is refused as a whole. WriteEveryValue and ExpectEveryValue are two
 * halves of one contract: they share the value tables and build element names from the same
 * indexes, so a change in one needs the same change in the other. The fixture gives each test its
 * own temporary folder, and ExpectRejected states what a failed load must leave behind. Damaged
 * inputs are made by packing valid text and altering chosen bytes, so each failure has one known
 * cause. The load limit belongs to the process and is therefore changed only through a scoped
 * object.
 */
#include "eye/EyeXMLInterface.h"
#include "support/HeadlessApp.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so callers check the size before they index into the result.
std::string ReadFileBytes(const std::string& strPath)
{
    std::ifstream cFile(strPath, std::ios::binary);
    std::stringstream cText;
    cText << cFile.rdbuf();
    return cText.str();
}

void WriteFileBytes(const std::string& strPath, const std::string& strBytes)
{
    // Truncating matters when the path already exists: a shorter text would otherwise leave the
    // end of the old one behind it.
    std::ofstream cFile(strPath, std::ios::binary | std::ios::trunc);
    cFile.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
}

// Packs a text as one complete gzip member with its own header and trailer, independently of the
// class under test. Members can be joined end to end to form a longer gzip file.
std::string Gzip(const std::string& strText)
{
    // Zeroed allocator fields make zlib use its own memory functions, so they must be cleared
    // before the init call.
    z_stream sStream = {};
    // A window of 15 bits is the largest; adding 16 makes zlib write a gzip header and trailer in
    // place of its own.
    EXPECT_EQ(deflateInit2(&sStream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY),
              Z_OK);
    // The bound is the most the output can take, so one deflate call with Z_FINISH reaches the end
    // of the stream and no loop is needed.
    std::string strOut(deflateBound(&sStream, strText.size()), '\0');
    // The input pointer of zlib is not const here, but deflate only reads from it.
    sStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(strText.data()));
    sStream.avail_in = static_cast<uInt>(strText.size());
    sStream.next_out = reinterpret_cast<Bytef*>(strOut.data());
    sStream.avail_out = static_cast<uInt>(strOut.size());
    EXPECT_EQ(deflate(&sStream, Z_FINISH), Z_STREAM_END);
    // The string was sized for the worst case. The unused zero bytes have to go, or they would
    // follow the gzip trailer.
    strOut.resize(sStream.total_out);
    deflateEnd(&sStream);
    return strOut;
}

// Every kind of value the object records store, with the edge values of each type.
const float kFloats[] = {0.1f,
                         -0.0f,
                         FLT_MAX,
                         -FLT_MIN,
                         std::numeric_limits<float>::denorm_min(),
                         123456789.0f,
                         std::numeric_limits<float>::infinity()};
// These reach from the largest double down to the smallest denormal, and 0.1 and a third have no
// exact binary form, so too few written digits would show.
const double kDoubles[] = {0.1,   -1.0 / 3.0, DBL_MAX, DBL_MIN, std::numeric_limits<double>::denorm_min(),
                           1e-300};
const int kInts[] = {0, -1, 1, INT_MIN, INT_MAX, 6687};
// One literal is split before its e because a hexadecimal escape takes all hex digits that follow,
// and e is one of them. The third text contains the sequence that ends a CDATA section, and others
// have outer spaces, a newline or a tab that must survive.
const char* const kStrings[] = {"plain",
                                "Gr\xC3\xB6\xC3\x9F"
                                "e \xE2\x9C\x93",
                                "<a & 'b' \"c\">]]>",
                                " padded ",
                                "two\nlines",
                                "&$UNKNOWN&$",
                                "tab\there"};

// The bytes depend on the size and position alone, so writer and checker can each build the same
// blob. At i = 0 the byte is 7, and at i = 8 it is (1055 ^ 1) cut to 8 bits, which is 30; the
// shifted part keeps the pattern from simply repeating every 256 bytes.
std::vector<unsigned char> Blob(size_t nSize)
{
    std::vector<unsigned char> vBlob(nSize);
    for (size_t i = 0; i < nSize; ++i)
        vBlob[i] = static_cast<unsigned char>((i * 131 + 7) ^ (i >> 3));
    return vBlob;
}
// The largest size is beyond 65535, so a length kept in 16 bits would fail.
const size_t kBlobSizes[] = {1, 2, 3, 16, 1000, 70000};

// Builds the document that ExpectEveryValue checks, and ends with the cursor on the root again.
// Attributes come first, because they belong to the root and the cursor leaves it afterwards.
void WriteEveryValue(EyeXMLInterface& xml)
{
    xml.NewDocument("Grovix", "");
    // The trailing space is part of the value and is compared again after loading.
    xml.WriteStringAttribute("VersionString", "9.3.0 ");
    xml.WriteFloatAttribute("Version", 8.0f);
    xml.WriteIntAttribute("Count", -5);
    xml.WriteBoolAttribute("On", true);
    ASSERT_TRUE(xml.AppendChild("Values"));
    xml.WriteBool("True", true);
    xml.WriteBool("False", false);
    // The index becomes part of the name, so Int3 holds INT_MIN. Reordering a table stays harmless
    // as long as both functions use it.
    for (size_t i = 0; i < std::size(kInts); ++i)
        xml.WriteInt("Int" + std::to_string(i), kInts[i]);
    for (size_t i = 0; i < std::size(kFloats); ++i)
        xml.WriteFloat("Float" + std::to_string(i), kFloats[i]);
    for (size_t i = 0; i < std::size(kDoubles); ++i)
        xml.WriteDouble("Double" + std::to_string(i), kDoubles[i]);
    for (size_t i = 0; i < std::size(kStrings); ++i)
        xml.WriteString("String" + std::to_string(i), kStrings[i]);
    xml.WriteString("Empty", "");
    for (size_t i = 0; i < std::size(kBlobSizes); ++i)
    {
        const std::vector<unsigned char> vBlob = Blob(kBlobSizes[i]);
        xml.WriteBinary("Blob" + std::to_string(i), vBlob.data(), static_cast<int>(vBlob.size()));
    }
    ASSERT_TRUE(xml.AppendChild("Nested"));
    xml.WriteStringAttribute("Text", kStrings[2]);
    xml.WriteFloatAttribute("F", 0.1f);
    // One step leaves Nested and the second leaves Values.
    ASSERT_TRUE(xml.Parent());
    ASSERT_TRUE(xml.Parent());
}

// Expects the cursor on the root, as it is after a load, and leaves it on Nested. A second call on
// the same object would fail at the name check.
void ExpectEveryValue(EyeXMLInterface& xml)
{
    ASSERT_TRUE(xml.IsValid());
    EXPECT_EQ(xml.GetName(), "Grovix");
    EXPECT_EQ(xml.ReadStringAttribute("VersionString", ""), "9.3.0 ");
    EXPECT_EQ(xml.ReadFloatAttribute("Version", 0.0f), 8.0f);
    EXPECT_EQ(xml.ReadIntAttribute("Count", 0), -5);
    EXPECT_TRUE(xml.ReadBoolAttribute("On", false));
    ASSERT_TRUE(xml.EnterChild("Values"));
    EXPECT_TRUE(xml.ReadBool("True", false));
    EXPECT_FALSE(xml.ReadBool("False", true));
    // The default 42 is not in the table, so a value that went missing cannot pass as a correct
    // one.
    for (size_t i = 0; i < std::size(kInts); ++i)
        EXPECT_EQ(xml.ReadInt("Int" + std::to_string(i), 42), kInts[i]);
    for (size_t i = 0; i < std::size(kFloats); ++i)
    {
        // An infinity is written as it is and reads as the default.
        const float fRead = xml.ReadFloat("Float" + std::to_string(i), 42.0f);
        const float fExpected = std::isfinite(kFloats[i]) ? kFloats[i] : 42.0f;
        // The bytes are compared because == treats -0.0f and 0.0f as equal and would hide a lost
        // sign.
        EXPECT_EQ(std::memcmp(&fRead, &fExpected, sizeof(float)), 0) << kFloats[i] << " read as " << fRead;
    }
    for (size_t i = 0; i < std::size(kDoubles); ++i)
    {
        const double dRead = xml.ReadDouble("Double" + std::to_string(i), 42.0);
        // The table has only finite doubles, so unlike the floats no value is expected to turn
        // into the default.
        EXPECT_EQ(std::memcmp(&dRead, &kDoubles[i], sizeof(double)), 0)
            << kDoubles[i] << " read as " << dRead;
    }
    for (size_t i = 0; i < std::size(kStrings); ++i)
        EXPECT_EQ(xml.ReadString("String" + std::to_string(i), "?"), kStrings[i]);
    EXPECT_EQ(xml.ReadString("Empty", "?"), "");
    for (size_t i = 0; i < std::size(kBlobSizes); ++i)
    {
        const std::vector<unsigned char> vBlob = Blob(kBlobSizes[i]);
        // The buffer has exactly the size that was written, and its capacity is passed along with
        // it.
        std::vector<unsigned char> vRead(vBlob.size());
        const std::string strName = "Blob" + std::to_string(i);
        EXPECT_EQ(xml.GetBinaryLength(strName), static_cast<int>(vBlob.size()));
        ASSERT_TRUE(xml.ReadBinary(strName, vRead.data(), static_cast<int>(vRead.size())));
        EXPECT_EQ(vRead, vBlob) << strName;
    }
    ASSERT_TRUE(xml.EnterChild("Nested"));
    EXPECT_EQ(xml.ReadStringAttribute("Text", ""), kStrings[2]);
    EXPECT_EQ(xml.ReadFloatAttribute("F", 0.0f), 0.1f);
}

// Each test gets a new fixture object and with it a new, empty folder, so file names may repeat
// between tests.
class XmlFilesTest : public ::testing::Test
{
  protected:
    // A fatal failure here keeps the test body from running with paths into a folder that does not
    // exist.
    void SetUp() override { ASSERT_TRUE(m_cFolder.isValid()); }
    std::string Path(const char* szName) const { return m_cFolder.filePath(szName).toStdString(); }

    // Loads a file that must be rejected: answers false, leaves no document (also when one was
    // loaded before) and prints an error.
    void ExpectRejected(const std::string& strPath, const char* szWhat)
    {
        EyeXMLInterface xml;
        // With a document already loaded, the invalid state below proves that the failed load
        // removed it. A fresh object would be invalid anyway.
        ASSERT_TRUE(xml.LoadFromString("<Previous/>"));
        // The capture starts after the first load, so only the output of the rejected one is
        // searched.
        CCapturedOutput output(false);
        EXPECT_FALSE(xml.Load(strPath)) << szWhat;
        EXPECT_FALSE(xml.IsValid()) << szWhat;
        EXPECT_EQ(xml.GetName(), "") << szWhat;
        EXPECT_NE(output.Text().find("<error>"), std::string::npos) << szWhat << ": no message";
        // The message has to name the file, which a bare error text would not do.
        EXPECT_NE(output.Text().find(strPath), std::string::npos) << szWhat << ": " << output.Text();
    }

    // The folder and the files in it are removed when this member is destroyed.
    QTemporaryDir m_cFolder;
};
} // namespace

TEST_F(XmlFilesTest, EveryValueTypeRoundTripsThroughPlainAndGzipFiles)
{
    for (const bool bCompressed : {false, true})
    {
        EyeXMLInterface xml;
        WriteEveryValue(xml);
        const std::string strPath = Path(bCompressed ? "values.gxm" : "values.xml");
        ASSERT_TRUE(xml.Save(strPath, bCompressed));
        const std::string strBytes = ReadFileBytes(strPath);
        // The first two bytes are indexed below, so a file that is too short has to stop the test
        // here.
        ASSERT_GE(strBytes.size(), 2u);
        if (bCompressed)
        {
            EXPECT_EQ(static_cast<unsigned char>(strBytes[0]), 0x1F) << "gzip magic";
            EXPECT_EQ(static_cast<unsigned char>(strBytes[1]), 0x8B);
        }
        else
            EXPECT_EQ(strBytes, xml.SaveToString()) << "the plain file is the document text";

        EyeMasterXMLInterface loaded;
        // The same call loads both forms without being told which one it gets, so the form has to
        // be recognised from the file.
        ASSERT_TRUE(loaded.Load(strPath));
        ExpectEveryValue(loaded);
    }
}

TEST_F(XmlFilesTest, EveryValueTypeRoundTripsThroughCompressedMemoryAndText)
{
    EyeXMLInterface xml;
    WriteEveryValue(xml);
    int nSize = 0;
    // The caller owns this array and has to release it with delete[].
    unsigned char* pBuffer = xml.SaveToCompressedBuffer(nSize);
    ASSERT_NE(pBuffer, nullptr);
    // Four bytes are the length alone; anything usable must have a stream after them.
    ASSERT_GT(nSize, 4);

    // Qt's qCompress form: big-endian length of the text, then a zlib stream.
    const std::string strText = xml.SaveToString();
    // The first byte is the highest: the bytes 0, 0, 0x0B, 0xB8 give 11 * 256 + 184 = 3000.
    const unsigned uLength = (unsigned(pBuffer[0]) << 24) | (unsigned(pBuffer[1]) << 16) |
                             (unsigned(pBuffer[2]) << 8) | pBuffer[3];
    EXPECT_EQ(uLength, strText.size());
    // Qt unpacks the buffer here, so the format is checked against the library that defines it and
    // not only against the class's own reader.
    const QByteArray cUncompressed = qUncompress(pBuffer, nSize);
    EXPECT_EQ(std::string(cUncompressed.constData(), cUncompressed.size()), strText);

    EyeMasterXMLInterface fromBuffer;
    ASSERT_TRUE(fromBuffer.LoadFromCompressedBuffer(pBuffer, nSize));
    // The buffer is released before the loaded document is checked, so the document must not
    // depend on it.
    delete[] pBuffer;
    ExpectEveryValue(fromBuffer);

    EyeXMLInterface fromText;
    ASSERT_TRUE(fromText.LoadFromString(strText));
    ExpectEveryValue(fromText);
}

// A document of many elements: the compressing writer takes it in many chunks and grows its output.
void WriteManyElements(EyeXMLInterface& xml, int nElements)
{
    xml.NewDocument("Grovix", "");
    for (int i = 0; i < nElements; ++i)
    {
        // AppendChild moves into the new record, and the Parent at the end of the pass undoes
        // that. Without it each record would nest inside the one before.
        ASSERT_TRUE(xml.AppendChild("Record"));
        xml.WriteInt("Index", i);
        xml.WriteDouble("Value", 1.0 / (i + 3));
        xml.Parent();
    }
}

TEST_F(XmlFilesTest, CompressedBuffersAtEveryLevelAreQtsFormAndLoadWithAnyAnnouncedLength)
{
    EyeXMLInterface xml;
    WriteManyElements(xml, 20000);
    const std::string strText = xml.SaveToString();
    // Guards the premise of the test: with a short text the output would not need to grow.
    ASSERT_GT(strText.size(), 1000000u);
    // A parsed document writes the library's own declaration.
    EyeXMLInterface parsed;
    // The loaded buffers are compared with this parsed copy, because a loaded document does not
    // keep the declaration that NewDocument wrote and its text would differ from strText.
    ASSERT_TRUE(parsed.LoadFromString(strText));
    const std::string strParsedText = parsed.SaveToString();
    for (int nLevel : {-1, 1, 9})
    {
        int nSize = 0;
        unsigned char* pBuffer = xml.SaveToCompressedBuffer(nSize, nLevel);
        ASSERT_NE(pBuffer, nullptr) << nLevel;
        // The bytes are copied so that the length in front can be overwritten in each round while
        // the stream behind it stays the same.
        std::vector<unsigned char> vBuffer(pBuffer, pBuffer + nSize);
        delete[] pBuffer;
        const unsigned uLength = (unsigned(vBuffer[0]) << 24) | (unsigned(vBuffer[1]) << 16) |
                                 (unsigned(vBuffer[2]) << 8) | vBuffer[3];
        EXPECT_EQ(uLength, strText.size()) << nLevel;
        const QByteArray cUncompressed = qUncompress(vBuffer.data(), nSize);
        // Comparing inside EXPECT_TRUE keeps a failure from printing more than a megabyte of text
        // twice.
        EXPECT_TRUE(std::string(cUncompressed.constData(), cUncompressed.size()) == strText) << nLevel;

        // The announced length is where decompression starts: a short figure grows, a long one is cut.
        for (unsigned uAnnounced : {uLength, uLength / 7, uLength + 5000})
        {
            // The figure goes in with its highest byte first: i = 0 shifts by 24 and i = 3 by 0.
            for (int i = 0; i < 4; ++i)
                vBuffer[static_cast<size_t>(i)] = static_cast<unsigned char>(uAnnounced >> (24 - 8 * i));
            EyeXMLInterface loaded;
            ASSERT_TRUE(loaded.LoadFromCompressedBuffer(vBuffer.data(), nSize))
                << nLevel << " " << uAnnounced;
            EXPECT_TRUE(loaded.SaveToString() == strParsedText) << nLevel << " " << uAnnounced;
        }
    }
}

TEST_F(XmlFilesTest, AGzipFileOfSeveralMembersLoadsWhole)
{
    // The trailer of a gzip file announces the length of its last member only.
    EyeXMLInterface xml;
    WriteManyElements(xml, 3000);
    const std::string strText = xml.SaveToString();
    // The second member holds only the last 40 bytes, so the trailer at the end of the file says
    // 40 for a text that is far longer. A reader that trusted it as the whole length would cut the
    // document.
    const size_t nSplit = strText.size() - 40;
    WriteFileBytes(Path("members.gz"), Gzip(strText.substr(0, nSplit)) + Gzip(strText.substr(nSplit)));
    EyeXMLInterface loaded;
    ASSERT_TRUE(loaded.Load(Path("members.gz")));
    EyeXMLInterface parsed;
    ASSERT_TRUE(parsed.LoadFromString(strText));
    EXPECT_TRUE(loaded.SaveToString() == parsed.SaveToString());
}

TEST_F(XmlFilesTest, GzipAndPlainFormsGiveTheSameDocument)
{
    EyeXMLInterface xml;
    WriteEveryValue(xml);
    ASSERT_TRUE(xml.Save(Path("a.xml"), false));
    ASSERT_TRUE(xml.Save(Path("a.gz"), true));
    EyeXMLInterface plain, compressed;
    ASSERT_TRUE(plain.Load(Path("a.xml")));
    ASSERT_TRUE(compressed.Load(Path("a.gz")));
    // Both sides have been loaded, so both have the default declaration and can be compared
    // directly.
    EXPECT_EQ(plain.SaveToString(), compressed.SaveToString());
    // A loaded document has lost its declaration and gets the library's default one.
    EXPECT_EQ(plain.SaveToString().rfind("<?xml version=\"1.0\"?>\n<Grovix ", 0), 0u) << plain.SaveToString();
}

TEST_F(XmlFilesTest, DataFromTheMarkerOnIsIgnored)
{
    const std::string strXml = "<Root><V>5</V></Root>";
    // The marker, then bytes that are no XML (a NUL among them).
    std::string strTail("GXR 06.0.0", 10);
    // The length 11 is given because the bytes begin with a NUL: that NUL, two more bytes and the
    // eight characters of the tag. Without it nothing would be appended.
    strTail.append("\0\x01\xFF<garbage", 11);
    WriteFileBytes(Path("marked.xml"), strXml + strTail);
    // The marker is inside the packed text here, so it can only be found after unpacking.
    WriteFileBytes(Path("marked.gz"), Gzip(strXml + strTail));
    for (const char* szName : {"marked.xml", "marked.gz"})
    {
        EyeXMLInterface xml;
        ASSERT_TRUE(xml.Load(Path(szName))) << szName;
        EXPECT_EQ(xml.ReadInt("V", 0), 5);
    }

    // Nothing before the marker: no document.
    WriteFileBytes(Path("only_marker.xml"), strTail + strXml);
    // The marker comes first and a valid document follows it. The load still fails, since what
    // stands behind the marker does not count.
    EyeXMLInterface xml;
    CCapturedOutput output(false);
    EXPECT_FALSE(xml.Load(Path("only_marker.xml")));
    EXPECT_FALSE(xml.IsValid());
}

TEST_F(XmlFilesTest, DamagedFilesAreRejectedWithAMessage)
{
    // The long run of one letter makes the text much larger than its packed form, and the intact
    // version is loaded at the end to show that the damage alone causes the failures.
    std::string strGzip = Gzip("<Root><V>5</V><Long>" + std::string(5000, 'x') + "</Long></Root>");
    struct SCase
    {
        const char* szName;
        std::string strBytes;
    };
    std::string strGarbled = strGzip;
    // The gzip header takes 10 bytes, so bytes 20 to 39 lie behind it: the file is still
    // recognised as gzip and fails while it is being unpacked.
    for (size_t i = 20; i < 40; ++i)
        strGarbled[i] = static_cast<char>(strGarbled[i] ^ 0x5A);
    std::string strBadChecksum = strGzip;
    // The trailer is 8 bytes, four of checksum and then four of length. The sixth byte from the
    // end is the third of the checksum, so the text unpacks whole and only the comparison fails.
    strBadChecksum[strBadChecksum.size() - 6] ^= 0x01; // inside the CRC-32 of the trailer
    // The cases fail at different stages: the first group in the parser, the cut and altered gzip
    // files while unpacking, and the last one after a clean unpack, because its content is not
    // XML. The first truncated file lacks only the length field.
    const SCase kCases[] = {
        {"empty.xml", ""},
        {"unclosed.xml", "<Root><V>5</V>"},
        {"mismatched.xml", "<Root><V>5</W></Root>"},
        {"text_only.xml", "just some text"},
        {"no_element.xml", "<!-- only a comment -->"},
        {"open_attribute.xml", "<Root a='x></Root>"},
        {"binary.xml", std::string("\x00\x01\x02\x03\xFF\xFE<", 7)},
        {"truncated_trailer.gz", strGzip.substr(0, strGzip.size() - 4)},
        {"truncated_half.gz", strGzip.substr(0, strGzip.size() / 2)},
        {"truncated_header.gz", strGzip.substr(0, 5)},
        {"garbled.gz", strGarbled},
        {"bad_checksum.gz", strBadChecksum},
        {"compressed_garbage.gz", Gzip(std::string("\x00\x01\x02<<>>", 7))},
    };
    for (const SCase& sCase : kCases)
    {
        WriteFileBytes(Path(sCase.szName), sCase.strBytes);
        ExpectRejected(Path(sCase.szName), sCase.szName);
    }
    // The intact file loads.
    WriteFileBytes(Path("intact.gz"), strGzip);
    EyeXMLInterface xml;
    ASSERT_TRUE(xml.Load(Path("intact.gz")));
    EXPECT_EQ(xml.ReadInt("V", 0), 5);
}

namespace
{
// Sets the process's load limit while it is in scope.
class CScopedLoadLimit
{
  public:
    // The old limit is read in the initialiser, which runs before the body sets the new one.
    explicit CScopedLoadLimit(size_t nBytes) : m_nPrevious(EyeXMLInterface::GetLoadLimit())
    {
        EyeXMLInterface::SetLoadLimit(nBytes);
    }
    // The destructor also runs when an assertion leaves the test early or a loop pass ends with
    // continue, so the limit does not leak into later tests.
    ~CScopedLoadLimit() { EyeXMLInterface::SetLoadLimit(m_nPrevious); }

  private:
    size_t m_nPrevious;
};
} // namespace

TEST_F(XmlFilesTest, DataBeyondTheLoadLimitIsRefusedBeforeParsing)
{
    // 4 MB of text that gzip packs into a few kilobytes: the shape of a decompression bomb.
    const std::string strXml = "<Root><V>5</V><Fill>" + std::string(4 << 20, 'x') + "</Fill></Root>";
    const std::string strGzip = Gzip(strXml);
    // The packed file is below 64 KiB and so far below the 1 MiB limit. A refusal can then only
    // come from the unpacked size.
    ASSERT_LT(strGzip.size(), size_t(64) << 10);
    WriteFileBytes(Path("bomb.gz"), strGzip);
    WriteFileBytes(Path("bomb.xml"), strXml);
    // The document is 21 bytes long, while the marker and the filler after it bring the unpacked
    // data to more than 2 MiB. Loading it under a 1 MiB limit shows that the data behind the
    // marker is not held against the limit.
    std::string strMarked = "<Root><V>5</V></Root>";
    strMarked += "GXR 06.0.0" + std::string(2 << 20, 'y');
    WriteFileBytes(Path("marked.gz"), Gzip(strMarked));

    // The limit is inclusive: data of exactly that many bytes loads, and one byte less room
    // refuses it. Plain and gzip files are measured alike, by their unpacked size.
    const struct
    {
        const char* szName;
        size_t nLimit;
        bool bLoads;
    } kCases[] = {
        {"bomb.gz", size_t(1) << 20, false},
        {"bomb.xml", size_t(1) << 20, false},
        {"bomb.gz", strXml.size() - 1, false},
        {"bomb.gz", strXml.size(), true},
        {"bomb.xml", strXml.size(), true},
        // Data after the marker is never read into the document.
        {"marked.gz", size_t(1) << 20, true},
    };
    for (const auto& sCase : kCases)
    {
        SCOPED_TRACE(std::string(sCase.szName) + " with limit " + std::to_string(sCase.nLimit));
        // The limit lives for one pass of the loop, so each case starts from the previous setting.
        CScopedLoadLimit cLimit(sCase.nLimit);
        if (sCase.bLoads)
        {
            EyeXMLInterface xml;
            ASSERT_TRUE(xml.Load(Path(sCase.szName)));
            EXPECT_EQ(xml.ReadInt("V", 0), 5);
            continue;
        }
        ExpectRejected(Path(sCase.szName), sCase.szName);
        // The file is loaded once more with a capture of its own, because here the complete output
        // is compared: exactly this one message and no parser error after it.
        EyeXMLInterface xml;
        CCapturedOutput output(false);
        EXPECT_FALSE(xml.Load(Path(sCase.szName)));
        EXPECT_EQ(output.Text(), "<error>XML file '" + Path(sCase.szName) + "' holds more than " +
                                     std::to_string(sCase.nLimit) + " bytes of data and was not read.\n");
    }
    // After the loop the default must be back, which shows that the scoped object restored it.
    EXPECT_EQ(EyeXMLInterface::GetLoadLimit(), EyeXMLInterface::c_nDefaultLoadLimit);
    EyeXMLInterface xml;
    EXPECT_TRUE(xml.Load(Path("bomb.gz"))) << "the default limit takes the file";
}

TEST_F(XmlFilesTest, MissingFileOrFolderFailsAndClearsTheDocument)
{
    EyeXMLInterface xml;
    ASSERT_TRUE(xml.LoadFromString("<Previous/>"));
    // This call shows the clearing, as a document is loaded at this point. At the folder below
    // there is none left.
    EXPECT_FALSE(xml.Load(Path("does_not_exist.xml")));
    EXPECT_FALSE(xml.IsValid());
    CCapturedOutput output(false);
    EXPECT_FALSE(xml.Load(m_cFolder.path().toStdString())) << "a folder is no document";
    EXPECT_FALSE(xml.IsValid());
}

TEST_F(XmlFilesTest, MalformedTextAndBuffersAreRejectedWithAMessage)
{
    EyeXMLInterface good;
    good.NewDocument("Root", "");
    good.WriteString("Text", std::string(3000, 'q'));
    int nSize = 0;
    unsigned char* pBuffer = good.SaveToCompressedBuffer(nSize);
    ASSERT_NE(pBuffer, nullptr);
    // The good bytes are kept as a vector so that each damaged version can start from its own
    // copy.
    const std::vector<unsigned char> vGood(pBuffer, pBuffer + nSize);
    delete[] pBuffer;

    std::vector<unsigned char> vTruncated(vGood.begin(), vGood.begin() + vGood.size() / 2);
    std::vector<unsigned char> vGarbled = vGood;
    // The first four bytes are the length and the next two the zlib header, so the damage from
    // byte 8 on hits the packed data.
    for (size_t i = 8; i < vGarbled.size() && i < 24; ++i)
        vGarbled[i] ^= 0xA5;
    std::vector<unsigned char> vHugeLength = vGood;
    vHugeLength[0] = 0x7F; // announces almost 2 GiB
    // The stream is whole but the length says zero, and such a buffer is refused instead of being
    // unpacked from nothing.
    std::vector<unsigned char> vZeroLength = vGood;
    vZeroLength[0] = vZeroLength[1] = vZeroLength[2] = vZeroLength[3] = 0;
    // This buffer unpacks without error, so its refusal has to come from the XML parser.
    const QByteArray cNotXml = qCompress(QByteArray("not <xml"));
    const std::vector<unsigned char> vNotXml(cNotXml.begin(), cNotXml.end());

    struct SCase
    {
        const char* szWhat;
        std::vector<unsigned char> vBytes;
    };
    const SCase kCases[] = {
        {"truncated", vTruncated},       {"garbled", vGarbled},         {"huge length", vHugeLength},
        {"zero length", vZeroLength},    {"length only", {0, 0, 0, 9}}, {"empty", {}},
        {"compressed non-XML", vNotXml},
    };
    // The case with the bytes 0, 0, 0, 9 announces nine bytes and has no stream behind it.
    for (const SCase& sCase : kCases)
    {
        EyeXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString("<Previous/>"));
        CCapturedOutput output(false);
        // An empty buffer is passed as null with size 0, so the loader has to cope with both
        // before it reads a length.
        EXPECT_FALSE(xml.LoadFromCompressedBuffer(sCase.vBytes.empty() ? nullptr : sCase.vBytes.data(),
                                                  static_cast<int>(sCase.vBytes.size())))
            << sCase.szWhat;
        EXPECT_FALSE(xml.IsValid()) << sCase.szWhat;
        EXPECT_NE(output.Text().find("<error>"), std::string::npos) << sCase.szWhat;
    }

    // Text that reaches the parser directly follows the same rule as files: it needs one closed
    // element, and a comment alone is not enough.
    for (const char* szText : {"", "<a><b></a>", "<a>", "text", "<!-- c -->"})
    {
        EyeXMLInterface xml;
        ASSERT_TRUE(xml.LoadFromString("<Previous/>"));
        CCapturedOutput output(false);
        EXPECT_FALSE(xml.LoadFromString(szText)) << szText;
        EXPECT_FALSE(xml.IsValid()) << szText;
        EXPECT_NE(output.Text().find("<error>"), std::string::npos) << szText;
    }

    EyeXMLInterface xml;
    // The undamaged buffer loads, so the refusals above come from the changes made to it.
    ASSERT_TRUE(xml.LoadFromCompressedBuffer(vGood.data(), static_cast<int>(vGood.size())));
    EXPECT_EQ(xml.ReadString("Text", ""), std::string(3000, 'q'));
}

TEST_F(XmlFilesTest, SaveFailsWithoutDocumentOrWritableTarget)
{
    EyeXMLInterface empty;
    EXPECT_FALSE(empty.Save(Path("empty.xml"), false));
    // A save without a document must not create the file, not even an empty one.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("empty.xml"))));

    EyeXMLInterface xml;
    xml.NewDocument("Root", "");
    // The folder is missing, so no file can be made there. Both forms are tried, plain and
    // compressed.
    EXPECT_FALSE(xml.Save(Path("no_such_folder/file.xml"), false));
    EXPECT_FALSE(xml.Save(Path("no_such_folder/file.gxm"), true));
    // A device that refuses every byte: the failure must be reported, not taken for success.
    if (QFileInfo::exists("/dev/full"))
    {
        // Opening this device works and writing to it fails for lack of space, so the error may
        // surface only when buffered data is flushed. It exists on Linux but not everywhere, hence
        // the check around it.
        EXPECT_FALSE(xml.Save("/dev/full", false));
        EXPECT_FALSE(xml.Save("/dev/full", true));
    }
}

TEST_F(XmlFilesTest, SaveReplacesAnExistingFileWholeAndKeepsItsPermissions)
{
    const std::string strPath = Path("model.gxm");
    WriteFileBytes(strPath, "previous content");
    // The mode is set explicitly, so the result does not depend on the umask of the process that
    // runs the test.
    ASSERT_EQ(chmod(strPath.c_str(), 0640), 0);

    EyeXMLInterface xml;
    WriteEveryValue(xml);
    // The old content is shorter than the new and is no gzip data, so any of it left in the file
    // would break the load below.
    ASSERT_TRUE(xml.Save(strPath, true));
    struct stat sInfo;
    ASSERT_EQ(stat(strPath.c_str(), &sInfo), 0);
    // The mask removes the file type bits and leaves the nine permission bits.
    EXPECT_EQ(sInfo.st_mode & 0777, 0640u);
    EyeXMLInterface loaded;
    ASSERT_TRUE(loaded.Load(strPath));
    ExpectEveryValue(loaded);

    // Nothing but the file is left in the folder (no temporary files).
    const QStringList vEntries = QDir(m_cFolder.path()).entryList(QDir::Files | QDir::Hidden);
    // Hidden files are listed too, because a leftover with a leading dot would otherwise go
    // unseen.
    EXPECT_EQ(vEntries, QStringList() << "model.gxm");
}

TEST_F(XmlFilesTest, SaveWritesThroughASymbolicLink)
{
    const std::string strTarget = Path("real.xml");
    const std::string strLink = Path("link.xml");
    WriteFileBytes(strTarget, "old");
    // The link points to the target by its full path, and both are in the test's folder.
    ASSERT_EQ(symlink(strTarget.c_str(), strLink.c_str()), 0);
    EyeXMLInterface xml;
    xml.NewDocument("Root", "");
    ASSERT_TRUE(xml.Save(strLink, false));
    // Replacing the path by a new file would turn the link into a plain file and leave the target
    // with its old content. Both halves are checked: the link is still a link, and the target has
    // the new text.
    EXPECT_TRUE(QFileInfo(QString::fromStdString(strLink)).isSymLink());
    EXPECT_EQ(ReadFileBytes(strTarget), xml.SaveToString());
}
