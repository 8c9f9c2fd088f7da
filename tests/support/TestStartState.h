#pragma once
#include <gtest/gtest.h>

// One test program runs many tests in one process, where each test must start as it would in a
// process of its own. Before every test this listener puts back what a fresh process has:
// - the program's clipboards (properties, curves, objects, tree information, the light's settings),
//   which live for the whole process as in the program, are empty;
// - the shared offscreen OpenGL context is current (a test that made and destroyed a context of its
//   own leaves none current).
class CTestStartState : public ::testing::EmptyTestEventListener
{
  public:
    void OnTestStart(const ::testing::TestInfo& rInfo) override;
};

// Empties every program clipboard the listener above resets.
void ClearProgramClipboards();
