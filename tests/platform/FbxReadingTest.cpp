// Reading FBX files and vertex caches with our own readers: the records of binary files (as the
// writer encodes them, arrays packed or not) and of FBX text agree, and damaged input is refused with
// its reason instead of being read without end: a zero byte in a text file, a packed array counting
// more values than its bytes can hold, a Point Cache 2 file of no points or fewer samples than its
// header counts, a Maya cache chunk that runs past its group.

#include "platform/fbx/FbxFileScene.h"
#include "platform/fbx/FbxReader.h"
#include "platform/fbx/FbxRecord.h"
#include "support/FbxBinaryReader.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
std::vector<FbxRecord> SampleRecords(size_t uiValues)
{
    std::vector<FbxRecord> v(1);
    v[0].m_strName = "Objects";
    FbxRecord& rGeometry = v[0].Child("Geometry");
    rGeometry.Add(FbxValue::Long(7))
        .Add(FbxValue::String(FbxObjectName("Leaf", "Geometry")))
        .Add(FbxValue::String("Mesh"));
    std::vector<double> vValues(uiValues);
    for (size_t i = 0; i < uiValues; ++i)
        vValues[i] = double(i) * 0.5;
    rGeometry.Child("Vertices").Add(FbxValue::DoubleArray(vValues));
    return v;
}
} // namespace

TEST(FbxReading, BinaryAndTextRecordsReadAsWritten)
{
    // Three values stay plain, a hundred are packed.
    for (size_t uiValues : {size_t(3), size_t(100)})
    {
        SCOPED_TRACE(uiValues);
        std::string strBytes;
        ASSERT_TRUE(EncodeFbxFile(SampleRecords(uiValues), 7400, strBytes));
        std::vector<FbxRecord> vRead;
        std::string strError;
        ASSERT_TRUE(ReadFbxRecords(strBytes, vRead, strError)) << strError;
        const FbxRecord* pObjects = nullptr;
        for (const FbxRecord& r : vRead)
            if (r.m_strName == "Objects")
                pObjects = &r;
        ASSERT_NE(pObjects, nullptr);
        const FbxRecord* pGeometry = FbxChild(*pObjects, "Geometry");
        ASSERT_NE(pGeometry, nullptr);
        ASSERT_EQ(pGeometry->m_vValues.size(), 3u);
        EXPECT_EQ(FbxNumber(pGeometry->m_vValues[0]), 7.0);
        EXPECT_EQ(pGeometry->m_vValues[2].m_strBytes, "Mesh");
        const FbxRecord* pVertices = FbxChild(*pGeometry, "Vertices");
        ASSERT_NE(pVertices, nullptr);
        const std::vector<double> v = FbxNumbers(pVertices->m_vValues[0]);
        ASSERT_EQ(v.size(), uiValues);
        EXPECT_EQ(v.back(), double(uiValues - 1) * 0.5);
    }

    // The same in text, with a comment, a bare word and an array; a zero byte between two records is
    // passed over like a blank.
    const std::string strText =
        std::string("; FBX 7.4.0 project file\nObjects:  {\n\tGeometry: 7, \"Geometry::Leaf\", "
                    "\"Mesh\" {\n\t\tShading: Y\n\t\tVertices: *3 {\n\t\t\ta: 0,0.5,1\n\t\t}\n") +
        std::string(1, '\0') + "\t}\n}\n";
    std::vector<FbxRecord> vRead;
    std::string strError;
    ASSERT_TRUE(ReadFbxRecords(strText, vRead, strError)) << strError;
    ASSERT_EQ(vRead.size(), 1u);
    const FbxRecord* pGeometry = FbxChild(vRead[0], "Geometry");
    ASSERT_NE(pGeometry, nullptr);
    EXPECT_EQ(pGeometry->m_vValues[1].m_strBytes, "Geometry::Leaf");
    ASSERT_NE(FbxChild(*pGeometry, "Shading"), nullptr);
    EXPECT_EQ(FbxChild(*pGeometry, "Shading")->m_vValues[0].m_strBytes, "Y");
    EXPECT_EQ(FbxNumbers(FbxChild(*pGeometry, "Vertices")->m_vValues[0]), (std::vector<double>{0, 0.5, 1}));
}

TEST(FbxReading, DamagedRecordsAreRefused)
{
    std::string strBytes;
    ASSERT_TRUE(EncodeFbxFile(SampleRecords(100), 7400, strBytes));
    // The packed array's count: after the record header, name, the three values and the type code.
    const size_t uiAt = strBytes.find(std::string("Vertices")) + 8 + 1;
    uint32_t uiCount = 0;
    std::memcpy(&uiCount, strBytes.data() + uiAt, 4);
    ASSERT_EQ(uiCount, 100u);
    std::string strLarge = strBytes;
    const uint32_t uiHuge = 30000000;
    std::memcpy(&strLarge[uiAt], &uiHuge, 4);
    const struct
    {
        const char* m_szName;
        std::string m_strBytes;
    } c_aCases[] = {
        {"count past what the packed bytes hold", strLarge},
        {"cut short", strBytes.substr(0, strBytes.size() / 2)},
        {"unclosed text", "Objects: {\n\tModel: 1, \"Model::A\", \"Null\" {\n"},
        {"stray brace", "}\n"},
    };
    for (const auto& c : c_aCases)
    {
        SCOPED_TRACE(c.m_szName);
        std::vector<FbxRecord> vRead;
        std::string strError;
        EXPECT_FALSE(ReadFbxRecords(c.m_strBytes, vRead, strError));
        EXPECT_FALSE(strError.empty());
    }
}

