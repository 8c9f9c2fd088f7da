#pragma once
#include <QString>

// The application style sheet at a display scale: blanks around ":" removed, every number directly
// before "px" multiplied by fScale (rounded with +0.25, truncated), then the menu item padding rule
// for that scale appended.
QString ScaleStyleSheet(const QString& strStyle, float fScale);
