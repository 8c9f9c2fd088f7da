// Maya vertex caches: the XML description and the IFF data blocks (big-endian), 6000 ticks a second.

#include "platform/fbx/FbxScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double c_dTicksPerSecond = 6000.0;

void PutBig32(std::string& s, uint32_t u)
{
    for (int k = 3; k >= 0; --k)
        s += static_cast<char>((u >> (8 * k)) & 0xFFu);
}

void PutBig64(std::string& s, uint64_t u)
{
    for (int k = 7; k >= 0; --k)
        s += static_cast<char>((u >> (8 * k)) & 0xFFu);
}

// A 32-bit value as chunk data (big-endian).
std::string Int32Data(int32_t n)
{
    std::string s;
    PutBig32(s, static_cast<uint32_t>(n));
    return s;
}

// A chunk of the IFF layout Maya caches use: tag, size, data padded to the alignment. The 32-bit
// layout ("mcc") has 4-byte sizes and aligns to 4; the 64-bit layout ("mcx") follows each tag with 4
// zero bytes, has 8-byte sizes and aligns to 8. The size counts the data without the padding.
std::string Chunk(const char* szTag, const std::string& strData, bool bMcx)
{
    std::string s(szTag, 4);
    if (bMcx)
    {
        s += std::string(4, '\0');
        PutBig64(s, strData.size());
    }
    else
        PutBig32(s, static_cast<uint32_t>(strData.size()));
    s += strData;
    const size_t uiAlign = bMcx ? 8 : 4;
    while ((s.size() - (bMcx ? 16 : 8)) % uiAlign != 0)
        s += '\0';
    return s;
}

// A group ("FOR4" or "FOR8"): its size, its type tag straight after it, then the child chunks; the
// size counts the type and the children, and nothing pads the group itself.
std::string Group(const char* szType, const std::string& strChildren, bool bMcx)
{
    std::string s(bMcx ? "FOR8" : "FOR4");
    if (bMcx)
    {
        s += std::string(4, '\0');
        PutBig64(s, strChildren.size() + 4);
    }
    else
        PutBig32(s, static_cast<uint32_t>(strChildren.size() + 4));
    return s + std::string(szType, 4) + strChildren;
}

// The header group: version, start and end time (ticks).
std::string HeaderGroup(int32_t nStart, int32_t nEnd, bool bMcx)
{
    return Group("CACH",
                 Chunk("VRSN", std::string("0.1\0", 4), bMcx) + Chunk("STIM", Int32Data(nStart), bMcx) +
                     Chunk("ETIM", Int32Data(nEnd), bMcx),
                 bMcx);
}

// The text as an XML attribute value.
std::string XmlAttribute(const std::string& strText)
{
    std::string s;
    for (char c : strText)
    {
        switch (c)
        {
        case '&':
            s += "&amp;";
            break;
        case '"':
            s += "&quot;";
            break;
        case '<':
            s += "&lt;";
            break;
        case '>':
            s += "&gt;";
            break;
        default:
            s += c;
        }
    }
    return s;
}

std::string WithoutExtension(const std::string& strPath)
{
    const size_t uiDot = strPath.rfind('.');
    const size_t uiSlash = strPath.find_last_of("/\\");
    return uiDot == std::string::npos || (uiSlash != std::string::npos && uiDot < uiSlash)
               ? strPath
               : strPath.substr(0, uiDot);
}
} // namespace

FbxCache::~FbxCache()
{
    if (m_pData != nullptr)
        std::fclose(m_pData);
}

bool FbxCache::WriteBlocks(FILE* pFile, const std::string& strBlocks)
{
    if (std::fwrite(strBlocks.data(), 1, strBlocks.size(), pFile) != strBlocks.size())
        m_bFailed = true;
    return !m_bFailed;
}

bool FbxCache::OpenFileForWrite(bool bFilePerFrame, double dFramesPerSecond, const std::string& strChannel,
                                bool bMcx)
{
    m_strChannel = strChannel;
    m_bFilePerFrame = bFilePerFrame;
    m_bMcx = bMcx;
    m_dFramesPerSecond = dFramesPerSecond > 0.0 ? dFramesPerSecond : 30.0;
    // Whole ticks a frame, as the description states them (at least one at any rate).
    m_nTicksPerFrame = std::max(1, static_cast<int>(std::lround(c_dTicksPerSecond / m_dFramesPerSecond)));
    m_nStartTicks = 0;
    m_nFrames = 0;
    m_bFailed = false;
    // The description must be writable now; it is written when the cache closes.
    FILE* pProbe = std::fopen(m_strAbsoluteFile.c_str(), "wb");
    if (pProbe == nullptr)
        return false;
    std::fclose(pProbe);
    if (!m_bFilePerFrame)
    {
        m_pData = std::fopen((WithoutExtension(m_strAbsoluteFile) + (bMcx ? ".mcx" : ".mc")).c_str(), "wb");
        if (m_pData == nullptr)
            return false;
    }
    m_bOpen = true;
    return true;
}

