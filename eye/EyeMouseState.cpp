#include "eye/EyeMouseState.h"
#include "eye/EyeSysApp.h"
#include <cmath>

class EyeMouseStateDef
{
  public:
    bool m_abButtons[3] = {false, false, false};
    EyeVec2 m_vPosition;
    int32_t m_anValues[2] = {0, 0};
    int32_t m_nCurrentButton = 4;
};

EyeMouseState::EyeMouseState() : m_aucFlags{0, 0}, m_pDef(new EyeMouseStateDef) {}

EyeMouseState::~EyeMouseState()
{
    delete m_pDef;
}

EyeMouseState::EyeMouseState(const EyeMouseState& cOther) : EyeMouseState()
{
    Assign(cOther);
}

EyeMouseState& EyeMouseState::operator=(const EyeMouseState& cOther)
{
    Assign(cOther);
    return *this;
}

void EyeMouseState::SetPosition(const EyeVec2& vPosition)
{
    m_pDef->m_vPosition = vPosition;
}

EyeVec2 EyeMouseState::GetPosition() const
{
    return m_pDef->m_vPosition;
}

int32_t EyeMouseState::GetX() const
{
    return static_cast<int32_t>(std::trunc(m_pDef->m_vPosition.x));
}

int32_t EyeMouseState::GetY() const
{
    return static_cast<int32_t>(std::trunc(m_pDef->m_vPosition.y));
}

void EyeMouseState::SetButton(int nButton, bool bDown)
{
    if (nButton >= 0 && nButton < 3)
        m_pDef->m_abButtons[nButton] = bDown;
}

bool EyeMouseState::IsButtonDown(int nButton) const
{
    return nButton >= 0 && nButton < 3 && m_pDef->m_abButtons[nButton];
}

void EyeMouseState::SetMode(int32_t nButton)
{
    m_pDef->m_nCurrentButton = nButton;
}

int32_t EyeMouseState::GetMode() const
{
    return m_pDef->m_nCurrentButton;
}

void EyeMouseState::SetUserValue(int nIndex, int32_t nValue)
{
    if (nIndex >= 0 && nIndex < 2)
        m_pDef->m_anValues[nIndex] = nValue;
}

int32_t EyeMouseState::GetUserValue(int nIndex) const
{
    return nIndex >= 0 && nIndex < 2 ? m_pDef->m_anValues[nIndex] : 0;
}

void EyeMouseState::Assign(const EyeMouseState& cOther)
{
    if (&cOther == this)
        return;
    m_aucFlags[0] = cOther.m_aucFlags[0];
    m_aucFlags[1] = cOther.m_aucFlags[1];
    *m_pDef = *cOther.m_pDef;
}

bool EyeMouseState::IsNavigating(int32_t nKind) const
{
    return g_pSysApp != nullptr && g_pSysApp->IsNavigating(nKind);
}
