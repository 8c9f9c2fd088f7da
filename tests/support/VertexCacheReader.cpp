/*
 * Reads FBX cache records, Point Cache 2 files and Maya caches, reporting a malformed cache file
 * as false plus a reason. FindFbxCaches walks from each Cache object up the connections to its
 * deformer and on to the geometry. ReadPointCache2 checks one fixed header and slices the rest
 * into frames. ReadMayaCache takes the layout from the XML, works out the data file names and runs
 * one CMayaDataReader per file, which appends its frames to the shared SCacheData. Both cache
 * readers clear that result first, and after a failure it may still hold what was read before the
 * error.
 */
#include "support/VertexCacheReader.h"

#include "support/FbxBinaryReader.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace
{
// Maya cache times are integer ticks. Dividing by a double keeps the fraction: 250 ticks give
// 0.041666... s, one frame at 24 frames per second.
constexpr double c_dMayaTicksPerSecond = 6000.0;

// Binary mode keeps the bytes untranslated, which the offsets and size checks rely on. Only a
// failed open returns false; an empty file gives true with an empty string, and the callers'
// format checks then reject it.
bool ReadBytes(const std::string& strPath, std::string& rBytes)
{
    std::ifstream cFile(strPath, std::ios::binary);
    if (!cFile)
        return false;
    std::ostringstream cStream;
    cStream << cFile.rdbuf();
    rBytes = cStream.str();
    return true;
}

// The second value of an object record holds the name, and binary FBX may append a zero byte and
// the class to it. Cutting at the first zero leaves the bare name; without a zero, find gives npos
// and the whole string is kept.
std::string NameOf(const FbxRecord& rObject)
{
    if (rObject.m_vValues.size() < 2)
        return std::string();
    const std::string& s = rObject.m_vValues[1].m_strBytes;
    return s.substr(0, s.find('\0'));
}

// A property record lists its name, type and flags before its value, so the value is taken from
// the back. A missing property gives an empty string.
std::string StringProperty(const FbxRecord& rObject, const std::string& strName)
{
    const FbxRecord* p = FindFbxProperty(rObject, strName);
    return p != nullptr && !p->m_vValues.empty() ? p->m_vValues.back().m_strBytes : std::string();
}

// Most significant byte first, whatever the host's byte order: 00 00 17 70 gives 6000. The cast
// through unsigned char stops bytes of 0x80 and above from sign-extending into the higher bits.
// The caller must make sure that i + 3 is inside the string.
uint32_t Big32(const std::string& s, size_t i)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(s[i])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[i + 1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[i + 2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(s[i + 3]));
}

uint64_t Big64(const std::string& s, size_t i)
{
    return static_cast<uint64_t>(Big32(s, i)) << 32 | Big32(s, i + 4);
}

// The value of an attribute of the first element of that name in a small XML text; empty when none.
std::string XmlAttribute(const std::string& strXml, const std::string& strElement, const std::string& strName)
{
    // The trailing space makes the element name match whole, so looking for "cache" does not stop
    // at "cacheType". It also means that an element is found only when a space follows its name.
    const size_t uiElement = strXml.find("<" + strElement + " ");
    if (uiElement == std::string::npos)
        return std::string();
    const size_t uiEnd = strXml.find('>', uiElement);
    const std::string strTag = strXml.substr(uiElement, uiEnd - uiElement);
    // Searching only inside the tag keeps an attribute of a later element from being picked up,
    // and the leading space stops "Type" from matching the end of a longer attribute name.
    const size_t uiName = strTag.find(" " + strName + "=\"");
    if (uiName == std::string::npos)
        return std::string();
    // The 3 skips the space, the equals sign and the opening quote around the name. For <time
    // Range="0-6000"/> the result is 0-6000.
    const size_t uiValue = uiName + strName.size() + 3;
    return strTag.substr(uiValue, strTag.find('"', uiValue) - uiValue);
}

// One Maya cache data file: the IFF groups "CACH" (header) and "MYCH" (channels at a time), laid out
// with 32-bit sizes and 4-byte alignment ("FOR4") or with 64-bit sizes, 4 zero bytes after each tag
// and 8-byte alignment ("FOR8").
class CMayaDataReader
{
  public:
    // Keeps references to both arguments, so the bytes and the result must outlive the reader.
    CMayaDataReader(const std::string& s, SCacheData& rData) : m_s(s), m_rData(rData) {}

    // The first tag fixes the layout for the whole file. Each successful ReadGroup moves i to the
    // end of its group, so the loop advances until the bytes are used up exactly.
    bool Read(std::string& rstrError)
    {
        if (m_s.size() < 4 || (m_s.compare(0, 4, "FOR4") != 0 && m_s.compare(0, 4, "FOR8") != 0))
            return Fail("the file does not start with a FOR4 or FOR8 group", rstrError);
        m_bWide = m_s.compare(0, 4, "FOR8") == 0;
        size_t i = 0;
        while (i < m_s.size())
            if (!ReadGroup(i, rstrError))
                return false;
        if (!m_bHeader)
            return Fail("no CACH header group", rstrError);
        return true;
    }

    // The CACH header's span in seconds, meaningful once Read has succeeded. ReadMayaCache checks
    // the file's frames against it.
    double m_dStart = 0.0;
    double m_dEnd = 0.0;

  private:
    bool Fail(const std::string& strReason, std::string& rstrError)
    {
        rstrError = strReason;
        return false;
    }
    // Four tag bytes and a 32-bit size make 8; the wide layout has the tag, four zero bytes and a
    // 64-bit size, which make 16.
    size_t HeaderSize() const { return m_bWide ? 16 : 8; }
    size_t Align() const { return m_bWide ? 8 : 4; }

    // Tag and size at i; false when they do not fit.
    bool ReadChunkHeader(size_t i, size_t uiLimit, std::string& rTag, uint64_t& ruiSize,
                         std::string& rstrError)
    {
        if (i + HeaderSize() > uiLimit)
            return Fail("a chunk header runs past its group at " + std::to_string(i), rstrError);
        rTag = m_s.substr(i, 4);
        if (m_bWide)
        {
            if (Big32(m_s, i + 4) != 0)
                return Fail("no zero bytes after the tag " + rTag, rstrError);
            ruiSize = Big64(m_s, i + 8);
        }
        else
            ruiSize = Big32(m_s, i + 4);
        // The size is compared with the room left instead of being added to i, because a huge
        // 64-bit size could wrap the sum and pass. The check above guarantees that this
        // subtraction does not go below zero.
        if (ruiSize > uiLimit - i - HeaderSize())
            return Fail("the chunk " + rTag + " is larger than what holds it", rstrError);
        return true;
    }

    // Splits one group into tag and data pairs before interpreting them, so the padding and
    // nesting rules are settled here and ReadHeader and ReadChannels see only the payloads. On
    // success i stands at the next group.
    bool ReadGroup(size_t& i, std::string& rstrError)
    {
        std::string strTag;
        uint64_t uiSize = 0;
        if (!ReadChunkHeader(i, m_s.size(), strTag, uiSize, rstrError))
            return false;
        // Groups must repeat the tag the file began with; the two layouts cannot be mixed in one
        // file.
        if (strTag != (m_bWide ? "FOR8" : "FOR4"))
            return Fail("expected a group, found " + strTag, rstrError);
        const size_t uiBegin = i + HeaderSize();
        const size_t uiEnd = uiBegin + uiSize;
        if (uiSize < 4)
            return Fail("a group without its type", rstrError);
        const std::string strType = m_s.substr(uiBegin, 4);
        std::vector<std::pair<std::string, std::string>> vChunks;
        // The group's size counts its 4-byte type, so the chunks start right after that.
        size_t k = uiBegin + 4;
        while (k < uiEnd)
        {
            std::string strChunk;
            uint64_t uiChunk = 0;
            if (!ReadChunkHeader(k, uiEnd, strChunk, uiChunk, rstrError))
                return false;
            const size_t uiData = k + HeaderSize();
            vChunks.emplace_back(strChunk, m_s.substr(uiData, uiChunk));
            // The stored size excludes the padding, so it is rounded up to find the next chunk: 9
            // bytes of data take 12 in the narrow layout and 16 in the wide one. Padding is
            // counted from the start of the data, not from the start of the file.
            const size_t uiPadded = (uiChunk + Align() - 1) / Align() * Align();
            k = uiData + uiPadded;
        }
        // ReadChunkHeader bounds the data but not the padding, so k can step past the end here.
        // Padding of the last chunk must therefore be included in the group's size.
        if (k != uiEnd)
            return Fail("the chunks of " + strType + " end past the group", rstrError);
        i = uiEnd;
        if (strType == "CACH")
            return ReadHeader(vChunks, rstrError);
        if (strType == "MYCH")
            return ReadChannels(vChunks, rstrError);
        return Fail("unknown group type " + strType, rstrError);
    }

    bool ReadHeader(const std::vector<std::pair<std::string, std::string>>& vChunks, std::string& rstrError)
    {
        std::map<std::string, std::string> map(vChunks.begin(), vChunks.end());
        if (map.count("VRSN") == 0 || map.count("STIM") == 0 || map.count("ETIM") == 0 ||
            map["STIM"].size() != 4 || map["ETIM"].size() != 4)
            return Fail("the header lacks VRSN, STIM or ETIM", rstrError);
        // The start time is kept in ticks as well, because a channel group without a TIME chunk
        // takes it as the time of its frames.
        m_nTime = static_cast<int32_t>(Big32(map["STIM"], 0));
        m_dStart = m_nTime / c_dMayaTicksPerSecond;
        m_dEnd = static_cast<int32_t>(Big32(map["ETIM"], 0)) / c_dMayaTicksPerSecond;
        m_bHeader = true;
        return true;
    }

    // Chunks act as a running state: TIME, CHNM and SIZE set values, and FVCA turns the current
    // ones into a frame. Time and channel name carry over to later FVCA chunks in the group, the
    // count does not. A TIME or SIZE whose data is not 4 bytes long falls through to the
    // unexpected-chunk error.
    bool ReadChannels(const std::vector<std::pair<std::string, std::string>>& vChunks, std::string& rstrError)
    {
        if (!m_bHeader)
            return Fail("channels before the header", rstrError);
        int32_t nTime = m_nTime;
        std::string strChannel;
        // -1 means that no SIZE is pending. The 64-bit type holds any unsigned 32-bit count
        // without turning it negative.
        int64_t nCount = -1;
        for (const auto& [strTag, strData] : vChunks)
        {
            if (strTag == "TIME" && strData.size() == 4)
                nTime = static_cast<int32_t>(Big32(strData, 0));
            else if (strTag == "CHNM")
            {
                if (strData.empty() || strData.back() != '\0')
                    return Fail("a channel name without its terminating zero", rstrError);
                strChannel = strData.substr(0, strData.size() - 1);
            }
            else if (strTag == "SIZE" && strData.size() == 4)
                nCount = Big32(strData, 0);
            else if (strTag == "FVCA")
            {
                // Three 4-byte floats per point: a SIZE of 8 needs exactly 96 bytes.
                if (nCount < 0 || strData.size() != static_cast<size_t>(nCount) * 12)
                    return Fail("FVCA data do not match the SIZE before them", rstrError);
                SCacheFrame sFrame;
                sFrame.m_dSeconds = nTime / c_dMayaTicksPerSecond;
                sFrame.m_strChannel = strChannel;
                sFrame.m_vPoints.resize(static_cast<size_t>(nCount) * 3);
                for (size_t p = 0; p < sFrame.m_vPoints.size(); ++p)
                {
                    // Big32 puts the bytes in host order, then memcpy moves the bit pattern into
                    // the float without converting the number.
                    const uint32_t u = Big32(strData, 4 * p);
                    std::memcpy(&sFrame.m_vPoints[p], &u, 4);
                }
                m_rData.m_vFrames.push_back(std::move(sFrame));
                // Each FVCA needs a SIZE of its own, so a stale count cannot vouch for the next
                // array.
                nCount = -1;
            }
            else
                return Fail("unexpected chunk " + strTag + " in a channel group", rstrError);
        }
        return true;
    }

    const std::string& m_s;
    SCacheData& m_rData;
    bool m_bWide = false;
    bool m_bHeader = false;
    int32_t m_nTime = 0;
};
} // namespace