bool FbxCache::Write(int nChannel, double dSeconds, const float* pPoints, size_t uiCount)
{
    if (!m_bOpen || nChannel != 0)
        return false;
    // The frames are regular: the first one's time starts the cache, each next one is a frame of the
    // description's rate later. Rounding each frame's own seconds instead would drift off that rate
    // wherever the frame rate does not divide the ticks of a second (7 or 29.97 a second).
    if (m_nFrames == 0)
        m_nStartTicks = static_cast<int32_t>(std::lround(dSeconds * c_dTicksPerSecond));
    const int32_t nTicks = m_nStartTicks + m_nFrames * m_nTicksPerFrame;
    std::string strValues;
    strValues.reserve(uiCount * 12);
    for (size_t i = 0; i < uiCount * 3; ++i)
    {
        uint32_t u = 0;
        std::memcpy(&u, &pPoints[i], 4);
        PutBig32(strValues, u);
    }
    std::string strName = m_strChannel;
    strName += '\0';
    const std::string strChannel = Chunk("CHNM", strName, m_bMcx) +
                                   Chunk("SIZE", Int32Data(static_cast<int32_t>(uiCount)), m_bMcx) +
                                   Chunk("FVCA", strValues, m_bMcx);
    if (m_bFilePerFrame)
    {
        // Each file: its own header spanning its one frame, then the channel (its time is the header's).
        const std::string strBlocks = HeaderGroup(nTicks, nTicks, m_bMcx) + Group("MYCH", strChannel, m_bMcx);
        const std::string strPath = WithoutExtension(m_strAbsoluteFile) + "Frame" +
                                    std::to_string(nTicks / m_nTicksPerFrame) + (m_bMcx ? ".mcx" : ".mc");
        FILE* pFile = std::fopen(strPath.c_str(), "wb");
        if (pFile == nullptr)
        {
            m_bFailed = true;
            return false;
        }
        WriteBlocks(pFile, strBlocks);
        if (std::fclose(pFile) != 0)
            m_bFailed = true;
    }
    else
    {
        if (m_nFrames == 0)
        {
            // The one file's header spans the whole cache: its end time is set when the cache closes.
            const std::string strHeader = HeaderGroup(nTicks, nTicks, m_bMcx);
            m_nEndTimeOffset = static_cast<long>(strHeader.size()) - (m_bMcx ? 8 : 4);
            WriteBlocks(m_pData, strHeader);
        }
        m_nLastTicks = nTicks;
        WriteBlocks(m_pData, Group("MYCH", Chunk("TIME", Int32Data(nTicks), m_bMcx) + strChannel, m_bMcx));
    }
    ++m_nFrames;
    return !m_bFailed;
}

bool FbxCache::CloseFile()
{
    if (!m_bOpen)
        return false;
    m_bOpen = false;
    if (m_pData != nullptr)
    {
        if (m_nFrames > 0 && m_nEndTimeOffset > 0)
        {
            const std::string strEnd = Int32Data(m_nLastTicks);
            if (std::fseek(m_pData, m_nEndTimeOffset, SEEK_SET) != 0)
                m_bFailed = true;
            else
                WriteBlocks(m_pData, strEnd);
        }
        if (std::fclose(m_pData) != 0)
            m_bFailed = true;
        m_pData = nullptr;
    }
    const int nPerFrame = m_nTicksPerFrame;
    const int nStart = m_nStartTicks;
    const int nEnd = nStart + (m_nFrames > 0 ? (m_nFrames - 1) * nPerFrame : 0);
    std::string strXml = "<?xml version=\"1.0\"?>\n<Autodesk_Cache_File>\n";
    strXml += std::string("  <cacheType Type=\"") + (m_bFilePerFrame ? "OneFilePerFrame" : "OneFile") +
              "\" Format=\"" + (m_bMcx ? "mcx" : "mcc") + "\"/>\n";
    strXml += "  <time Range=\"" + std::to_string(nStart) + "-" + std::to_string(nEnd) + "\"/>\n";
    strXml += "  <cacheTimePerFrame TimePerFrame=\"" + std::to_string(nPerFrame) + "\"/>\n";
    strXml += "  <cacheVersion Version=\"2.0\"/>\n  <Channels>\n";
    strXml +=
        "    <channel0 ChannelName=\"" + XmlAttribute(m_strChannel) +
        "\" ChannelType=\"FloatVectorArray\" ChannelInterpretation=\"positions\" SamplingType=\"Regular\" "
        "SamplingRate=\"" +
        std::to_string(nPerFrame) + "\" StartTime=\"" + std::to_string(nStart) + "\" EndTime=\"" +
        std::to_string(nEnd) + "\"/>\n";
    strXml += "  </Channels>\n</Autodesk_Cache_File>\n";
    FILE* pXml = std::fopen(m_strAbsoluteFile.c_str(), "wb");
    if (pXml == nullptr)
        return false;
    WriteBlocks(pXml, strXml);
    if (std::fclose(pXml) != 0)
        m_bFailed = true;
    return !m_bFailed;
}
