// Edits of the whole model by name and by factor: the command line's property edit on a generator
// named by the user, and the scaling of the whole scene.

#include "model/tree/TreeModel.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"
#include "model/graph/ForceObject.h"
#include "model/graph/Generator.h"
#include "model/graph/Node.h"
#include "model/graph/SplineProperty.h"
#include "model/tree/SceneObjectFactory.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Looks up a generator and one of its properties by exact name, turns the text into the property's
// own type and reports through the return value whether a property took it. The scene scaling is
// separate: it runs from the root node through the fan and the forces to the collision objects,
// registering objects for undo before they are scaled, and ends by marking everything dirty. Both
// work on the model's own object lists, and the scene steps that belong to other object kinds go
// through the factory table, whose entries may be null.
bool CTreeModel::SetPropertyByName(const std::string& strGenerator, const std::string& strProperty,
                                   const std::string& strValue)
{
    CGenerator* pGenerator = nullptr;
    for (CGenerator* p : m_vGenerators)
        if (p->GetName() == strGenerator)
        {
            pGenerator = p;
            break;
        }
    EyeProperty* pProperty = pGenerator != nullptr ? pGenerator->FindProperty(strProperty) : nullptr;
    bool bSet = pProperty != nullptr;
    // Curves are handled ahead of the type switch: the text replaces only the curve's value, while
    // its variance, profile and parent curves stay as they are.
    if (bSet && pProperty->IsSplineProperty())
    {
        CSplineProperty* pCurve = static_cast<CSplineProperty*>(pProperty);
        const float fValue = static_cast<float>(std::atof(strValue.c_str()));
        // Writing 0.5 to a curve that already holds 0.5 sends no notification, yet still counts as
        // set.
        if (fValue != pCurve->m_fValue || std::isnan(fValue) || std::isnan(pCurve->m_fValue))
        {
            pCurve->m_fValue = fValue;
            pCurve->NotifyChanged();
        }
    }
    else if (bSet)
    {
        switch (pProperty->GetType())
        {
        case EyeProperty::eBoolean:
            // Only the exact text "true" sets the flag; "True" or "1" clears it.
            pProperty->SetBool(strValue == "true");
            break;
        case EyeProperty::eInteger:
            // Parsing stops at the first character that is no digit, so "12.7" stores 12, and text
            // without a leading number gives 0.
            pProperty->SetInt(std::atoi(strValue.c_str()));
            break;
        case EyeProperty::eReal:
            pProperty->SetReal(static_cast<float>(std::atof(strValue.c_str())));
            break;
        case EyeProperty::eString:
        case EyeProperty::eFilename:
            pProperty->SetString(strValue);
            break;
        // Other types, colours among them, are left untouched and end in the error message below.
        default:
            bSet = false;
            break;
        }
    }
    if (!bSet)
    {
        // The command line's own output: standard output, never the console window.
        std::printf("<grovix error> Unable to set property '%s' on generator '%s'.\n", strProperty.c_str(),
                    strGenerator.c_str());
        std::fflush(stdout);
    }
    return bSet;
}

void CTreeModel::ScaleScene(double dFactor, const std::string& strUndoLabel)
{
    // Without a root node nothing is scaled, the forces and collision objects included.
    if (m_pRootNode == nullptr)
        return;
    const float fFactor = static_cast<float>(dFactor);
    CGenerator* pTree = m_pRootNode->GetGenerator();
    EyeDisplayObject* pFan = GetFanObject(m_pFan);
    if (g_pSysApp != nullptr)
    {
        g_pSysApp->AddUndo(m_pRootNode, strUndoLabel, false);
        if (pTree != nullptr)
            g_pSysApp->AddUndo(pTree, strUndoLabel, false);
        if (pFan != nullptr)
            g_pSysApp->AddUndo(pFan, strUndoLabel, false);
    }
    // The root node scales its generator's size scalar and its other sizes with its edits.
    m_pRootNode->ScalePositionEdits(fFactor, strUndoLabel);
    const SSceneObjectFactories& rFactories = GetSceneObjectFactories();
    if (m_pFan != nullptr && rFactories.m_pfnScaleFan != nullptr)
        rFactories.m_pfnScaleFan(m_pFan, fFactor);
    for (CForceObject* pForce : m_vForces)
    {
        if (g_pSysApp != nullptr)
            g_pSysApp->AddUndo(pForce, strUndoLabel, false);
        pForce->Scale(fFactor);
    }
    for (CCollisionObject* pObject : m_vCollisionObjects)
    {
        if (g_pSysApp != nullptr)
            if (EyeDisplayObject* pFramework = GetCollisionObjectObject(pObject))
                g_pSysApp->AddUndo(pFramework, strUndoLabel, false);
        if (rFactories.m_pfnScaleCollisionObject != nullptr)
            rFactories.m_pfnScaleCollisionObject(pObject, fFactor);
    }
    MarkAllDirty();
}