std::vector<SFbxCacheObject> FindFbxCaches(const SFbxFile& rFile)
{
    std::vector<SFbxCacheObject> v;
    const FbxRecord* pObjects = FindFbxRecord(rFile.m_vRecords, "Objects");
    const FbxRecord* pConnections = FindFbxRecord(rFile.m_vRecords, "Connections");
    if (pObjects == nullptr)
        return v;
    // Object records by id, pointing into rFile, so that connection ends can be resolved to
    // records.
    std::map<int64_t, const FbxRecord*> mapObjects;
    for (const FbxRecord& r : pObjects->m_vChildren)
        if (!r.m_vValues.empty())
            mapObjects[r.m_vValues[0].m_nInteger] = &r;
    // Child -> parents of the object connections.
    std::multimap<int64_t, int64_t> mapParents;
    if (pConnections != nullptr)
        for (const FbxRecord& c : pConnections->m_vChildren)
            if (c.m_vValues.size() >= 3 && c.m_vValues[0].m_strBytes == "OO")
                mapParents.emplace(c.m_vValues[1].m_nInteger, c.m_vValues[2].m_nInteger);
    // Returns the first connected parent with the given record name and class, or 0 when there is
    // none; an empty class accepts any. A nonzero result was found in mapObjects, so the lookups
    // by that id below hit an existing entry.
    auto ParentOfKind = [&](int64_t nChild, const std::string& strRecord, const std::string& strClass)
    {
        auto [itBegin, itEnd] = mapParents.equal_range(nChild);
        for (auto it = itBegin; it != itEnd; ++it)
        {
            auto itObject = mapObjects.find(it->second);
            if (itObject != mapObjects.end() && itObject->second->m_strName == strRecord &&
                (strClass.empty() || (itObject->second->m_vValues.size() > 2 &&
                                      itObject->second->m_vValues[2].m_strBytes == strClass)))
                return it->second;
        }
        return int64_t(0);
    };
    for (const FbxRecord& r : pObjects->m_vChildren)
    {
        if (r.m_strName != "Cache" || r.m_vValues.empty())
            continue;
        SFbxCacheObject s;
        s.m_nId = r.m_vValues[0].m_nInteger;
        s.m_strName = NameOf(r);
        s.m_strFileName = StringProperty(r, "CacheFileName");
        s.m_strAbsoluteFileName = StringProperty(r, "CacheAbsoluteFileName");
        if (const FbxRecord* p = FindFbxProperty(r, "CacheFileType"))
            s.m_nFileType = static_cast<int>(p->m_vValues.back().m_nInteger);
        s.m_nDeformer = ParentOfKind(s.m_nId, "Deformer", "VertexCacheDeformer");
        if (s.m_nDeformer != 0)
        {
            s.m_strChannel = StringProperty(*mapObjects[s.m_nDeformer], "ChannelName");
            s.m_nGeometry = ParentOfKind(s.m_nDeformer, "Geometry", "");
            if (s.m_nGeometry != 0)
                s.m_strGeometry = NameOf(*mapObjects[s.m_nGeometry]);
        }
        v.push_back(s);
    }
    return v;
}

