// Fuzz target: DDS bytes decoded into an OpenGL texture, with and without the vertical flip.

#include "tests/fuzz/FuzzSupport.h"

#include "eye/EyeDDS.h"
#include "platform/OpenGL.h"

#include <climits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzSupport::InitApplication(true);
    if (nSize > INT32_MAX)
        return 0;
    for (const bool bFlip : {false, true})
    {
        uint16_t usWidth = 0;
        uint16_t usHeight = 0;
        GLuint uiTexture = EyeLoadDDS(pData, static_cast<int32_t>(nSize), GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR,
                                      usWidth, usHeight, bFlip);
        if (uiTexture != 0)
            glDeleteTextures(1, &uiTexture);
    }
    return 0;
}
