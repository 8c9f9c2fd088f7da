#pragma once
#include "eye/EyeMath.h"
#include <cstdint>
#include <string>

// Abstract interface of a drawable text: size, alignment, measuring and drawing.
class EyeBaseText
{
  public:
    virtual ~EyeBaseText() = default;
    virtual void SetAlignment(int32_t nAlignment) = 0;
    virtual int32_t GetAlignment() const = 0;
    // Hooks of text kinds with more styling; the texture text ignores them.
    virtual void SetShadow(bool bShadow) = 0;
    virtual void ReservedHook2() = 0;
    virtual void ReservedHook3() = 0;
    virtual int32_t ReservedHook4() = 0;
    virtual void SetSize(float fSize) = 0;
    virtual float GetSize() const = 0;
    // Box of the text drawn at the origin with the current alignment (z from -0.01 to 0.01).
    virtual EyeBounds GetBounds(const std::string& strText) = 0;
    // Draws at the current position; with fMaxWidth > 0 a longer text ends in three dots.
    virtual void Draw(const std::string& strText, float fMaxWidth = 0.0f) = 0;
    virtual void ReservedHook5() = 0;
};

class EyeTextureTextDef;

// Text drawn with the one process-wide bitmap font: a luminance-alpha texture and one display
// list per byte value. Alignment codes 0-2 top, 3-5 middle, 6-8 on the baseline, 9-11 bottom,
// each left, centre, right; 9 is the default. GL thread only.
class EyeTextureText : public EyeBaseText
{
  public:
    EyeTextureText();
    ~EyeTextureText() override;
    EyeTextureText(const EyeTextureText&) = delete;
    EyeTextureText& operator=(const EyeTextureText&) = delete;

    // Builds the font from the bytes of a font file (once per process; later calls only answer
    // true). False, with the font left unbuilt, for data of the wrong form.
    static bool InitFont(const unsigned char* pBytes, int32_t nLength);
    // Deletes the font texture and display lists; InitFont can then build a font again.
    static void ReleaseFont();
    // Blending on, the font texture bound (GL_TEXTURE_2D enabled when asked) and the display
    // list base set: must come before drawing.
    static void BeginText(bool bEnableTexturing);

    void SetAlignment(int32_t nAlignment) override;
    int32_t GetAlignment() const override;
    void SetShadow(bool bShadow) override;
    void ReservedHook2() override;
    void ReservedHook3() override;
    int32_t ReservedHook4() override;
    void SetSize(float fSize) override;
    float GetSize() const override;
    EyeBounds GetBounds(const std::string& strText) override;
    void Draw(const std::string& strText, float fMaxWidth = 0.0f) override;
    void ReservedHook5() override;

    void DrawText(float fMaxWidth, const std::string& strText);
    // True (the default): a draw leaves its translation, scale and advances on the current
    // matrix, so the next draw continues where it ended. False: the matrix is restored.
    void SetKeepTransform(bool bKeep);
    // Width at the current size; only character codes 32 to 127 advance.
    float GetTextWidth(const std::string& strText) const;

  private:
    EyeTextureTextDef* m_pDef;
};
