#include "eye/EyeTransform.h"
#include "eye/EyeProperty.h"
#include "eye/EyeSysApp.h"

namespace
{
struct STransformPropertyDef
{
    const char* szName;
    int32_t eType;
};

// In table order (EyeTransform::ETransformProperty).
constexpr STransformPropertyDef c_aTransformProperties[EyeTransform::eTransformPropertyCount] = {
    {"Transform:Translation:X", EyeProperty::eReal},
    {"Transform:Translation:Y", EyeProperty::eReal},
    {"Transform:Translation:Z", EyeProperty::eReal},
    {"Transform:Translation:Reset translation", EyeProperty::eBoolean},
    {"Transform:Rotation:Axis X", EyeProperty::eReal},
    {"Transform:Rotation:Axis Y", EyeProperty::eReal},
    {"Transform:Rotation:Axis Z", EyeProperty::eReal},
    {"Transform:Rotation:Angle", EyeProperty::eReal},
    {"Transform:Rotation:Reset rotation", EyeProperty::eBoolean},
    {"Transform:Scale:X", EyeProperty::eReal},
    {"Transform:Scale:Y", EyeProperty::eReal},
    {"Transform:Scale:Z", EyeProperty::eReal},
    {"Transform:Scale:Uniform", EyeProperty::eReal},
    {"Transform:Scale:Reset scaling", EyeProperty::eBoolean},
};

// The value properties whose change means the matrix must be rebuilt (the resets do not count).
constexpr EyeTransform::ETransformProperty c_aMatrixValues[] = {
    EyeTransform::eTranslationX,  EyeTransform::eTranslationY,  EyeTransform::eTranslationZ,
    EyeTransform::eScaleX,        EyeTransform::eScaleY,        EyeTransform::eScaleZ,
    EyeTransform::eScaleUniform,  EyeTransform::eRotationAxisX, EyeTransform::eRotationAxisY,
    EyeTransform::eRotationAxisZ, EyeTransform::eRotationAngle,
};

void RecordUndo(EyeTransform* pObject, const char* szAction)
{
    if (g_pSysApp != nullptr)
        g_pSysApp->AddUndo(pObject, szAction, false);
}

float Determinant3(const EyeMatrix4& m)
{
    return m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
           m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
           m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
}

float RowLength3(const EyeMatrix4& m, int nRow)
{
    return EyeVec3(m(nRow, 0), m(nRow, 1), m(nRow, 2)).Length();
}
} // namespace

EyeTransform::EyeTransform() = default;

EyeTransform::~EyeTransform() = default;

void EyeTransform::Compute()
{
    if (m_bMatrixDirty || !m_pTransformProperties)
        return;
    for (ETransformProperty eValue : c_aMatrixValues)
    {
        EyeProperty* pProperty = m_pTransformProperties[eValue];
        if (pProperty != nullptr && pProperty->IsModified())
        {
            m_bMatrixDirty = true;
            return;
        }
    }
}

void EyeTransform::OnPropertyChanged(EyeProperty* pProperty)
{
    if (pProperty == nullptr || !m_pTransformProperties)
        return;
    // The undo step keeps the state from before the reset.
    if (pProperty == m_pTransformProperties[eResetTranslation])
    {
        RecordUndo(this, "reset translation");
        SetTransformValue(eTranslationX, 0.0f);
        SetTransformValue(eTranslationY, 0.0f);
        SetTransformValue(eTranslationZ, 0.0f);
    }
    else if (pProperty == m_pTransformProperties[eResetRotation])
    {
        RecordUndo(this, "reset rotation");
        SetTransformValue(eRotationAxisX, 0.0f);
        SetTransformValue(eRotationAxisY, 0.0f);
        SetTransformValue(eRotationAxisZ, 1.0f);
        SetTransformValue(eRotationAngle, 0.0f);
    }
    else if (pProperty == m_pTransformProperties[eResetScaling])
    {
        RecordUndo(this, "reset scaling");
        SetTransformValue(eScaleX, 1.0f);
        SetTransformValue(eScaleY, 1.0f);
        SetTransformValue(eScaleZ, 1.0f);
        SetTransformValue(eScaleUniform, 1.0f);
    }
    else
        return;
    m_bMatrixDirty = true;
}

