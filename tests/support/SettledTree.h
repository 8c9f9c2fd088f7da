#pragma once
// Waiting in window tests until a tree window's tree has settled.

#include <functional>

class CTreeModel;
class MainWindow;

// Runs the event loop until rModel has computed everything it was asked to (and fnAlsoDone, when
// given, holds: an editor's arrangement that has to end, for example), then until the model's texture
// streamer is idle and the window's current tree view has painted once since. The textures load on the
// streamer's thread and are taken in by the view's next paint; one that changes its material's aspect
// computes the tree again, so this repeats (up to four rounds) until the tree stays computed. The main
// window computes the tree of its active sub-window: it is made the active window while this waits, so
// that a window of another test program on the same display cannot keep it waiting. False when the tree
// did not settle within nTimeoutMs a round.
bool WaitForSettledTree(MainWindow& rWindow, CTreeModel& rModel, const std::function<bool()>& fnAlsoDone = {},
                        int nTimeoutMs = 60000);
