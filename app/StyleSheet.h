#pragma once
#include <QString>

// The application style sheet at a display scale: blanks around ":" removed, every number directly
// before "px" multiplied by fScale (rounded with +0.25, truncated; the search goes on after the
// replaced number, so that a shorter number skips no size), then the menu item padding rule for that
// scale appended.
QString ScaleStyleSheet(const QString& strStyle, float fScale);
