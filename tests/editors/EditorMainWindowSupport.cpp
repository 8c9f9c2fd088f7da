// The main-window test helpers of the application tests, built into this program too: the editor
// tests drive the real main window.
#include "tests/app/MainWindowTestSupport.cpp"