bool ReadPointCache2(const std::string& strPath, double dFramesPerSecond, SCacheData& rData,
                     std::string& rstrError)
{
    rData = SCacheData();
    std::string s;
    if (!ReadBytes(strPath, s))
    {
        rstrError = "cannot read " + strPath;
        return false;
    }
    // The explicit length of 12 keeps the terminating zero in the signature; a plain C string
    // would end after 11 characters. Checking for 32 bytes first makes the fixed-offset header
    // reads below stay inside the buffer.
    if (s.size() < 32 || s.compare(0, 12, std::string("POINTCACHE2\0", 12)) != 0)
    {
        rstrError = "no Point Cache 2 header";
        return false;
    }
    int32_t nVersion = 0, nPoints = 0, nSamples = 0;
    float fStart = 0.0f, fRate = 0.0f;
    std::memcpy(&nVersion, s.data() + 12, 4);
    std::memcpy(&nPoints, s.data() + 16, 4);
    std::memcpy(&fStart, s.data() + 20, 4);
    std::memcpy(&fRate, s.data() + 24, 4);
    std::memcpy(&nSamples, s.data() + 28, 4);
    // The file must be exactly as long as its counts say: 8 points and 3 samples need 32 + 12 * 8
    // * 3 = 320 bytes. The frame copies below depend on this.
    if (nVersion != 1 || nPoints < 0 || nSamples < 0 ||
        s.size() != 32u + 12u * static_cast<size_t>(nPoints) * static_cast<size_t>(nSamples))
    {
        rstrError = "the header's counts do not match the file";
        return false;
    }
    for (int32_t i = 0; i < nSamples; ++i)
    {
        SCacheFrame sFrame;
        // With start 1, rate 0.5 and 24 frames per second, sample 2 falls at (1 + 2 * 0.5) / 24 =
        // 0.0833 s. The caller must pass a nonzero frame rate.
        sFrame.m_dSeconds = (fStart + i * fRate) / dFramesPerSecond;
        sFrame.m_vPoints.resize(static_cast<size_t>(nPoints) * 3);
        std::memcpy(sFrame.m_vPoints.data(), s.data() + 32 + 12 * static_cast<size_t>(nPoints) * i,
                    12 * static_cast<size_t>(nPoints));
        rData.m_vFrames.push_back(std::move(sFrame));
    }
    return true;
}

