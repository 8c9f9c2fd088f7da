/*
 * Holds the area and placement choice of one material row, shows it in the label and stores it as
 * two integers. The inherited Real value only signals changes: SetVSetting and Load end in Touch,
 * which flips it.
 */
#include "model/graph/UvPatchProperty.h"

#include "eye/EyePropertyContainer.h"
#include "eye/EyeXMLInterface.h"
#include "model/graph/AssetChoices.h"
#include "model/graph/Generator.h"
#include "model/tree/TreeModel.h"

#include <cfloat>

CUvPatchProperty::CUvPatchProperty(const std::string& strName, EyePropertyContainer* pContainer)
    : EyeProperty(strName, pContainer, eReal, true)
{
    SetClamp(-FLT_MAX, FLT_MAX);
    // Set after the base constructor, which was given eReal: the value stays a real number while
    // the type reads as a UV patch.
    m_eType = eUvPatch;
}

CUvPatchProperty::~CUvPatchProperty() = default;

std::string CUvPatchProperty::GetLabel() const
{
    const std::string strBase = EyeProperty::GetLabel();
    const size_t nColon = strBase.rfind(':');
    if (nColon == std::string::npos)
        return strBase;

    std::string strArea;
    if (m_nAreaIndex == -10)
    {
        strArea = "Whole map, ";
    }
    else if (m_nAreaIndex >= 0)
    {
        // The area names come from the asset library of the owning generator's model.
        const CGenerator* pGenerator = dynamic_cast<const CGenerator*>(GetContainer());
        if (pGenerator != nullptr && pGenerator->GetTreeModel() != nullptr)
        {
            std::vector<std::string> vAreas;
            GetMaterialUvAreas(pGenerator->GetTreeModel()->GetAssets(), m_nMaterialId, vAreas);
            // The index may outlive the area it pointed to; the label then leaves the area out.
            if (static_cast<size_t>(m_nAreaIndex) < vAreas.size())
                strArea = vAreas[static_cast<size_t>(m_nAreaIndex)] + ", ";
        }
    }
    std::string strPlacement;
    if (m_eVSetting == 0)
        strPlacement = "Anywhere";
    else if (m_eVSetting == 1)
        strPlacement = "First";
    // A base label "Materials:Patch" with the whole map and setting 1 becomes "Materials:[Whole
    // map, First] ...".
    return strBase.substr(0, nColon + 1) + "[" + strArea + strPlacement + "] ...";
}

bool CUvPatchProperty::SaveValue(EyeXMLInterface* pXml)
{
    if (pXml == nullptr)
        return false;
    Save(pXml);
    return true;
}

bool CUvPatchProperty::LoadValue(EyeXMLInterface* pXml)
{
    if (pXml == nullptr)
        return false;
    Load(pXml);
    return true;
}

void CUvPatchProperty::SetVSetting(int32_t eVSetting)
{
    m_eVSetting = eVSetting;
    Touch();
}

void CUvPatchProperty::Touch()
{
    // Flipping guarantees a different value even when the same setting is stored again.
    SetReal(GetValue().GetFloat() > 0.0f ? 0.0 : 1.0);
    Refresh();
}

void CUvPatchProperty::Save(EyeXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    pXml->WriteInt("m_eVSetting", m_eVSetting);
    pXml->WriteInt("m_nAreaIndex", m_nAreaIndex);
}

void CUvPatchProperty::Load(EyeXMLInterface* pXml)
{
    if (pXml == nullptr)
        return;
    m_eVSetting = pXml->ReadInt("m_eVSetting", 0);
    // Missing entries fall back to "Anywhere" and the whole map.
    m_nAreaIndex = pXml->ReadInt("m_nAreaIndex", -10);
    Touch();
}

CUvPatchProperty* AddUvPatchProperty(EyePropertyContainer* pContainer, const std::string& strName)
{
    if (pContainer == nullptr)
        return nullptr;
    CUvPatchProperty* pProperty = new CUvPatchProperty(strName, pContainer);
    if (!pContainer->AddProperty(pProperty))
    {
        // A refused property is disposed of through the container, so the caller gets null and
        // nothing to free.
        pContainer->DeleteProperty(pProperty);
        return nullptr;
    }
    return pProperty;
}
