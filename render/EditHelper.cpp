/*
 * Turns the movement of an invisible scene object into edits of mesh vertices. A drag first has
 * the bound vertex edits record their undo step and then stores the current transform as the
 * reference. Each later transform change is sent on as the total difference from that reference,
 * not as a step from the previous change. Without bound edits the object reports itself inactive
 * and forwards nothing.
 */
#include "render/EditHelper.h"

#include "eye/EyeGuid.h"
#include "eye/EyeSysApp.h"
#include "model/graph/VertexEdits.h"

namespace
{
const uint8_t c_aEditHelperClassGuid[16] = {0x5f, 0xb3, 0x07, 0xe8, 0xcb, 0xcf, 0x7c, 0x4f,
                                            0xa0, 0x82, 0xd3, 0xed, 0xab, 0x5c, 0xdc, 0xa9};

// A zero axis or a zero angle skips the rotation, so the all-zero reference held before the first
// ResetReference never reaches Normalized with a zero-length vector.
EyeMatrix3 RotationMatrix(const EyeVec3& vAxis, float fDegrees)
{
    EyeMatrix3 m;
    if (vAxis.Length() > 0.0f && fDegrees != 0.0f)
        m.RotateAxisAngle(EyeAxisAngle{vAxis.Normalized(), fDegrees});
    return m;
}
} // namespace

CEditHelper::CEditHelper()
{
    SetName("Edit Helper");
    CreateTransformProperties(true, true, false);
    SetBoundingBox(EyeBounds(EyeVec3(-1.0f, -1.0f, -1.0f), EyeVec3(1.0f, 1.0f, 1.0f)));
}

CEditHelper::~CEditHelper() = default;

EyeGuid CEditHelper::GetClassGuid() const
{
    return EyeGuid::FromBytes(c_aEditHelperClassGuid);
}

std::string CEditHelper::GetClassName() const
{
    return "Edit Helper";
}

void CEditHelper::OnTransformChanged(bool bFromParent)
{
    EyeDisplayObject::OnTransformChanged(bFromParent);
    if (m_pVertexEdits == nullptr)
        return;
    const EyeVec3 vMove = GetTranslation() - m_vReferencePosition;
    const EyeAxisAngle sCurrent = GetRotation();
    // Row vectors: first undo the start rotation, then apply the current one.
    const EyeMatrix3 mReference =
        RotationMatrix(EyeVec3(m_afReferenceRotation[0], m_afReferenceRotation[1], m_afReferenceRotation[2]),
                       m_afReferenceRotation[3]);
    // With a reference of 30 degrees and a current turn of 50 about the same axis, this yields 20
    // degrees about it.
    const EyeMatrix3 mSince = RotationMatrix(sCurrent.vAxis, sCurrent.fAngle).Multiply(mReference.GetInverse());
    m_pVertexEdits->OnManipulatorMoved(vMove, mSince.ToAxisAngle());
    if (g_pSysApp != nullptr)
        g_pSysApp->RequestPropertyBarUpdate(true, false);
}

void CEditHelper::OnManipulationBegin()
{
    if (m_pVertexEdits == nullptr)
        return;
    m_pVertexEdits->RecordMoveUndo();
    ResetReference();
}

void CEditHelper::ResetReference()
{
    m_vReferencePosition = GetTranslation();
    const EyeAxisAngle s = GetRotation();
    m_afReferenceRotation[0] = s.vAxis.x;
    m_afReferenceRotation[1] = s.vAxis.y;
    m_afReferenceRotation[2] = s.vAxis.z;
    m_afReferenceRotation[3] = s.fAngle;
}

bool CEditHelper::RecordsManipulationUndo()
{
    return false;
}

bool CEditHelper::IsInactive()
{
    return m_pVertexEdits == nullptr;
}

bool CEditHelper::ContributesToBounds()
{
    return false;
}

bool CEditHelper::Supports3DRendering()
{
    return true;
}

void CEditHelper::Draw(SViewState* /*pView*/, bool /*bPicking*/) {}
