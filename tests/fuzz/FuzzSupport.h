#pragma once
// What the fuzz targets share: the headless application (messages silenced), an optional OpenGL
// context, and a scratch file that holds the input for readers that take a path.

#include <cstddef>
#include <cstdint>
#include <string>

class CTreeDocument;

namespace FuzzSupport
{
// Creates the application object and, with bOpenGL, a QApplication with a current compatibility
// OpenGL context (needs a display: run under xvfb-run). Once per process; later calls do nothing.
void InitApplication(bool bOpenGL);
// The document the application answers for (its reading and undo state), as the main window does
// for the active tree window; null for none. While bAutosaving, saves write autosave copies (no
// thumbnail).
void SetDocument(CTreeDocument* pDocument, bool bAutosaving = false);
// Writes the bytes to this process's scratch file with the given suffix and answers its path.
std::string WriteScratchFile(const uint8_t* pData, size_t nSize, const char* szSuffix);
} // namespace FuzzSupport
