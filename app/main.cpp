// The program's launcher. OpenMP reads its settings once, when its runtime is loaded: the launcher
// makes the worker threads' waiting choice first, then loads the core library (and the runtime with
// it) and runs the program's main function from it. So the choice applies without the program
// starting itself again.

#include "platform/ThreadWaiting.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace
{
// The core library beside the program: <folder of the program>/../lib, as the build and an
// installation lay it out; else the one the library search path finds.
void* LoadCoreLibrary()
{
    const std::string strSelf = OwnProgramFile();
    const size_t uiSlash = strSelf.rfind('/');
    if (uiSlash != std::string::npos)
    {
        const std::string strLibrary = strSelf.substr(0, uiSlash) + "/../lib/libgrovix_core.so";
        if (access(strLibrary.c_str(), R_OK) == 0)
            return dlopen(strLibrary.c_str(), RTLD_LAZY | RTLD_GLOBAL);
    }
    return dlopen("libgrovix_core.so", RTLD_LAZY | RTLD_GLOBAL);
}
} // namespace

int main(int argc, char** argv)
{
    ChoosePassiveThreadWaiting();
    void* pLibrary = LoadCoreLibrary();
    using TMain = int (*)(int, char**);
    TMain pfnMain = pLibrary != nullptr ? reinterpret_cast<TMain>(dlsym(pLibrary, "GrovixMain")) : nullptr;
    if (pfnMain == nullptr)
    {
        std::fprintf(stderr, "<grovix error> The program library cannot be loaded: %s\n", dlerror());
        return 1;
    }
    return pfnMain(argc, argv);
}
