// Reading vertex caches as their formats are published: Point Cache 2 files (a little-endian header
// "POINTCACHE2", version, point count, start frame, sample rate, sample count, then the samples'
// float triples) and Maya caches (an XML description and IFF data files of big-endian chunks: 32-bit
// sizes in the "mcc" layout, 64-bit ones in "mcx"; 6000 ticks a second).

#include "platform/fbx/FbxFileScene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace
{
constexpr double c_dMayaTicksPerSecond = 6000.0;
// More points than this in one frame are taken for damage.
constexpr uint64_t c_uiLargestFrame = uint64_t(1) << 26;

// Takes the whole file into memory, opened as binary so that no line ending is translated. On
// false rstrBytes keeps what it held; an empty file answers true with an empty string, which the
// callers' header checks then refuse.
bool ReadBytes(const std::string& strPath, std::string& rstrBytes)
{
    std::ifstream cFile(strPath, std::ios::binary);
    if (!cFile.good())
        return false;
    rstrBytes.assign(std::istreambuf_iterator<char>(cFile), std::istreambuf_iterator<char>());
    return true;
}

// Builds the number from the most significant byte down, so 00 00 03 E8 gives 1000 whatever the
// host's byte order. Where char is signed, the cast to uint8_t keeps a byte such as 0xE8 from
// widening to a negative value and setting all the higher bits. Callers must make sure that i +
// nBytes lies within the string.
uint64_t Big(const std::string& s, size_t i, int nBytes)
{
    uint64_t u = 0;
    for (int k = 0; k < nBytes; ++k)
        u = (u << 8) | uint8_t(s[i + size_t(k)]);
    return u;
}

// The value of an XML attribute inside the element text; empty when missing.
std::string Attribute(const std::string& strElement, const std::string& strName)
{
    // The leading space keeps "Type" from matching the tail of "ChannelType".
    const std::string strKey = " " + strName + "=\"";
    const size_t uiAt = strElement.find(strKey);
    if (uiAt == std::string::npos)
        return std::string();
    const size_t uiStart = uiAt + strKey.size();
    const size_t uiEnd = strElement.find('"', uiStart);
    // The ampersand entity is decoded last: done earlier, the ampersand it yields could join the
    // letters behind it into another entity and be decoded twice.
    std::string s =
        strElement.substr(uiStart, uiEnd == std::string::npos ? std::string::npos : uiEnd - uiStart);
    // The entities a description may hold in names.
    for (auto [szFrom, cTo] :
         {std::pair{"&quot;", '"'}, std::pair{"&lt;", '<'}, std::pair{"&gt;", '>'}, std::pair{"&amp;", '&'}})
        for (size_t i = s.find(szFrom); i != std::string::npos; i = s.find(szFrom, i + 1))
            s.replace(i, std::strlen(szFrom), 1, cTo);
    return s;
}

// The first element whose tag starts with the name, as its text up to '>'.
std::string Element(const std::string& strXml, const std::string& strTag, size_t uiFrom = 0)
{
    // The "<" has to stand right before the name, so "time" finds the time element and not the
    // inside of cacheTimePerFrame.
    const size_t uiAt = strXml.find("<" + strTag, uiFrom);
    if (uiAt == std::string::npos)
        return std::string();
    const size_t uiEnd = strXml.find('>', uiAt);
    return strXml.substr(uiAt, uiEnd == std::string::npos ? std::string::npos : uiEnd - uiAt);
}

// One Maya data file: every channel block of that name with its time (ticks; the header's start
// when the block has none).
class CMayaDataReader
{
  public:
    CMayaDataReader(const std::string& strBytes, const std::string& strChannel)
        : m_strBytes(strBytes), m_strChannel(strChannel)
    {
    }

    bool Read(FbxCacheFrames& rFrames, std::string& rstrError)
    {
        // The first tag settles the layout for the whole file: header size, size field and padding
        // follow m_bWide, whichever group tag turns up further in.
        m_bWide = m_strBytes.compare(0, 4, "FOR8") == 0;
        if (!m_bWide && m_strBytes.compare(0, 4, "FOR4") != 0)
            return Fail("it is no Maya cache data file", rstrError);
        if (!Walk(0, m_strBytes.size(), 0, rFrames, rstrError))
            return false;
        return true;
    }

  private:
    static bool Fail(const std::string& s, std::string& rstrError)
    {
        rstrError = s;
        return false;
    }
    size_t HeaderSize() const { return m_bWide ? 16 : 8; }
    // In the wide layout four filler bytes separate the tag from its size, hence offset 8 instead
    // of 4. A full header must lie at i, which the loop in Walk checks first.
    uint64_t Size(size_t i) const { return m_bWide ? Big(m_strBytes, i + 8, 8) : Big(m_strBytes, i + 4, 4); }

    // Goes through the chunks from i to uiEnd and calls itself for the children of a group. CHNM,
    // SIZE and TIME only set fields of the reader; the FVCA or DVCA chunk after them turns those
    // fields into a frame, so the order within a block matters. Frames added before a failure stay
    // in rFrames.
    bool Walk(size_t i, size_t uiEnd, int nDepth, FbxCacheFrames& rFrames, std::string& rstrError)
    {
        if (nDepth > 8)
            return Fail("its groups nest too deep", rstrError);
        while (i + HeaderSize() <= uiEnd)
        {
            const std::string strTag = m_strBytes.substr(i, 4);
            const uint64_t uiSize = Size(i);
            const size_t uiData = i + HeaderSize();
            // The loop condition keeps uiData at or below uiEnd, so the subtraction cannot wrap,
            // whereas uiData + uiSize could overflow with a huge 64-bit size.
            if (uiSize > uiEnd - uiData)
                return Fail("a block runs past its group", rstrError);
            if (strTag == "FOR4" || strTag == "FOR8")
            {
                if (uiSize < 4)
                    return Fail("a group has no type", rstrError);
                const std::string strType = m_strBytes.substr(uiData, 4);
                // Without this reset a channel block lacking a TIME chunk would inherit the time
                // of the block before it.
                if (strType == "MYCH")
                    m_nTime = m_nHeaderStart;
                if (!Walk(uiData + 4, uiData + size_t(uiSize), nDepth + 1, rFrames, rstrError))
                    return false;
                i = uiData + size_t(uiSize);
                continue;
            }
            const std::string strData = m_strBytes.substr(uiData, size_t(uiSize));
            if (strTag == "STIM" && uiSize >= 4)
                m_nHeaderStart = m_nTime = int64_t(int32_t(Big(strData, 0, 4)));
            else if (strTag == "TIME" && uiSize >= 4)
                m_nTime = int64_t(int32_t(Big(strData, 0, 4)));
            else if (strTag == "CHNM")
                m_strCurrent = strData.substr(0, strData.find('\0'));
            else if (strTag == "SIZE" && uiSize >= 4)
                m_uiCount = Big(strData, 0, 4);
            else if ((strTag == "FVCA" || strTag == "DVCA") &&
                     (m_strChannel.empty() ? m_strTaken.empty() || m_strCurrent == m_strTaken
                                           : m_strCurrent == m_strChannel))
            {
                const size_t uiValue = strTag == "FVCA" ? 4 : 8;
                // The limit is tested first and keeps the product small. Two points need 2 * 3 * 4
                // = 24 bytes as FVCA and 48 as DVCA.
                if (m_uiCount > c_uiLargestFrame || uiSize != m_uiCount * 3 * uiValue)
                    return Fail("a frame's point count does not match its data", rstrError);
                // rFrames is shared by all data files of a cache, so this also compares frames
                // across files. PointsAt relies on equal counts when it blends two frames.
                if (rFrames.m_vFrames.empty())
                    rFrames.m_uiPoints = size_t(m_uiCount);
                else if (rFrames.m_uiPoints != m_uiCount)
                    return Fail("its frames hold different point counts", rstrError);
                // When no channel was asked for, a name kept here makes Walk pass over the other
                // channels of this file.
                m_strTaken = m_strCurrent;
                std::vector<float> vPoints(size_t(m_uiCount) * 3);
                for (size_t k = 0; k < vPoints.size(); ++k)
                {
                    // Big yields the bit pattern as an integer, so the bits are copied, not
                    // converted: 0x3F800000 has to become 1.0, not 1065353216.
                    const uint64_t u = Big(strData, k * uiValue, int(uiValue));
                    if (uiValue == 4)
                    {
                        const uint32_t u32 = uint32_t(u);
                        std::memcpy(&vPoints[k], &u32, 4);
                    }
                    else
                    {
                        double d = 0.0;
                        std::memcpy(&d, &u, 8);
                        vPoints[k] = float(d);
                    }
                }
                rFrames.m_vTimes.push_back(double(m_nTime) / c_dMayaTicksPerSecond);
                rFrames.m_vFrames.push_back(std::move(vPoints));
            }
            const size_t uiAlign = m_bWide ? 8 : 4;
            // Rounds up to the next chunk, since the size leaves out the padding: 10 bytes of data
            // take 12 in the narrow layout and 16 in the wide one. Groups skip this step, as they
            // are not padded.
            i = uiData + size_t((uiSize + uiAlign - 1) / uiAlign * uiAlign);
        }
        return true;
    }

    // Held by reference, so the caller's string must outlive the reader.
    const std::string& m_strBytes;
    std::string m_strChannel, m_strCurrent, m_strTaken;
    bool m_bWide = false;
    int64_t m_nHeaderStart = 0, m_nTime = 0;
    uint64_t m_uiCount = 0;
};
} // namespace

