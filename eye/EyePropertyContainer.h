#pragma once
#include "eye/EyePlugin.h"
#include <cstdint>
#include <string>
#include <vector>

class EyeProperty;
class EyeMultiProperty;
class EyeXMLInterface;

// An object that owns properties in an ordered list and turns their changes into recomputation:
// a changed value marks the container dirty and Compute runs once before any property is next
// read; a driving property runs OnPropertyChanged at once instead.
class EyePropertyContainer : public EyePlugin
{
  public:
    EyePropertyContainer();
    // Deletes every property without any change report reaching the container.
    ~EyePropertyContainer() override;

    // Passes Release to every property in list order.
    void Release() override;

    // Recomputes the object from its properties; run through Update or the model's compute.
    virtual void Compute();
    // Runs at once when a driving property changed.
    virtual void OnPropertyChanged(EyeProperty* pProperty);
    virtual bool AddProperty(EyeProperty* pProperty);
    virtual void DeleteProperty(EyeProperty* pProperty);
    virtual std::string GetPropertyDescription(EyeProperty* pProperty);
    // The file-dialog filter for a Filename property.
    virtual std::string GetFileFilter(EyeProperty* pProperty);
    // True: changes of the property run OnPropertyChanged instead of dirtying the container;
    // documents do not store it.
    virtual bool IsDrivingProperty(EyeProperty* pProperty);
    virtual bool IsPropertyVisible(EyeProperty* pProperty);
    virtual uint32_t GetDefaultColor();

    // Creation: type 10 ("Interpolated Color") makes an EyeInterpColorProperty.
    EyeProperty* CreateProperty(const std::string& strName, int32_t eType, bool bPersistent);
    EyeMultiProperty* CreateMultiProperty(const std::string& strName,
                                          const std::vector<std::string>& vColumnSuffixes,
                                          const std::vector<int32_t>& vColumnTypes, bool bPersistent);
    // One column named ":" + the last part of the name + " %d".
    EyeMultiProperty* CreateIndexedMultiProperty(const std::string& strName, int32_t eType, bool bPersistent);

    // Lookup: the first property whose name (or label) matches exactly; null when none.
    EyeProperty* FindProperty(const std::string& strName) const;
    EyeProperty* FindPropertyByLabel(const std::string& strLabel) const;
    EyeProperty* GetProperty(size_t nIndex) const { return m_vProperties[nIndex]; }
    size_t GetPropertyCount() const { return m_vProperties.size(); }
    // A copy of the list; sorted by name (byte order) when asked.
    void GetProperties(std::vector<EyeProperty*>& vProperties, bool bSorted) const;
    // No property other than pProperty has exactly this name.
    bool IsNameFree(const EyeProperty* pProperty, const std::string& strName) const;

    void MoveProperty(EyeProperty* pProperty, int nIndex);

    // Reasons: EyeProperty::eValueChanged, eStructureChanged, ePropagate (bits).
    void DispatchChange(uint32_t uReasons, EyeProperty* pProperty);
    void MarkDirty() { m_bDirty = 1; }
    void ClearDirty() { m_bDirty = 0; }
    bool IsDirty() const { return m_bDirty; }
    bool IsBeingDestroyed() const { return m_bBeingDestroyed; }
    // Runs Compute now, then clears the dirty flag and every property's modified flag.
    void Update();

    // Document form of the properties at the cursor of the object's record: a "Properties" element
    // holding, in list order, one record per persistent property that is not driving:
    // "SplineProperty" for curve properties, "UvPatchProperty" for UV-patch properties, "Property"
    // otherwise, each with "Name", "MultiPropertyChildren" for tables, then EyeProperty::SaveValue.
    // The cursor ends where it started.
    bool SaveProperties(EyeXMLInterface* pXml);
    // Reads a "Properties" element at the cursor: each record's property is found by name, tables
    // get their row count first, and records whose property appears only later (cells of rows
    // added meanwhile) are read in a second pass; interpolated colours are set last. Records of
    // unknown properties are skipped. False when there is no "Properties" element.
    bool LoadProperties(EyeXMLInterface* pXml);

  protected:
    std::vector<EyeProperty*> m_vProperties;
    uint8_t m_bDirty : 1;
    uint8_t m_bUpdating : 1;
    uint8_t m_bFlag2 : 1;
    uint8_t m_bBeingDestroyed : 1;
    uint8_t m_uSpareFlags : 4;
    // The driving property whose change the handler is running on: deleting it only takes it off
    // the list, and the dispatch deletes it once the handler has returned.
    EyeProperty* m_pDispatchedProperty = nullptr;
    bool m_bDeleteDispatched = false;
};
