#pragma once
// The vertex caches an FBX file names, read the way their formats are published, for the tests: the
// file's Cache objects (their file properties, the deformer that holds each and the geometry it
// deforms), the frames of a Point Cache 2 file, and the frames of a Maya cache (its XML description
// and the IFF data files it names, in the 32-bit "mcc" and the 64-bit "mcx" chunk layouts). Anything
// that does not follow the layout (a size past its group, a chunk that overruns, a wrong count) makes
// the read fail with the reason.

#include <cstdint>
#include <string>
#include <vector>

struct SFbxFile;

struct SFbxCacheObject
{
    int64_t m_nId = 0;
    std::string m_strName;
    std::string m_strFileName;
    std::string m_strAbsoluteFileName;
    // 1 Point Cache 2, 2 Maya cache; -1 when the property is missing.
    int m_nFileType = -1;
    // The vertex-cache deformer the cache belongs to (0 none), its channel, and the geometry it
    // deforms (0 none) with that geometry's name.
    int64_t m_nDeformer = 0;
    std::string m_strChannel;
    int64_t m_nGeometry = 0;
    std::string m_strGeometry;
};

// Every Cache object of the file, in file order.
std::vector<SFbxCacheObject> FindFbxCaches(const SFbxFile& rFile);

struct SCacheFrame
{
    double m_dSeconds = 0.0;
    std::string m_strChannel;
    // x, y, z per point.
    std::vector<float> m_vPoints;
};

struct SCacheData
{
    // Maya caches: the time span the description and the data headers state, in seconds.
    double m_dStart = 0.0;
    double m_dEnd = 0.0;
    // "OneFile" or "OneFilePerFrame", and "mcc" or "mcx" (Maya caches).
    std::string m_strDistribution;
    std::string m_strFormat;
    std::vector<SCacheFrame> m_vFrames;
};

// A Point Cache 2 file; frame i is at (start frame + i x sample rate) / frames per second.
bool ReadPointCache2(const std::string& strPath, double dFramesPerSecond, SCacheData& rData,
                     std::string& rstrError);
// A Maya cache by its XML description; the data files sit beside it.
bool ReadMayaCache(const std::string& strXmlPath, SCacheData& rData, std::string& rstrError);
