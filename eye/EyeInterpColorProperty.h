#pragma once
#include "eye/EyeProperty.h"

struct EyeInterpColorPropertyDef;

// A colour with three companion properties in the same container: name + ":High color",
// name + ":Low color" (Color) and name + ":Interpolation" (Real). Created through
// EyePropertyContainer::CreateProperty with type 10; its own type is 9 (Color).
class EyeInterpColorProperty : public EyeProperty
{
  public:
    EyeInterpColorProperty(const std::string& strName, EyePropertyContainer* pContainer, bool bPersistent);
    ~EyeInterpColorProperty() override;

    // Renames the owner, then the companions (":High Color", ":Low Color", ":Interpolation").
    bool SetName(const std::string& strName) override;
    // The value of the ":Interpolation" companion.
    double GetReal() override;
    // True when the owner or a companion is modified.
    bool IsModified() override;

    // Deletes the three companions through the container; run before the owner is deleted.
    void DeleteChildren();

  private:
    EyeInterpColorPropertyDef* m_pDef;
};
