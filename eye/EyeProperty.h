#pragma once
#include "eye/EyeObject.h"
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class EyePropertyContainer;
class EyeXMLInterface;

// The 4-byte value of a property, read and written as a bool (low byte), an int32, a float32 or
// a packed colour (red in the lowest byte, alpha in the highest). Compared as raw bits.
struct EyePropertyValue
{
    EyePropertyValue() = default;
    // Boolean false, Color 0xFFFFFFFF (opaque white), every other type 0.
    explicit EyePropertyValue(int32_t eType);

    bool GetBool() const { return (m_uBits & 0xFFu) != 0; }
    int32_t GetInt() const;
    float GetFloat() const;
    uint32_t GetColor() const { return m_uBits; }

    void SetBool(bool bValue) { m_uBits = bValue ? 1u : 0u; }
    void SetInt(int32_t nValue);
    // A double argument is narrowed to float.
    void SetFloat(double dValue);
    void SetColor(uint32_t uColor) { m_uBits = uColor; }

    friend bool operator==(const EyePropertyValue& a, const EyePropertyValue& b)
    {
        return a.m_uBits == b.m_uBits;
    }
    friend bool operator!=(const EyePropertyValue& a, const EyePropertyValue& b)
    {
        return a.m_uBits != b.m_uBits;
    }

    uint32_t m_uBits = 0;
};

// The choice list of an Integer property. Index mode (values empty): the value is a position in
// names. Value mode: the value is one of values, named by the name at the same position.
struct EyePropertyChoices
{
    std::vector<std::string> names;
    std::vector<int32_t> values;
    // Values a document may hold that no entry offers (a style kept for old files): a read keeps them
    // instead of falling back to the first entry, and the text form names them.
    std::vector<std::string> unlistedNames;
    std::vector<int32_t> unlistedValues;
};

// One named, typed, clamped value owned by a property container. Changing it notifies the
// container; reading it first lets a dirty container recompute.
class EyeProperty : public EyeBase
{
  public:
    // Type numbers (m_eType).
    enum EType : int32_t
    {
        eUninitialized = 0,
        eBoolean = 2,
        eInteger = 3,
        eReal = 4,
        eString = 6,
        eFilename = 7,
        eFolder = 8,
        eColor = 9,
        eInterpolatedColor = 10,
        eInputObject = 16,
        eDisplayObject = 17,
        eDisplaySystem = 18,
        eManipulatorObject = 19,
        eContainerObject = 20,
        // Created by the application (EyeSysApp::CreateRowProperty); the framework passes them on.
        eCurve = 22,
        eUvPatch = 23,
    };
    // Reason bits of EyePropertyContainer::DispatchChange.
    enum EChangeReason : uint32_t
    {
        eValueChanged = 1,
        eStructureChanged = 2,
        ePropagate = 4,
    };

    // Properties are made by their container (EyePropertyContainer::CreateProperty), which owns them.
    EyeProperty(const std::string& strName, EyePropertyContainer* pContainer, int32_t eType,
                bool bPersistent);
    ~EyeProperty() override;

    // Refuses a name that another property of the same container already has.
    bool SetName(const std::string& strName) override;
    // Refresh, then the float value clamped to [m_fMin, m_fMax].
    virtual double GetReal();
    // Refresh, then the raw 32-bit value.
    virtual uint32_t GetColor();
    virtual bool SetColorRGBA(float fRed, float fGreen, float fBlue, float fAlpha);
    virtual bool SetColor(uint32_t uColor);
    virtual void SetEditable(bool bEditable);
    // The label when one is set, else the name.
    virtual std::string GetLabel() const;
    virtual bool GetUIRange(double& dMin, double& dMax);
    virtual bool IsModified();
    virtual bool IsMultiProperty();
    virtual bool IsSplineProperty();
    // Document form of the value at the cursor of a property record: a "Value" element by type
    // (Boolean "true"/"false", Integer decimal, Real with nine significant digits, texts as they
    // are, Filename and Folder relative to the application's base folder and only when not empty,
    // Color as lower-case "%x"); other types write nothing. Curve and UV-patch properties write
    // their own elements here.
    virtual bool SaveValue(EyeXMLInterface* pXml);
    // Reads what SaveValue wrote; a missing "Value" keeps the value (Filename and Folder become
    // empty, as an empty path is not written).
    virtual bool LoadValue(EyeXMLInterface* pXml);

    // Readers (each refreshes first).
    bool GetBool();
    int32_t GetInt();
    std::string GetString();

