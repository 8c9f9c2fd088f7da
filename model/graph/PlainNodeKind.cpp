/*
 * Answers the identity questions of a node kind from the record GetIdentity supplies, and the
 * property questions with empty collections. A derived kind therefore only has to provide its
 * identity and the instance operations.
 */
#include "model/graph/PlainNodeKind.h"

#include "model/graph/NodeKindSupport.h"

EyeGuid CPlainNodeKind::GetClassGuid() const
{
    return EyeGuid::FromBytes(GetIdentity().m_aClassGuid);
}

std::string CPlainNodeKind::GetClassName() const
{
    return GetIdentity().m_szTypeKey;
}

std::string CPlainNodeKind::GetTypeName() const
{
    return GetIdentity().m_szTypeKey;
}

EyeGuid CPlainNodeKind::GetKindGuid() const
{
    return EyeGuid::FromBytes(GetIdentity().m_aGeneratorGuid);
}

CNode** CPlainNodeKind::CreateInstanceArray(int32_t nCount)
{
    // The element factory passes no generator, so instances made for an array start without one.
    return MakeNodeArray(nCount, [this, nCount] { return CreateInstance(nCount, nullptr); });
}

const std::vector<std::string>& CPlainNodeKind::GetRandomSeedNames()
{
    static const std::vector<std::string> s_vNone;
    return s_vNone;
}

TPropertyRecords& CPlainNodeKind::GetPropertyRecords()
{
    // A reference is returned, so the object must outlive the call. It is shared by all plain
    // kinds and writable: a record added through one would appear in the others.
    static TPropertyRecords s_vNone;
    return s_vNone;
}

const std::vector<int32_t>& CPlainNodeKind::GetPropertyOrder()
{
    static const std::vector<int32_t> s_vNone;
    return s_vNone;
}

TPropertyRecordMap& CPlainNodeKind::GetPropertyRecordMap()
{
    static TPropertyRecordMap s_mapNone;
    return s_mapNone;
}

bool CPlainNodeKind::AttachChild(float, float, int32_t, EyeVec3&, EyeMatrix3&, EyeMatrix3&, float&, float&,
                                 void*, uint32_t, CGenerator*, bool)
{
    return false;
}
