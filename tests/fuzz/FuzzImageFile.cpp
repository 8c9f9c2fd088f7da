// Fuzz target: an image file read the way textures, masks and displacement maps are read (EyeImage
// through FreeImage, within the pixel budget), then turned into a grey float image by the mask loader
// for one channel. The first byte chooses the file name's extension (the format is taken from the
// first bytes and only then from the name) and, in its top bits, the channel; the rest is the file.

#include "tests/fuzz/FuzzSupport.h"

#include "assets/Assets.h"
#include "eye/EyeImage.h"

extern "C" int LLVMFuzzerInitialize(int* /*pArgc*/, char*** /*pArgv*/)
{
    FuzzSupport::InitApplication(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize < 1)
        return 0;
    static const char* const c_aszExtensions[16] = {".png", ".tga",  ".jpg", ".bmp", ".dds", ".exr",
                                                    ".tif", ".gif",  ".psd", ".hdr", ".ico", ".pcx",
                                                    ".ppm", ".webp", ".jp2", ".sgi"};
    const uint8_t uiHow = pData[0];
    const std::string strPath =
        FuzzSupport::WriteScratchFile(pData + 1, nSize - 1, c_aszExtensions[uiHow & 15]);
    EyeImage cImage;
    if (!cImage.Load(strPath.c_str(), 1))
        return 0;
    // Reads every pixel, so that a size that does not match the pixel block shows.
    const size_t nBytes =
        size_t(cImage.GetWidth()) * size_t(cImage.GetHeight()) * size_t(cImage.GetChannels());
    volatile unsigned uiSum = 0;
    for (size_t i = 0; i < nBytes; ++i)
        uiSum = uiSum + cImage.GetPixels()[i];

    CAssets cAssets(nullptr);
    CAssets::SMask& rMask = cAssets.GetMasks()[cAssets.AddMask("Mask", 1)];
    rMask.m_strFilename = strPath;
    rMask.m_nChannel = (uiHow >> 4) % 5;
    cAssets.LoadMaskImage(rMask);
    return 0;
}