bool ReadMayaCache(const std::string& strXmlPath, SCacheData& rData, std::string& rstrError)
{
    rData = SCacheData();
    std::string strXml;
    if (!ReadBytes(strXmlPath, strXml) || strXml.find("<Autodesk_Cache_File>") == std::string::npos)
    {
        rstrError = "no cache description at " + strXmlPath;
        return false;
    }
    rData.m_strDistribution = XmlAttribute(strXml, "cacheType", "Type");
    rData.m_strFormat = XmlAttribute(strXml, "cacheType", "Format");
    const std::string strRange = XmlAttribute(strXml, "time", "Range");
    const int nPerFrame = std::atoi(XmlAttribute(strXml, "cacheTimePerFrame", "TimePerFrame").c_str());
    const size_t uiDash = strRange.find('-');
    // A positive time per frame is required because it is both the step of the file loop and a
    // divisor below; zero would never reach the end.
    if (uiDash == std::string::npos || nPerFrame <= 0 ||
        (rData.m_strFormat != "mcc" && rData.m_strFormat != "mcx") ||
        (rData.m_strDistribution != "OneFile" && rData.m_strDistribution != "OneFilePerFrame"))
    {
        rstrError = "the description lacks its type, format, range or time per frame";
        return false;
    }
    const int nStart = std::atoi(strRange.substr(0, uiDash).c_str());
    const int nEnd = std::atoi(strRange.substr(uiDash + 1).c_str());
    rData.m_dStart = nStart / c_dMayaTicksPerSecond;
    rData.m_dEnd = nEnd / c_dMayaTicksPerSecond;
    // Data files share the description's path up to its last dot. The "mcc" format uses the
    // extension ".mc", while "mcx" uses its own name.
    const std::string strStem = strXmlPath.substr(0, strXmlPath.rfind('.'));
    const std::string strExtension = rData.m_strFormat == "mcx" ? ".mcx" : ".mc";
    std::vector<std::string> vFiles;
    if (rData.m_strDistribution == "OneFile")
        vFiles.push_back(strStem + strExtension);
    else
        for (int t = nStart; t <= nEnd; t += nPerFrame)
            vFiles.push_back(strStem + "Frame" + std::to_string(t / nPerFrame) + strExtension);
    for (const std::string& strFile : vFiles)
    {
        std::string strBytes;
        if (!ReadBytes(strFile, strBytes))
        {
            rstrError = "cannot read " + strFile;
            return false;
        }
        CMayaDataReader cReader(strBytes, rData);
        // Frames from earlier files are already in rData, so this marks where the current file's
        // begin and only those are held to its header.
        const size_t uiBefore = rData.m_vFrames.size();
        if (!cReader.Read(rstrError))
        {
            rstrError = strFile + ": " + rstrError;
            return false;
        }
        // A data file's header spans the frames it holds.
        for (size_t i = uiBefore; i < rData.m_vFrames.size(); ++i)
            if (rData.m_vFrames[i].m_dSeconds < cReader.m_dStart - 1e-9 ||
                rData.m_vFrames[i].m_dSeconds > cReader.m_dEnd + 1e-9)
            {
                rstrError = strFile + ": a frame outside its header's time span";
                return false;
            }
    }
    return true;
}