// Blends linearly between the two frames around the time and holds the first or last frame outside
// the range. With frames at 1.0 and 2.0 seconds, a time of 1.25 gives f = 0.25, and a coordinate
// going from 4 to 8 comes out as 5.
std::vector<float> FbxCacheFrames::PointsAt(double dSeconds) const
{
    if (m_vFrames.empty())
        return {};
    // Written as a negation so that a NaN time also ends up at the first frame.
    if (!(dSeconds > m_vTimes.front()))
        return m_vFrames.front();
    for (size_t i = 0; i + 1 < m_vFrames.size(); ++i)
        if (dSeconds < m_vTimes[i + 1])
        {
            const double dSpan = m_vTimes[i + 1] - m_vTimes[i];
            const float f = dSpan > 0.0 ? float((dSeconds - m_vTimes[i]) / dSpan) : 0.0f;
            std::vector<float> v = m_vFrames[i];
            for (size_t k = 0; k < v.size(); ++k)
                v[k] += (m_vFrames[i + 1][k] - v[k]) * f;
            return v;
        }
    return m_vFrames.back();
}

bool ReadPointCache2File(const std::string& strPath, double dFramesPerSecond, FbxCacheFrames& rFrames,
                         std::string& rstrError)
{
    std::string s;
    if (!ReadBytes(strPath, s))
    {
        rstrError = "it cannot be opened";
        return false;
    }
    if (s.size() < 32 || s.compare(0, 12, std::string("POINTCACHE2\0", 12)) != 0)
    {
        rstrError = "it is no Point Cache 2 file";
        return false;
    }
    int32_t nVersion = 0, nPoints = 0, nSamples = 0;
    float fStart = 0.0f, fRate = 0.0f;
    std::memcpy(&nVersion, s.data() + 12, 4);
    std::memcpy(&nPoints, s.data() + 16, 4);
    std::memcpy(&fStart, s.data() + 20, 4);
    std::memcpy(&fRate, s.data() + 24, 4);
    std::memcpy(&nSamples, s.data() + 28, 4);
    if (nPoints <= 0 || nSamples < 0 || uint64_t(nPoints) > c_uiLargestFrame || !std::isfinite(fStart) ||
        !std::isfinite(fRate))
    {
        rstrError = "its header is damaged";
        return false;
    }
    const uint64_t uiFrameBytes = uint64_t(nPoints) * 12;
    // Both counts are already known not to be negative, and at most 2^26 points of 12 bytes times
    // a 31-bit sample count fits in 64 bits. The 32 is the header, whose presence was checked
    // above.
    if (uiFrameBytes * uint64_t(nSamples) > s.size() - 32)
    {
        rstrError = "it holds fewer samples than its header counts";
        return false;
    }
    const double dRate = dFramesPerSecond > 0.0 ? dFramesPerSecond : 30.0;
    rFrames = FbxCacheFrames();
    rFrames.m_uiPoints = size_t(nPoints);
    for (int32_t i = 0; i < nSamples; ++i)
    {
        std::vector<float> v(size_t(nPoints) * 3);
        if (!v.empty())
            std::memcpy(v.data(), s.data() + 32 + size_t(uiFrameBytes) * size_t(i), size_t(uiFrameBytes));
        // Start and rate are in frames, so they are divided by the frame rate: start 10, rate 0.5
        // and 25 frames a second put sample 2 at (10 + 1) / 25 = 0.44 seconds.
        rFrames.m_vTimes.push_back((double(fStart) + double(i) * double(fRate)) / dRate);
        rFrames.m_vFrames.push_back(std::move(v));
    }
    if (rFrames.m_vFrames.empty())
    {
        rstrError = "it holds no samples";
        return false;
    }
    return true;
}

