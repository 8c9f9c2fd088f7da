#pragma once
#include <cstdint>
#include <string>

class EyeTextureDef;

// Sets the pixel store for tightly packed rows of the given width, as texture uploads and read-backs
// expect: byte alignment, no skipped rows or pixels, most significant bit first. GL thread only.
void SetTightPixelStore(int nWidth);

// Handle of an OpenGL 2D texture loaded from an image file. Textures of the same file name share
// one GL texture through a process-wide cache with reference counts; GL textures are deleted only
// by PurgeCache. DDS files go through our own reader (compressed data uploads as it is), all other
// files through FreeImage with a box-filtered mip chain. GL thread only, with the context current.
class EyeTexture
{
  public:
    EyeTexture();
    // Gives the reference back to the cache.
    virtual ~EyeTexture();
    EyeTexture(const EyeTexture&) = delete;
    EyeTexture& operator=(const EyeTexture&) = delete;

    // Loads the file (or takes it from the cache); true when a GL texture is held afterwards.
    // With bReportFailure a failed load prints a warning naming the file.
    bool Load(const std::string& strFileName, bool bReportFailure);
    // Binds the texture to GL_TEXTURE_2D (unbinds when none is held); true when one is held.
    bool Bind() const;
    bool IsLoaded() const;
    uint16_t GetWidth() const;
    uint16_t GetHeight() const;
    // True for four-channel images and every DDS file.
    bool HasAlpha() const;
    // True when the DDS reader loaded the texture.
    bool IsDDS() const;
    // The GL texture name, 0 when nothing is loaded.
    unsigned int GetTextureName() const;
    // Gives the reference back to the cache and clears the handle.
    void Release();

    // Deletes the GL textures of cache entries nobody refers to any more (every entry with bAll),
    // and the textures given back that were never in the cache.
    static void PurgeCache(bool bAll);
    // Reference count of the cache entry of this exact name; -1 when there is none.
    static int32_t GetCacheReferenceCount(const std::string& strFileName);

  private:
    EyeTextureDef* m_pDef;
};
