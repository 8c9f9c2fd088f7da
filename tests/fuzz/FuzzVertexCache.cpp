// Fuzz target: a vertex cache file read as mesh loading reads it. The first byte chooses the format
// (bit 0: a Point Cache 2 file; else a Maya cache data file, bit 1 choosing the "mcx" layout, bit 2
// one file per frame) and the blending time; the rest is the file. A Maya cache's description is
// written beside it, naming the data file.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/fbx/FbxFileScene.h"

#include <fstream>

extern "C" int LLVMFuzzerInitialize(int* /*pArgc*/, char*** /*pArgv*/)
{
    FuzzSupport::InitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    const uint8_t uiHow = pData[0];
    FbxCacheFrames sFrames;
    std::string strError;
    if ((uiHow & 1) != 0)
    {
        const std::string strPath = FuzzSupport::WriteScratchFile(pData + 1, nSize - 1, ".pc2");
        if (!ReadPointCache2File(strPath, 30.0, sFrames, strError))
            return 0;
    }
    else
    {
        const bool bMcx = (uiHow & 2) != 0, bPerFrame = (uiHow & 4) != 0;
        // The data file of frame 0 when there is one a frame.
        const std::string strData = FuzzSupport::WriteScratchFile(
            pData + 1, nSize - 1, bPerFrame ? (bMcx ? "Frame0.mcx" : "Frame0.mc") : (bMcx ? ".mcx" : ".mc"));
        const std::string strXml =
            strData.substr(0, strData.size() - (bPerFrame ? 6 : 0) - (bMcx ? 4 : 3)) + ".xml";
        std::ofstream(strXml, std::ios::binary)
            << "<?xml version=\"1.0\"?>\n<Autodesk_Cache_File>\n  <cacheType Type=\""
            << (bPerFrame ? "OneFilePerFrame" : "OneFile") << "\" Format=\"" << (bMcx ? "mcx" : "mcc")
            << "\"/>\n  <time Range=\"0-0\"/>\n  <cacheTimePerFrame TimePerFrame=\"200\"/>\n"
               "  <Channels>\n    <channel0 ChannelName=\"shape\"/>\n  </Channels>\n</Autodesk_Cache_File>\n";
        if (!ReadMayaCacheFile(strXml, (uiHow & 8) != 0 ? "shape" : "", sFrames, strError))
            return 0;
    }
    for (double t = -0.1; t < 1.0; t += 0.05 * (1 + (uiHow >> 4)))
        sFrames.PointsAt(t);
    return 0;
}