bool ReadMayaCacheFile(const std::string& strXmlPath, const std::string& strChannel, FbxCacheFrames& rFrames,
                       std::string& rstrError)
{
    std::string strXml;
    if (!ReadBytes(strXmlPath, strXml))
    {
        rstrError = "its description cannot be opened";
        return false;
    }
    if (strXml.find("<Autodesk_Cache_File") == std::string::npos)
    {
        rstrError = "it is no Maya cache description";
        return false;
    }
    const std::string strType = Element(strXml, "cacheType");
    const bool bPerFrame = Attribute(strType, "Type") == "OneFilePerFrame";
    const bool bMcx = Attribute(strType, "Format") == "mcx";
    const size_t uiDot = strXmlPath.rfind('.');
    const size_t uiSlash = strXmlPath.rfind('/');
    const std::string strBase =
        uiDot == std::string::npos || (uiSlash != std::string::npos && uiDot < uiSlash)
            ? strXmlPath
            : strXmlPath.substr(0, uiDot);
    const std::string strExtension = bMcx ? ".mcx" : ".mc";
    // Failures before this point leave the caller's frames alone; later ones may leave them empty
    // or partly filled, so they are usable only when the answer is true.
    rFrames = FbxCacheFrames();
    std::vector<std::string> vFiles;
    if (!bPerFrame)
        vFiles.push_back(strBase + strExtension);
    else
    {
        // One file a frame over the description's range, named by frame number.
        const std::string strRange = Attribute(Element(strXml, "time"), "Range");
        const long nPerFrame =
            std::strtol(Attribute(Element(strXml, "cacheTimePerFrame"), "TimePerFrame").c_str(), nullptr, 10);
        // The search starts at 1 so that the minus sign of a negative start is not taken for the
        // separator: "-500-1000" splits into -500 and 1000.
        const size_t uiDash = strRange.find('-', 1);
        if (nPerFrame <= 0 || uiDash == std::string::npos)
        {
            rstrError = "its description states no frame range";
            return false;
        }
        const long nStart = std::strtol(strRange.substr(0, uiDash).c_str(), nullptr, 10);
        const long nEnd = std::strtol(strRange.substr(uiDash + 1).c_str(), nullptr, 10);
        if (nEnd < nStart || (nEnd - nStart) / nPerFrame > 100000)
        {
            rstrError = "its description states a frame range that cannot be used";
            return false;
        }
        // A range of 0-1000 with 250 ticks a frame names Frame0 to Frame4, the numbering
        // FbxCache::Write uses for its files.
        for (long n = nStart; n <= nEnd; n += nPerFrame)
            vFiles.push_back(strBase + "Frame" + std::to_string(n / nPerFrame) + strExtension);
    }
    for (const std::string& strFile : vFiles)
    {
        std::string strBytes;
        if (!ReadBytes(strFile, strBytes))
        {
            rstrError = "its data file " + strFile + " cannot be opened";
            return false;
        }
        CMayaDataReader cReader(strBytes, strChannel);
        std::string strError;
        if (!cReader.Read(rFrames, strError))
        {
            rstrError = "its data file " + strFile + " is damaged: " + strError;
            return false;
        }
    }
    if (rFrames.m_vFrames.empty())
    {
        rstrError =
            strChannel.empty() ? "it holds no frames" : "it holds no frames of the channel " + strChannel;
        return false;
    }
    // Frames in time order, whatever order the files held them in.
    std::vector<size_t> vOrder(rFrames.m_vFrames.size());
    for (size_t i = 0; i < vOrder.size(); ++i)
        vOrder[i] = i;
    // Sorting indices keeps each time paired with its points, and the stable sort leaves frames of
    // equal time in the order they were read. PointsAt needs ascending times for its search.
    std::stable_sort(vOrder.begin(), vOrder.end(),
                     [&](size_t a, size_t b) { return rFrames.m_vTimes[a] < rFrames.m_vTimes[b]; });
    FbxCacheFrames sSorted;
    sSorted.m_uiPoints = rFrames.m_uiPoints;
    for (size_t i : vOrder)
    {
        sSorted.m_vTimes.push_back(rFrames.m_vTimes[i]);
        // Each index occurs once in vOrder, so no frame is moved from twice.
        sSorted.m_vFrames.push_back(std::move(rFrames.m_vFrames[i]));
    }
    rFrames = std::move(sSorted);
    return true;
}
