// The 3D display system's record in the tree window's element of documents and undo snapshots.

#include "render/3dDisplaySystem.h"

#include "eye/EyeGrid.h"
#include "eye/EyeObject.h"
#include "eye/EyeSysApp.h"
#include "eye/EyeXMLInterface.h"
#include "render/Projection.h"

namespace
{
// Per view 0 to 3: the kind's key, its default, and the grid and projection elements.
const char* const c_aszKindKeys[4] = {"PT_UPPER_LEFT", "PT_LOWER_LEFT", "PT_UPPER_RIGHT", "PT_LOWER_RIGHT"};
const int32_t c_anDefaultKinds[4] = {1, 2, 0, 3};
const char* const c_aszGrids[4] = {"Grid_Upper_Left", "Grid_Lower_Left", "Grid_Upper_Right", "Grid_Lower_Right"};
const char* const c_aszProjections[4] = {"Projection_Upper_Left", "Projection_Lower_Left",
                                         "Projection_Upper_Right", "Projection_Lower_Right"};
} // namespace

void C3dDisplaySystem::Save(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    pXml->WriteFloat("Near_Clip", m_fAutomaticNear);
    pXml->WriteFloat("Far_Clip", m_fAutomaticFar);
    pXml->AppendChild("Projection_Types");
    for (int v = 0; v < 4; ++v)
        pXml->WriteInt(c_aszKindKeys[v], m_apProjections[v]->GetKind());
    pXml->Parent();
    for (int v = 0; v < 4; ++v)
    {
        pXml->AppendChild(c_aszGrids[v]);
        m_apGrids[v]->Save(pXml);
        pXml->Parent();
    }
    for (int v = 0; v < 4; ++v)
    {
        pXml->AppendChild(c_aszProjections[v]);
        m_apProjections[v]->Save(pXml);
        pXml->Parent();
    }
    pXml->WriteInt("Current_Projection", m_nActiveView);
}

void C3dDisplaySystem::Load(EyeMasterXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    auto ReportMissing = [this](const char* szName)
    {
        const std::string strText = std::string("Failed to locate node '") + szName + "'\n";
        if (m_pOwner != nullptr)
            m_pOwner->ReportError("%s", strText.c_str());
        else
            EyePrintf(g_pSysApp, "<error>%s", strText.c_str());
    };
    // A document written without views (an older or batch-made model file) keeps the current views
    // silently; only a record that is there but incomplete is reported.
    const char* const aszMarks[] = {"Near_Clip", "Projection_Types", "Current_Projection"};
    const char* aszTexts[3] = {nullptr, nullptr, nullptr};
    pXml->FindChildTexts(aszMarks, aszTexts, 3);
    if (aszTexts[0] == nullptr && aszTexts[1] == nullptr && aszTexts[2] == nullptr)
        return;
    m_fAutomaticNear = pXml->ReadFloat("Near_Clip", 0.1f);
    m_fAutomaticFar = pXml->ReadFloat("Far_Clip", 100.0f);
    if (!IsRestoringUndo())
    {
        if (pXml->EnterChild("Projection_Types"))
        {
            int32_t anKinds[4];
            for (int v = 0; v < 4; ++v)
                anKinds[v] = pXml->ReadInt(c_aszKindKeys[v], c_anDefaultKinds[v]);
            pXml->Parent();
            for (int v = 0; v < 4; ++v)
                SetViewProjection(v, anKinds[v]);
        }
        else
            ReportMissing("Projection_Types");
    }
    for (int v = 0; v < 4; ++v)
    {
        if (!pXml->EnterChild(c_aszGrids[v]))
        {
            ReportMissing(c_aszGrids[v]);
            continue;
        }
        m_apGrids[v]->Load(pXml);
        pXml->Parent();
    }
    for (int v = 0; v < 4; ++v)
    {
        if (!pXml->EnterChild(c_aszProjections[v]))
        {
            ReportMissing(c_aszProjections[v]);
            continue;
        }
        if (!m_apProjections[v]->Load(pXml))
            SetViewProjection(v, 0);
        pXml->Parent();
    }
    const int32_t nActive = pXml->ReadInt("Current_Projection", 2);
    // A damaged record must not name a view that does not exist.
    m_nActiveView = m_nSingleView = nActive >= 0 && nActive < 4 ? nActive : 2;
}
