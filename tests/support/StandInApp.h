#pragma once
// Base of the test applications that stand in for the application registered before them while they
// live: that application is set aside on construction and registered again on destruction, and it
// still makes the GUIDs and prints the text unless a test application answers these itself.

#include "eye/EyeSysApp.h"

#include <string>

// Takes the registered application out of g_pSysApp before EyeSysApp registers the stand-in.
struct SSetAsideApp
{
    SSetAsideApp() : m_pPrevious(g_pSysApp) { g_pSysApp = nullptr; }
    EyeSysApp* m_pPrevious;
};

class CStandInApp : private SSetAsideApp, public EyeSysApp
{
  public:
    CStandInApp() : SSetAsideApp(), EyeSysApp(this) {}
    ~CStandInApp() override { g_pSysApp = m_pPrevious; }
    EyeGuid CreateGuid() override { return m_pPrevious->CreateGuid(); }
    void Print(const std::string& strText) override { m_pPrevious->Print(strText); }

  protected:
    EyeSysApp* PreviousApp() const { return m_pPrevious; }
};
