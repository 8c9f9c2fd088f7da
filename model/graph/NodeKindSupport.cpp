#include "model/graph/NodeKindSupport.h"

#include "eye/EyeSysApp.h"
#include "eye/EyeTexture.h"

#include <map>
#include <mutex>
#include <string>

EyeTexture* BindKindIcon(const char* szRelativeFile)
{
    static std::mutex s_mutex;
    static std::map<std::string, EyeTexture*> s_mapIcons;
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
    pIcon->Bind();
    return pIcon;
}