TEST(FbxReading, DamagedVertexCachesAreRefusedWithTheirReason)
{
    QTemporaryDir cDir;
    auto Write = [&cDir](const char* szName, const std::string& strBytes)
    {
        const std::string strPath = cDir.filePath(szName).toStdString();
        std::ofstream(strPath, std::ios::binary) << strBytes;
        return strPath;
    };
    auto Pc2 = [](int32_t nPoints, int32_t nSamples, size_t uiFloats)
    {
        std::string s("POINTCACHE2\0", 12);
        const int32_t anHead[2] = {1, nPoints};
        const float afTime[2] = {0.0f, 1.0f};
        s.append(reinterpret_cast<const char*>(anHead), 8);
        s.append(reinterpret_cast<const char*>(afTime), 8);
        s.append(reinterpret_cast<const char*>(&nSamples), 4);
        s.append(uiFloats * 4, '\0');
        return s;
    };
    const struct
    {
        const char* m_szName;
        std::string m_strBytes;
        const char* m_szReason;
    } c_aPc2[] = {
        {"no points", Pc2(0, 2000000000, 0), "header is damaged"},
        {"fewer samples than counted", Pc2(3, 4, 9), "fewer samples"},
        {"another format", "POINTCACHE1", "no Point Cache 2"},
    };
    for (const auto& c : c_aPc2)
    {
        SCOPED_TRACE(c.m_szName);
        FbxCacheFrames sFrames;
        std::string strError;
        EXPECT_FALSE(ReadPointCache2File(Write("c.pc2", c.m_strBytes), 30.0, sFrames, strError));
        EXPECT_NE(strError.find(c.m_szReason), std::string::npos) << strError;
    }
    // A sound file of two frames reads, at the scene's rate.
    {
        std::string s = Pc2(1, 2, 6);
        const float afPoints[6] = {0, 0, 1, 0, 0, 3};
        s.replace(32, 24, reinterpret_cast<const char*>(afPoints), 24);
        FbxCacheFrames sFrames;
        std::string strError;
        ASSERT_TRUE(ReadPointCache2File(Write("c.pc2", s), 24.0, sFrames, strError)) << strError;
        ASSERT_EQ(sFrames.m_vTimes.size(), 2u);
        EXPECT_DOUBLE_EQ(sFrames.m_vTimes[1], 1.0 / 24.0);
        EXPECT_FLOAT_EQ(sFrames.PointsAt(0.5 / 24.0)[2], 2.0f);
    }

    // A Maya cache whose channel chunk claims more bytes than its group holds.
    Write("m.xml",
          "<?xml version=\"1.0\"?>\n<Autodesk_Cache_File>\n  <cacheType Type=\"OneFile\" Format=\"mcc\"/>\n"
          "</Autodesk_Cache_File>\n");
    std::string strData("FOR4\0\0\0\x1c"
                        "CACHSIZE\0\0\0\x04\0\0\0\x01"
                        "FVCA\0\0\x10\0",
                        32);
    Write("m.mc", strData);
    FbxCacheFrames sFrames;
    std::string strError;
    EXPECT_FALSE(ReadMayaCacheFile(cDir.filePath("m.xml").toStdString(), "", sFrames, strError));
    EXPECT_NE(strError.find("runs past its group"), std::string::npos) << strError;
}

// Every value type the format has is written with its payload and reads back, by our reader and by
// the tests' own one; a type code the format does not have makes the encoding fail.
TEST(FbxReading, EveryValueTypeIsWrittenAndReadBack)
{
    std::vector<FbxRecord> vRecords(1);
    vRecords[0].m_strName = "Values";
    FbxValue sShort, sFloat, sLongs, sFloats, sBools;
    sShort.m_cType = 'Y';
    sShort.m_nInteger = -12;
    sFloat.m_cType = 'F';
    sFloat.m_dReal = 2.5;
    sLongs.m_cType = 'l';
    sLongs.m_vLongs = {46186158000LL, -3};
    sFloats.m_cType = 'f';
    sFloats.m_vFloats.assign(64, 0.25f); // packed
    sBools.m_cType = 'b';
    sBools.m_vIntegers = {1, 0, 1};
    vRecords[0].Add(sShort).Add(sFloat).Add(sLongs).Add(sFloats).Add(sBools);
    std::string strBytes;
    ASSERT_TRUE(EncodeFbxFile(vRecords, 7400, strBytes));

    std::vector<FbxRecord> vOurs;
    std::string strError;
    ASSERT_TRUE(ReadFbxRecords(strBytes, vOurs, strError)) << strError;
    SFbxFile sTheirs;
    ASSERT_TRUE(ReadFbxBytes(strBytes, sTheirs, strError)) << strError;
    for (const std::vector<FbxRecord>* pRead : {&vOurs, &sTheirs.m_vRecords})
    {
        ASSERT_FALSE(pRead->empty());
        const FbxRecord& r = pRead->front();
        ASSERT_EQ(r.m_vValues.size(), 5u);
        EXPECT_EQ(r.m_vValues[0].m_nInteger, -12);
        EXPECT_EQ(r.m_vValues[1].m_dReal, 2.5);
        EXPECT_EQ(r.m_vValues[2].m_vLongs, sLongs.m_vLongs);
        EXPECT_EQ(r.m_vValues[3].m_vFloats, sFloats.m_vFloats);
        EXPECT_EQ(r.m_vValues[4].m_vIntegers, sBools.m_vIntegers);
    }

    FbxValue sUnknown;
    sUnknown.m_cType = 'Q';
    vRecords[0].Add(sUnknown);
    EXPECT_FALSE(EncodeFbxFile(vRecords, 7400, strBytes));
}
