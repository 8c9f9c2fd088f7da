// Fuzz target: the bitmap font built from the bytes of a font file (and released again, so that
// every input is read).

#include "tests/fuzz/FuzzSupport.h"

#include "eye/EyeTextureText.h"

#include <climits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    FuzzSupport::InitApplication(true);
    if (nSize > INT32_MAX)
        return 0;
    if (EyeTextureText::InitFont(pData, static_cast<int32_t>(nSize)))
    {
        EyeTextureText cText;
        cText.GetTextWidth("Grovix 9.3");
        EyeTextureText::ReleaseFont();
    }
    return 0;
}
