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
    // looked up among the loaded libraries.
    const auto SetWarning = reinterpret_cast<TSetTiffHandler>(dlsym(RTLD_DEFAULT, "TIFFSetWarningHandler"));
    const auto SetError = reinterpret_cast<TSetTiffHandler>(dlsym(RTLD_DEFAULT, "TIFFSetErrorHandler"));
    if (SetWarning != nullptr)
        SetWarning(TiffWarning);
    if (SetError != nullptr)
        SetError(TiffError);
}
