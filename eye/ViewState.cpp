/*
 * Sets the three float matrices, which have no default values in the class, to identity.
 */
#include "eye/ViewState.h"

namespace
{
void SetIdentity(float* p)
{
    // Indices 0, 5, 10 and 15 form the diagonal.
    for (int i = 0; i < 16; ++i)
        p[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}
} // namespace

SViewState::SViewState()
{
    SetIdentity(m_afViewMatrix);
    SetIdentity(m_afInverseViewMatrix);
    SetIdentity(m_afProjectionMatrix);
}
