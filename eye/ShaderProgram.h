#pragma once
// Building the GLSL programs every drawing goes through. A program is assembled at run time from text
// files beside the application: "vs.fx", "fs.fx", "math.h" and "variables.h" of "standard_shaders",
// with a render-mode file (or a texture-packing file) spliced into the fragment text, behind a prologue
// of "#version 120", a vendor line and the caller's defines. Built programs live in the shader cache,
// keyed by file name and defines, and are rebuilt when a source file changes on disk.
//
// Result codes of every operation here: 0 success, 1 failure (also Retry from the error dialog),
// 2 the user chose Abort.

#include <QString>

#include <cstdint>
#include <string>

// The handle callers hold; the program itself belongs to the shader cache.
struct SShaderProgram
{
    // The first handle constructed in the process loads the shader cache file.
    SShaderProgram();
    bool IsValid() const { return m_uiProgram != 0; }

    uint32_t m_uiProgram = 0;
    // Location of the uniform array "CB"; -1 = none.
    int32_t m_nCBLocation = -1;
    // Location of the outline uniform "g_avOutline" (see SetShaderOutlineColor); -1 when the program
    // does not read it.
    int32_t m_nOutlineLocation = -1;
};

// Result codes.
enum EShaderResult : int
{
    eShaderSuccess = 0,
    eShaderRetry = 1,
    eShaderAbort = 2
};

// A render-mode program: fileName from a render-modes folder, defines a block of "#define" lines.
int LoadRenderModeShader(SShaderProgram& rOut, const std::string& strFileName, const std::string& strDefines,
                         bool bReportErrors);
// A texture-packing program from a texture-packing folder.
int LoadTexturePackingShader(SShaderProgram& rOut, const std::string& strFileName, bool bReportErrors);
// Reads a shader file with its includes; rText receives what was read (also before a failure).
int LoadShaderFile(const std::string& strPath, std::string& rText, bool bReportErrors);
// Appends the file's lines to rText: comment lines dropped, "<IGNORE_GPU>" ... "<END_IGNORE>" blocks
// skipped, "#include" lines replaced by the named file (relative to this file's folder).
int ReadShaderSource(const QString& strPath, QString& rText, bool bReportErrors);
// Compiles one stage; on success rShader holds the shader object, on failure 0.
int CompileShader(unsigned& rShader, bool bVertexStage, const std::string& strSource, bool bReportErrors);
// The fixed attribute slots, bound before linking.
void BindShaderAttributes(unsigned uiProgram);
// The fixed texture units of the sampler uniforms.
void SetShaderSamplers(unsigned uiProgram);
// Batch mode prints the error (result 1); interactively the registered error prompt asks Retry (1) or
// Abort (2). details is the source that failed, or empty. Without a prompt the error is printed.
int ReportShaderError(const std::string& strError, const std::string& strDetails);

// The interactive report of a build error: shows the error and the failed source and returns
// eShaderRetry or eShaderAbort. The user interface registers its dialog here when the program starts,
// so that this layer never includes it; null removes the prompt.
using ShaderErrorPrompt = int (*)(const std::string& strError, const std::string& strDetails);
void SetShaderErrorPrompt(ShaderErrorPrompt pPrompt);
ShaderErrorPrompt GetShaderErrorPrompt();

// The source folders ("/"-terminated).
std::string GetStandardShaderFolder();
std::string GetRenderModeFolder();
std::string GetUserRenderModeFolder();
std::string GetTexturePackingFolder();
std::string GetUserTexturePackingFolder();

// The shader cache is loaded once per run; the first handle asks for it, and the first build repeats
// the request when no GL context was current then.
void EnsureShaderCacheLoaded();

// How many programs this run compiled and linked from their sources (programs restored from stored
// binaries do not count): a view that sees it grow over a frame knows the cache file has new entries.
int GetBuiltProgramCount();
