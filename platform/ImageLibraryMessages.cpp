#include "platform/ImageLibraryMessages.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
// libtiff's handler type (tiffio.h): module, printf format, arguments.
using TTiffHandler = void (*)(const char*, const char*, va_list);
using TSetTiffHandler = TTiffHandler (*)(TTiffHandler);

void TiffWarning(const char* /*szModule*/, const char* /*szFormat*/, va_list /*ap*/) {}

void TiffError(const char* szModule, const char* szFormat, va_list ap)
{
    // "Internal error, unknown tag" answers a question of the image library, not a fault of a file.
    if (szModule != nullptr && std::strcmp(szModule, "TIFFFieldWithTag") == 0)
        return;
    // As libtiff prints it itself.
    if (szModule != nullptr)
        std::fprintf(stderr, "%s: ", szModule);
    std::vfprintf(stderr, szFormat, ap);
    std::fprintf(stderr, ".\n");
}
} // namespace

void QuietImageLibraryWarnings()
{
    // libtiff comes with the image library (no headers of its own are installed): its functions are
    // looked up in libtiff itself, then among the image library's dependencies, then among the
    // libraries loaded for everyone (which holds them only when the program was loaded so).
    const auto Find = [](const char* szName) -> TSetTiffHandler
    {
        for (const char* szLibrary : {"libtiff.so.6", "libtiff.so.5", "libfreeimage.so.3"})
            if (void* pLibrary = dlopen(szLibrary, RTLD_NOLOAD | RTLD_NOW))
            {
                void* pFunction = dlsym(pLibrary, szName);
                // The library stays loaded by whoever loaded it: this only drops our reference.
                dlclose(pLibrary);
                if (pFunction != nullptr)
                    return reinterpret_cast<TSetTiffHandler>(pFunction);
            }
        return reinterpret_cast<TSetTiffHandler>(dlsym(RTLD_DEFAULT, szName));
    };
    const TSetTiffHandler SetWarning = Find("TIFFSetWarningHandler");
    const TSetTiffHandler SetError = Find("TIFFSetErrorHandler");
    if (SetWarning == nullptr || SetError == nullptr)
        std::fprintf(stderr, "Warning: libtiff's message handlers were not found; the image library's TIFF "
                             "messages are printed as libtiff prints them.\n");
    if (SetWarning != nullptr)
        SetWarning(TiffWarning);
    if (SetError != nullptr)
        SetError(TiffError);
}