    // Writers (each returns true and reports a change through NotifyChanged).
    bool SetBool(bool bValue);
    bool SetInt(int32_t nValue);
    bool SetReal(double dValue);
    // Copies the raw 32 bits without clamping.
    bool SetValue(const EyePropertyValue& value);
    // Always reports a change, even for an equal text.
    bool SetString(const std::string& strValue);

    // The range is stored as floats; the current value is not touched (readers clamp).
    void SetClamp(int32_t nMin, int32_t nMax);
    void SetClamp(float fMin, float fMax);
    // Bit 0: a lower bound is set; bit 1: an upper bound is set.
    int GetClamp(float& fMin, float& fMax) const;

    // Integer properties only; replaces both lists without a change report.
    bool SetChoices(const std::vector<std::string>& vNames, const std::vector<int32_t>& vValues = {});
    bool GetChoices(std::vector<std::string>& vNames, std::vector<int32_t>& vValues) const;
    bool HasChoices() const;
    bool HasChoiceValues() const;
    // Value mode only: values kept on reading although no entry offers them, with their names.
    bool SetUnlistedChoices(const std::vector<std::string>& vNames, const std::vector<int32_t>& vValues);
    // The name of an unlisted value; false when nValue is not one.
    bool GetUnlistedChoiceName(int32_t nValue, std::string& rstrName) const;

    // Ignored for an empty text.
    void SetLabel(const std::string& strLabel);
    bool HasLabel() const { return m_pLabel != nullptr; }
    // What the value means, in a sentence or two (with its unit where it has one), for the row's tool
    // tip; empty when none was given. An empty text clears it.
    void SetHelp(const std::string& strHelp);
    std::string GetHelp() const { return m_pHelp != nullptr ? *m_pHelp : std::string(); }
    void SetUserData(void* pUserData, int32_t nUserTag);

    // The name as GetName answers it, without a copy (valid until the name changes).
    std::string_view GetStoredName() const { return m_szName != nullptr ? m_szName : "undefined"; }
    // Null when the property has no container or its container is being destroyed.
    EyePropertyContainer* GetContainer() const;
    // "container.name", or "(no container).name".
    std::string GetFullName() const;
    int32_t GetType() const { return m_eType; }
    // The stored value as it is, without refresh or clamp.
    const EyePropertyValue& GetValue() const { return m_uValue; }
    // Integer to Real and Real to Integer only.
    void ChangeType(int32_t eType);
    // Copies type, container, value, the modified and editable bits, the choices, the label and the help.
    void Assign(const EyeProperty& other);

    static std::string GetTypeName(int32_t eType);
    static std::string ValueToText(int32_t eType, const EyePropertyValue& value, EyeProperty* pProperty);

    // The read-time refresh: keeps choice values valid and lets a dirty container compute.
    void Refresh();
    // The change report run by every writer.
    void NotifyChanged();
    // Whether the container calls this property driving.
    bool NotifyContainer();

    // Flag byte. Bit 0 and bit 5 are unused.
    uint8_t m_bFlag0 : 1;
    // The property-bar row is enabled.
    uint8_t m_bEditable : 1;
    // Value changes are reported to the container and reads refresh a dirty container.
    uint8_t m_bNotifies : 1;
    // Changed since the container last computed.
    uint8_t m_bModified : 1;
    // Re-entry guard of the read-time refresh.
    uint8_t m_bRefreshing : 1;
    uint8_t m_bFlag5 : 1;
    // Written to documents with its object.
    uint8_t m_bPersistent : 1;
    // Created as a cell of a multi-property row.
    uint8_t m_bRowCell : 1;
    // Second flag byte: the property owns child properties.
    uint8_t m_bComposite : 1;
    uint8_t m_uSpareFlags : 7;

    // Stored for the caller, never interpreted (the property bar shows the value it points to).
    void* m_pUserData = nullptr;
    int32_t m_nUserTag = 0;

    // The value the setters store for nValue or dValue: clamped to the range (NaN becomes the maximum).
    int32_t ClampInt(int32_t nValue) const;
    float ClampReal(double dValue) const;

  protected:
    EyePropertyValue m_uValue;
    EyePropertyChoices* m_pChoices = nullptr;
    EyePropertyContainer* m_pContainer = nullptr;
    float m_fMin;
    float m_fMax;
    int32_t m_eType;
    std::string* m_pLabel = nullptr;
    std::string* m_pString = nullptr;
    std::string* m_pHelp = nullptr;
};
