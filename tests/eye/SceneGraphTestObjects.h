#pragma once
// Concrete scene objects and an application object that records undo steps, for the transform and
// scene-graph tests.
#include "eye/EyeDisplayObject.h"
#include "eye/EyeInput.h"
#include "eye/EyeProperty.h"
#include "support/HeadlessApp.h"
#include <string>
#include <vector>

// A display object whose answers to the overridable questions are set by the test, and which counts
// the notifications it receives.
class CTestObject : public EyeDisplayObject
{
  public:
    explicit CTestObject(const std::string& strName, bool bTransformGroups = true)
    {
        SetName(strName);
        if (bTransformGroups)
            CreateTransformProperties(true, true, true);
    }

    EyeGuid GetClassGuid() const override { return EyeGuid{0x5ce9e0b1, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}}; }
    std::string GetClassName() const override { return "TestObject"; }

    bool HasTransform() override { return m_bHasTransform; }
    bool WantsFrontOfChildList() override { return m_bWantsFront; }
    bool SkipsChildTraversal() override { return m_bSkipsChildren; }
    bool ContributesToBounds() override { return m_bContributes; }
    bool IsInactive() override { return m_bInactive; }
    void OnChildrenChanged() override { ++m_nChildrenChanged; }
    void OnTransformChanged(bool bFromParent) override
    {
        ++(bFromParent ? m_nTransformChangedFromParent : m_nTransformChanged);
        EyeDisplayObject::OnTransformChanged(bFromParent);
    }

    bool m_bHasTransform = true;
    bool m_bWantsFront = false;
    bool m_bSkipsChildren = false;
    bool m_bContributes = true;
    bool m_bInactive = false;
    int m_nChildrenChanged = 0;
    int m_nTransformChanged = 0;
    int m_nTransformChangedFromParent = 0;
};

// A generator-like input object.
class CTestInput : public EyeInput
{
  public:
    explicit CTestInput(const std::string& strName) { SetName(strName); }
    EyeGuid GetClassGuid() const override { return EyeGuid{0x5ce9e0b2, 0x1, 0x2, {1, 2, 3, 4, 5, 6, 7, 8}}; }
    std::string GetClassName() const override { return "TestInput"; }
};

// One recorded undo step: the action, the object and the stored values of its transform table at
// that moment (0 for properties that do not exist).
struct SRecordedUndo
{
    std::string strAction;
    EyeBase* pObject = nullptr;
    bool bCreated = false;
    std::vector<float> vValues;
};

// An application object that replaces the registered one while it exists: it records undo steps
// and can pretend that a document is loading.
class CRecordingApp : public CHeadlessApp
{
  public:
    // The registration only succeeds while no application object is registered.
    static CRecordingApp* Create()
    {
        EyeSysApp* pPrevious = g_pSysApp;
        g_pSysApp = nullptr;
        CRecordingApp* pApp = new CRecordingApp(pPrevious);
        return pApp;
    }
    ~CRecordingApp() override { g_pSysApp = m_pPrevious; }

    void AddUndo(EyeBase* pObject, const std::string& strActionName, bool bCreated) override
    {
        SRecordedUndo cUndo;
        cUndo.strAction = strActionName;
        cUndo.pObject = pObject;
        cUndo.bCreated = bCreated;
        // The raw stored value: reading through the property could start a compute.
        if (auto* pTransform = dynamic_cast<EyeTransform*>(pObject))
        {
            for (int i = 0; i < EyeTransform::eTransformPropertyCount; ++i)
            {
                EyeProperty* pProperty =
                    pTransform->GetTransformProperty(EyeTransform::ETransformProperty(i));
                cUndo.vValues.push_back(pProperty != nullptr ? pProperty->GetValue().GetFloat() : 0.0f);
            }
        }
        m_vUndo.push_back(cUndo);
    }
    bool IsLoadingDocument() override { return m_bLoading; }

    std::vector<SRecordedUndo> m_vUndo;
    bool m_bLoading = false;

  private:
    explicit CRecordingApp(EyeSysApp* pPrevious) : m_pPrevious(pPrevious) {}
    EyeSysApp* m_pPrevious;
};
