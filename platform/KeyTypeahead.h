#pragma once
// Keys typed while a modal dialog opens. Until the window system gives the dialog the keyboard focus,
// the keys typed meanwhile are addressed to the window below it, and Qt drops them because the dialog
// blocks that window: a name typed into a file dialog that was slow to appear lost its first letters.
// With the X11 connection these keys go to the dialog's focused widget instead, in the order typed.

// Installs the forwarding once per process (GUI thread, widget application); without an X11
// connection it does nothing.
void InstallKeyTypeaheadForwarding();
