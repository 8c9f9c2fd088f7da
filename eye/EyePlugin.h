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