bool EyeTransform::IsDrivingProperty(EyeProperty* pProperty)
{
    if (pProperty == nullptr || !m_pTransformProperties)
        return false;
    return pProperty == m_pTransformProperties[eResetTranslation] ||
           pProperty == m_pTransformProperties[eResetRotation] ||
           pProperty == m_pTransformProperties[eResetScaling];
}

std::string EyeTransform::GetPropertyDescription(EyeProperty* /*pProperty*/)
{
    return std::string();
}

bool EyeTransform::IsManipulable()
{
    return true;
}

void EyeTransform::OnTransformChanged(bool /*bFromParent*/) {}

bool EyeTransform::HasTransform()
{
    return true;
}

bool EyeTransform::RecordsManipulationUndo()
{
    return true;
}

void EyeTransform::CreateTransformProperties(bool bTranslation, bool bRotation, bool bScale)
{
    if (!bTranslation && !bRotation && !bScale)
        return;
    if (!m_pTransformProperties)
    {
        m_pTransformProperties = std::make_unique<EyeProperty*[]>(eTransformPropertyCount);
        for (int i = 0; i < eTransformPropertyCount; ++i)
            m_pTransformProperties[i] = nullptr;
    }
    auto CreateGroup = [this](int nFirst, int nLast)
    {
        for (int i = nFirst; i <= nLast; ++i)
        {
            if (m_pTransformProperties[i] == nullptr)
                m_pTransformProperties[i] =
                    CreateProperty(c_aTransformProperties[i].szName, c_aTransformProperties[i].eType, true);
        }
    };
    if (bTranslation)
        CreateGroup(eTranslationX, eResetTranslation);
    if (bRotation)
    {
        CreateGroup(eRotationAxisX, eResetRotation);
        SetRotation(EyeVec3(0.0f, 0.0f, 1.0f), 0.0f);
    }
    if (bScale)
    {
        CreateGroup(eScaleX, eResetScaling);
        SetTransformValue(eScaleX, 1.0f);
        SetTransformValue(eScaleY, 1.0f);
        SetTransformValue(eScaleZ, 1.0f);
        SetTransformValue(eScaleUniform, 1.0f);
        m_bMatrixDirty = true;
        OnTransformChanged(false);
    }
    m_bMatrixDirty = true;
}

void EyeTransform::GetMatrix(EyeMatrix4& rMatrix)
{
    EnsureMatrix();
    if (!m_pMatrix)
        return;
    if (IsDirty())
    {
        Update();
        m_bMatrixDirty = true;
    }
    if (m_bMatrixDirty)
    {
        RebuildMatrix();
        m_bMatrixDirty = false;
    }
    rMatrix = *m_pMatrix;
}

EyeVec3 EyeTransform::GetTranslation()
{
    if (!HasTranslationProperties())
        return EyeVec3(0.0f, 0.0f, 0.0f);
    return EyeVec3(GetTransformValue(eTranslationX, 0.0f), GetTransformValue(eTranslationY, 0.0f),
                   GetTransformValue(eTranslationZ, 0.0f));
}

EyeAxisAngle EyeTransform::GetRotation()
{
    EyeAxisAngle cRotation;
    if (!HasRotationProperties())
    {
        cRotation.vAxis = EyeVec3(1.0f, 0.0f, 0.0f);
        cRotation.fAngle = 0.0f;
        return cRotation;
    }
    cRotation.vAxis =
        EyeVec3(GetTransformValue(eRotationAxisX, 0.0f), GetTransformValue(eRotationAxisY, 0.0f),
                GetTransformValue(eRotationAxisZ, 0.0f));
    cRotation.vAxis.Normalize();
    cRotation.fAngle = GetTransformValue(eRotationAngle, 0.0f);
    return cRotation;
}

