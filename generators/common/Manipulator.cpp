/*
 * Builds ring dials bound to node properties, which are found in two steps: the record number
 * picks an entry of the record list, whose m_nNodePropertyIndex then picks the property on the
 * node.
 */
#include "generators/common/Manipulator.h"

#include "model/graph/Node.h"

EyeProperty* FindNodeRecordRow(const CNode* pNode, const TPropertyRecords& vRecords, int32_t nRecord)
{
    // The sign is tested before the cast, since a negative number would become a huge size_t.
    if (pNode == nullptr || !pNode->m_bHasNodeProperties || nRecord < 0 ||
        static_cast<size_t>(nRecord) >= vRecords.size())
        return nullptr;
    const int32_t nIndex = vRecords[static_cast<size_t>(nRecord)].m_nNodePropertyIndex;
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= pNode->GetPropertyCount())
        return nullptr;
    return pNode->GetProperty(static_cast<size_t>(nIndex));
}

EyeProperty* FindNodeRecordRow(CNode* pNode, int32_t nRecord)
{
    return pNode != nullptr ? FindNodeRecordRow(pNode, pNode->GetPropertyRecords(), nRecord) : nullptr;
}

SManipulator MakeRingDial(CNode* pOwner, const char* szName, int32_t nRecord, const EyeVec3& vPosition,
                          const EyeMatrix3& matFrame, float fSize, float fHandleWidth, float fInnerRadius,
                          float fOuterRadius, float fStartAngle, float fEndAngle, int32_t nSegments,
                          float fDragScale)
{
    // Fields not set below keep their defaults, such as -1 for m_nValueIndex.
    SManipulator r;
    r.m_strName = szName;
    r.m_pOwner = pOwner;
    r.m_nKind = 4;
    r.m_vPosition = vPosition;
    r.m_matFrame = matFrame;
    // Null when the lookup fails; the dial is still returned, active but without a property.
    r.m_pProperty = FindNodeRecordRow(pOwner, nRecord);
    r.m_fSize = fSize;
    r.m_fHandleWidth = fHandleWidth;
    r.m_afDragScale[0] = r.m_afDragScale[1] = fDragScale;
    r.m_uActive = 1;
    r.m_fInnerRadius = fInnerRadius;
    r.m_fOuterRadius = fOuterRadius;
    r.m_fStartAngle = fStartAngle;
    r.m_fEndAngle = fEndAngle;
    r.m_nSegments = nSegments;
    return r;
}
