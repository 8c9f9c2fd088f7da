#pragma once
// The UV-patch column of a generator's material list (property type 23): which part of the row
// material's texture a node maps onto (the whole texture, any of its UV areas, or one area) and
// where along the geometry the material may be placed ("Anywhere" or "First"). Its own Real value is
// no setting: it toggles between 0 and 1 on every change so that the owning generator sees a change.

#include "eye/EyeProperty.h"

#include <string>

class EyePropertyContainer;
class EyeXMLInterface;

class CUvPatchProperty : public EyeProperty
{
  public:
    CUvPatchProperty(const std::string& strName, EyePropertyContainer* pContainer);
    ~CUvPatchProperty() override;

    // "<base label up to its last colon>:[<area>, <placement>] ..." (the base label without a colon).
    std::string GetLabel() const override;
    // "m_eVSetting" and "m_nAreaIndex" at the cursor of the property's record.
    bool SaveValue(EyeXMLInterface* pXml) override;
    bool LoadValue(EyeXMLInterface* pXml) override;

    // Stores the material id of the row (not saved).
    void SetMaterialId(int32_t nMaterialId) { m_nMaterialId = nMaterialId; }
    void SetVSetting(int32_t eVSetting);
    // Toggles the Real value between 0 and 1 and reads it back, which brings the owner up to date.
    void Touch();
    void Save(EyeXMLInterface* pXml);
    void Load(EyeXMLInterface* pXml);

    int32_t m_nMaterialId = 0;
    // 0 "Anywhere", 1 "First".
    int32_t m_eVSetting = 0;
    // -10 the whole texture, -9 any UV area of the material, n >= 0 the material's area n.
    int32_t m_nAreaIndex = -10;
};

// Creates a UV-patch property with the name on the object's container; null when it is refused.
CUvPatchProperty* AddUvPatchProperty(EyePropertyContainer* pContainer, const std::string& strName);