EyeVec3 EyeTransform::GetScale()
{
    if (!HasScaleProperties())
        return EyeVec3(1.0f, 1.0f, 1.0f);
    const float fUniform = GetTransformValue(eScaleUniform, 1.0f);
    return EyeVec3(GetTransformValue(eScaleX, 1.0f) * fUniform, GetTransformValue(eScaleY, 1.0f) * fUniform,
                   GetTransformValue(eScaleZ, 1.0f) * fUniform);
}

void EyeTransform::SetTranslation(const EyeVec3& vTranslation)
{
    if (!HasTranslationProperties())
        return;
    SetTransformValue(eTranslationX, vTranslation.x);
    SetTransformValue(eTranslationY, vTranslation.y);
    SetTransformValue(eTranslationZ, vTranslation.z);
    m_bMatrixDirty = true;
    OnTransformChanged(false);
}

void EyeTransform::SetRotation(const EyeVec3& vAxis, float fAngle)
{
    if (!HasRotationProperties())
        return;
    EyeVec3 vUnit = vAxis;
    if (vUnit.Normalize() == 0.0f)
        vUnit = EyeVec3(1.0f, 0.0f, 0.0f);
    SetTransformValue(eRotationAxisX, vUnit.x);
    SetTransformValue(eRotationAxisY, vUnit.y);
    SetTransformValue(eRotationAxisZ, vUnit.z);
    SetTransformValue(eRotationAngle, fAngle);
    m_bMatrixDirty = true;
    OnTransformChanged(false);
}

void EyeTransform::SetScale(const EyeVec3& vScale)
{
    if (!HasScaleProperties())
        return;
    SetTransformValue(eScaleX, vScale.x);
    SetTransformValue(eScaleY, vScale.y);
    SetTransformValue(eScaleZ, vScale.z);
    SetTransformValue(eScaleUniform, 1.0f);
    m_bMatrixDirty = true;
    OnTransformChanged(false);
}

void EyeTransform::SetFromMatrix(const EyeMatrix4& cMatrix)
{
    EnsureMatrix();
    if (!m_pMatrix)
        return;
    *m_pMatrix = cMatrix;

    if (HasScaleProperties())
    {
        const float a = RowLength3(cMatrix, 0);
        const float b = RowLength3(cMatrix, 1);
        const float c = RowLength3(cMatrix, 2);
        // The uniform factor is the smallest length, except that ties fall through to the third.
        float u;
        if (a < b && a < c)
            u = a;
        else if (a > b && b < c)
            u = b;
        else
            u = c;
        // With a collapsed axis the lengths themselves are the factors and the uniform value stays
        // at 1, so that the product still gives the row lengths.
        if (u != 0.0f)
        {
            SetScale(EyeVec3(a / u, b / u, c / u));
            SetTransformValue(eScaleUniform, u);
        }
        else
            SetScale(EyeVec3(a, b, c));
    }

    if (HasTranslationProperties())
    {
        SetTransformValue(eTranslationX, cMatrix(3, 0));
        SetTransformValue(eTranslationY, cMatrix(3, 1));
        SetTransformValue(eTranslationZ, cMatrix(3, 2));
    }

    EyeMatrix4 cRotation = cMatrix;
    cRotation.Orthonormalize();
    const float fDeterminant = Determinant3(cMatrix);
    if (fDeterminant == 0.0f)
    {
        // A collapsed axis gets a unit direction so that the rows span a rotation again.
        for (int nRow = 0; nRow < 3; ++nRow)
        {
            if (cMatrix(nRow, 0) == 0.0f && cMatrix(nRow, 1) == 0.0f && cMatrix(nRow, 2) == 0.0f)
                cRotation(nRow, nRow) = 1.0f;
        }
        cRotation.Orthonormalize();
    }
    else if (fDeterminant < 0.0f)
    {
        for (int nRow = 0; nRow < 3; ++nRow)
            for (int nColumn = 0; nColumn < 4; ++nColumn)
                cRotation(nRow, nColumn) = -cRotation(nRow, nColumn);
    }
    const EyeAxisAngle cAxisAngle = cRotation.ToAxisAngle();
    SetRotation(cAxisAngle.vAxis, cAxisAngle.fAngle);

    OnTransformChanged(false);
}

