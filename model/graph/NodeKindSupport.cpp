#include "model/graph/NodeKindSupport.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"
#include "model/graph/Node.h"

#include <map>
#include <mutex>
#include <string>

namespace
{
std::mutex s_mutexIcons;
std::map<std::string, EyeTexture*> s_mapIcons;
} // namespace

EyeTexture* BindKindIcon(const char* szRelativeFile)
{
    std::mutex& s_mutex = s_mutexIcons;
    EyeTexture* pIcon = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        EyeTexture*& rpIcon = s_mapIcons[szRelativeFile];
        if (rpIcon == nullptr)
        {
            rpIcon = new EyeTexture();
            const std::string strFolder = g_pSysApp != nullptr ? g_pSysApp->GetApplicationFolder() : std::string();
            rpIcon->Load(strFolder + szRelativeFile, true);
        }
        pIcon = rpIcon;
    }
    // A kind whose image is missing shows the plain icon every node has, not an unbound texture.
    if (!pIcon->Bind())
        GetDefaultNodeIconTexture();
    return pIcon;
}

void ReleaseKindIcons()
{
    std::lock_guard<std::mutex> lock(s_mutexIcons);
    for (auto& rEntry : s_mapIcons)
        delete rEntry.second;
    s_mapIcons.clear();
    // The textures nobody refers to any more are deleted now, while the caller's context is current.
    EyeTexture::PurgeCache(false);
}

size_t GetKindIconCount()
{
    std::lock_guard<std::mutex> lock(s_mutexIcons);
    return s_mapIcons.size();
}
