// Assimp checks its own assumptions with ai_assert, which Debian's build of the library keeps and answers
// by aborting the program (a damaged FBX file reaches several of them). Debian's library does not export
// the call that installs a handler, but every check calls the exported Assimp::aiAssertViolation through
// the dynamic linker. The core library defines it: the core is loaded before the FBX import module brings
// Assimp in (and before Assimp in every program linking both), so this definition is the one the checks
// call. It throws, and Assimp's reader turns the exception into an import error of that one file.

#include <stdexcept>
#include <string>

namespace Assimp
{
__attribute__((visibility("default"))) void aiAssertViolation(const char* szExpression, const char* szFile,
                                                              int nLine);

void aiAssertViolation(const char* szExpression, const char* szFile, int nLine)
{
    std::string strFile = szFile != nullptr ? szFile : "";
    const size_t uiSlash = strFile.find_last_of('/');
    if (uiSlash != std::string::npos)
        strFile.erase(0, uiSlash + 1);
    throw std::runtime_error("the FBX reader found the file inconsistent (" +
                             std::string(szExpression != nullptr ? szExpression : "") + ", " + strFile + ":" +
                             std::to_string(nLine) + ")");
}
} // namespace Assimp
