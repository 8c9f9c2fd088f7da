// Assets dropped on a force in the viewport.

#include "model/graph/ForceObject.h"

#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"

// Turns an asset drop into property edits under one undo entry, requested before the first write;
// a property that is not found is skipped.
void CForceObject::OnMaterialDropped(int32_t nMaterial)
{
    if (GetForceType() != eForceGeometry)
        return;
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "dropped material", false);
    if (EyeProperty* pMaterial = FindProperty("Mesh:Material:Material"))
        pMaterial->SetInt(nMaterial);
    if (EyeProperty* pInclude = FindProperty("Mesh:Include in model"))
        pInclude->SetBool(true);
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(false, false);
}

void CForceObject::OnMeshDropped(int32_t nMesh)
{
    // Properties exist whatever the type, so without this test a drop on a Magnet would add an
    // undo entry and overwrite its mesh ID.
    if (GetForceType() != eForceGeometry)
        return;
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(this, "dropped mesh", false);
    if (EyeProperty* pMesh = FindProperty("Mesh:Mesh"))
        pMesh->SetInt(nMesh);
}