void EyeTransform::EnsureMatrix()
{
    if (!m_pMatrix && HasTransform())
        m_pMatrix = std::make_unique<EyeMatrix4>();
}

void EyeTransform::RebuildMatrix()
{
    if (!m_bMatrixDirty || !m_pMatrix)
        return;
    m_bMatrixDirty = false;

    EyeMatrix4 cMatrix;
    cMatrix.SetTranslation(EyeVec3(GetTransformValue(eTranslationX, 0.0f),
                                   GetTransformValue(eTranslationY, 0.0f),
                                   GetTransformValue(eTranslationZ, 0.0f)));
    // GetRotation's rule, except that a zero axis is passed on as it is.
    EyeVec3 vAxis(1.0f, 0.0f, 0.0f);
    float fAngle = 0.0f;
    if (HasRotationProperties())
    {
        vAxis = EyeVec3(GetTransformValue(eRotationAxisX, 0.0f), GetTransformValue(eRotationAxisY, 0.0f),
                        GetTransformValue(eRotationAxisZ, 0.0f));
        vAxis.Normalize();
        fAngle = GetTransformValue(eRotationAngle, 0.0f);
    }
    cMatrix.RotateAxis(vAxis, fAngle);
    const EyeVec3 vScale = GetScale();
    for (int nRow = 0; nRow < 3; ++nRow)
        for (int nColumn = 0; nColumn < 4; ++nColumn)
            cMatrix(nRow, nColumn) *= vScale[nRow];
    *m_pMatrix = cMatrix;
    OnTransformChanged(false);
}

EyeProperty* EyeTransform::GetTransformProperty(ETransformProperty eProperty) const
{
    if (!m_pTransformProperties || eProperty < 0 || eProperty >= eTransformPropertyCount)
        return nullptr;
    return m_pTransformProperties[eProperty];
}

float EyeTransform::GetTransformValue(ETransformProperty eProperty, float fDefault)
{
    EyeProperty* pProperty = GetTransformProperty(eProperty);
    return pProperty != nullptr ? static_cast<float>(pProperty->GetReal()) : fDefault;
}

void EyeTransform::SetTransformValue(ETransformProperty eProperty, float fValue)
{
    if (EyeProperty* pProperty = GetTransformProperty(eProperty))
        pProperty->SetReal(fValue);
}

bool EyeTransform::HasTranslationProperties() const
{
    return GetTransformProperty(eTranslationX) != nullptr;
}

bool EyeTransform::HasRotationProperties() const
{
    return GetTransformProperty(eRotationAxisX) != nullptr;
}

bool EyeTransform::HasScaleProperties() const
{
    return GetTransformProperty(eScaleX) != nullptr;
}

bool EyeRayPlaneIntersect(const float afPlane[4], const EyeVec3& vOrigin, const EyeVec3& vDirection,
                          EyeVec3& vPoint, float& fDistance)
{
    const EyeVec3 vNormal(afPlane[0], afPlane[1], afPlane[2]);
    const float fDenominator = vNormal.Dot(vDirection);
    if (fDenominator == 0.0f)
        return false;
    const float t = -(vNormal.Dot(vOrigin) + afPlane[3]) / fDenominator;
    fDistance = t;
    if (!(t > 0.0f))
        return false;
    vPoint = vOrigin + vDirection * t;
    return true;
}
