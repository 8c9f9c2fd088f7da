#pragma once
#include "eye/EyeObject.h"

class EyeMasterXMLInterface;
class EyeXMLInterface;

// The class identity every concrete object supplies and the document hooks.
class EyePlugin : public EyeSandboxIcon
{
  public:
    // Answers GetClassName.
    std::string GetTypeName() const override;

    // A constant 16-byte identifier of the concrete class.
    virtual EyeGuid GetClassGuid() const = 0;
    // The concrete class's name ("TreeModel" ...).
    virtual std::string GetClassName() const = 0;
    virtual std::string GetHelpFile() const;
    // True keeps the idle loop scheduling frames.
    virtual bool IsAnimating();
    // Write / read the object's own record at the document cursor.
    virtual void Save(EyeMasterXMLInterface* pXml);
    virtual void Load(EyeMasterXMLInterface* pXml);
};

// A GUID as a base64 blob (24 characters) in the child element strName of the cursor.
bool EyeWriteGuid(EyeXMLInterface* pXml, const std::string& strName, const EyeGuid& guid);
// Reads a GUID written by EyeWriteGuid. A missing element answers false; an element that does not
// decode to 16 bytes is reported. In both cases guid is left unchanged.
bool EyeReadGuid(EyeXMLInterface* pXml, const std::string& strName, EyeGuid& guid);
