#pragma once
#include "eye/EyeGuid.h"
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

class EyeTexture;

// Root of every framework object and property: an optional name.
class EyeBase
{
  public:
    EyeBase() = default;
    EyeBase(const EyeBase&) = delete;
    EyeBase& operator=(const EyeBase&) = delete;

    virtual ~EyeBase();
    // A copy of the name, or "undefined" when none is set.
    virtual std::string GetName() const;
    // Replaces the name with the characters up to the first NUL; an empty text removes it.
    virtual bool SetName(const std::string& strName);
    // Called before an object or property is deleted.
    virtual void Release();
    // Tells a display system that an object is about to disappear.
    virtual void OnObjectRemoved(EyeBase* pObject);
    // Tells a display system that the selection changed.
    virtual void OnSelectionChanged();

    // True when a name is stored (GetName answers "undefined" otherwise).
    bool HasName() const { return m_szName != nullptr; }
    // Whether a name is stored and equals strName, without making a copy of it: the answer of
    // HasName() && GetName() == strName for a class that keeps the stored name as its name.
    bool HasStoredName(const std::string& strName) const { return m_szName != nullptr && strName == m_szName; }

  protected:
    char* m_szName = nullptr;
};

// A framework object with an identity (a GUID from the application object), a selected flag,
// an on/off flag and the object message output.
class EyeSandboxIcon : public EyeBase
{
  public:
    // Takes a new GUID from the registered application object (g_pSysApp must exist).
    EyeSandboxIcon();

    virtual void InitResources();
    virtual void ReleaseResources();
    virtual void ApplyDrawColor();
    virtual EyeTexture* GetIconTexture();
    virtual std::string GetTypeName() const;
    // Four floats, RGBA.
    virtual const float* GetColor();
    virtual void SetSelected(bool bSelected);
    virtual bool IsEnabled() const;
    virtual void SetEnabled(bool bEnabled);
    // False: the command is not handled.
    virtual bool ExecuteCommand(const std::string& strName, const std::vector<int32_t>& vArguments);
    virtual const std::vector<std::string>& GetCommandNames();

    bool IsSelected() const { return m_bSelected; }
    // Flips the flag directly, without the SetSelected override.
    void ToggleSelected() { m_bSelected = !m_bSelected; }

    // "<error>" / "<warning>" + name [+ " - " + formatted text] + "\n" + "<flush>".
    void ReportError(const char* szFormat, ...) __attribute__((format(printf, 2, 3)));
    void ReportWarning(const char* szFormat, ...) __attribute__((format(printf, 2, 3)));

    // The object's identity; documents and undo snapshots read and replace it directly.
    EyeGuid m_guid;

  protected:
    uint8_t m_bSelected : 1;
    uint8_t m_bEnabled : 1;
    uint8_t m_uSpareFlags : 6;

  private:
    void Report(const char* szTag, const char* szFormat, va_list args);
};
