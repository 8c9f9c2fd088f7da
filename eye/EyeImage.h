#pragma once
#include <cstdint>
#include <string>

class EyeImageDef;

// A plain block of 8-bit pixels: rows bottom first, channels blue, green, red (and alpha for four
// channels). Loaded through FreeImage; resized by the application's resampler.
class EyeImage
{
  public:
    EyeImage();
    virtual ~EyeImage();
    EyeImage(const EyeImage&) = delete;
    EyeImage& operator=(const EyeImage&) = delete;

    // Loads any image FreeImage can read as four channels; false when the file cannot be
    // identified or read. The flag has no effect (callers pass 1).
    bool Load(const char* szFileName, int nFlag);
    // Frees the pixels and allocates nWidth x nHeight x nChannels bytes (contents undefined).
    void Allocate(int32_t nWidth, int32_t nHeight, int32_t nChannels);
    // Resamples to the new size through EyeSysApp::ResampleImage; false, unchanged, when there are
    // no pixels or the application gives none back.
    bool Resize(int32_t nWidth, int32_t nHeight);

    int32_t GetWidth() const;
    int32_t GetHeight() const;
    int32_t GetChannels() const;
    unsigned char* GetPixels() const;

    // Filter text of the file dialogs that open images.
    static std::string GetFileFilter();

  private:
    EyeImageDef* m_pDef;
};
