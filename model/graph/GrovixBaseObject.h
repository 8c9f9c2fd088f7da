#pragma once
// The second base of every node, generator, link and scene object: the object's identity as a
// reporter of generation messages and the questions the property bar asks about it.

#include <string>
#include <vector>

class EyeProperty;
struct SThreadMessageLists;

// The address of an object's reporter part identifies it in collected message sets; readers turn it
// back into the object with a dynamic cast.
struct SMessageReporterObject
{
    SMessageReporterObject() = default;
    SMessageReporterObject(const SMessageReporterObject&) = default;
    SMessageReporterObject& operator=(const SMessageReporterObject&) = default;
    virtual ~SMessageReporterObject();
};

// One tab button of the property bar.
struct SPropertyTab
{
    std::string m_strTabName; // text of the button ("Gen", "Spine" ...)
    std::string m_strFilter;  // "|"-separated property-group prefixes the tab shows
    std::string m_strIcon;    // icon file of the button; empty for the node kinds
    std::string m_strToolTip; // tool tip of the button
};

class CGrovixBaseObject : public SMessageReporterObject
{
  public:
    ~CGrovixBaseObject() override;

    // True puts a randomize button beside the row.
    virtual bool HasRandomizeButton(EyeProperty* pProperty);
    // Clears vTabs and fills it with the object's tabs. pContext is a generator's derived properties
    // when a generator asks its template node, null otherwise. The default adds nothing.
    virtual void GetPropertyTabs(std::vector<SPropertyTab>& vTabs, const std::vector<EyeProperty*>* pContext);
    // The object's own message lists, null when it has none.
    virtual SThreadMessageLists* GetMessageLists();
    // After a file written before version 9 was read: the object converts the wind settings that such
    // files store in their older form. The default has none.
    virtual void RecoverWindFromV8();
};
