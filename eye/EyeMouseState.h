#pragma once
#include "eye/EyeMath.h"
#include <cstdint>

class EyeMouseStateDef;

// The mouse as hosts pass it to display systems and cameras: position in window pixels (origin
// at the bottom left), the held state of the three buttons (0 left, 1 middle, 2 right) and the
// button the current event concerns (4 for none).
class EyeMouseState
{
  public:
    EyeMouseState();
    virtual ~EyeMouseState();
    EyeMouseState(const EyeMouseState& cOther);
    EyeMouseState& operator=(const EyeMouseState& cOther);

    void SetPosition(const EyeVec2& vPosition);
    EyeVec2 GetPosition() const;
    // The coordinates truncated toward zero.
    int32_t GetX() const;
    int32_t GetY() const;
    // Buttons 0 to 2; other indices are ignored (and read as not held).
    void SetButton(int nButton, bool bDown);
    bool IsButtonDown(int nButton) const;
    // The button of the current event.
    void SetMode(int32_t nButton);
    int32_t GetMode() const;
    // Two further values hosts carry along with the state (0 and 1).
    void SetUserValue(int nIndex, int32_t nValue);
    int32_t GetUserValue(int nIndex) const;
    // Copies both flag bytes and every field.
    void Assign(const EyeMouseState& cOther);
    // Whether a navigation button of that kind is held, as the application's control scheme
    // says (EyeSysApp::IsNavigating): 0 left, 1 middle, 2 right.
    bool IsNavigating(int32_t nKind) const;

    // Two flag bytes of the host, cleared at construction.
    uint8_t m_aucFlags[2];

  private:
    EyeMouseStateDef* m_pDef;
};
