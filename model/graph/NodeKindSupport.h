#pragma once
// Small pieces every node kind needs alike: arrays of fresh nodes and the icons of the generation editor.

#include "model/graph/Node.h"

#include <cstddef>
#include <cstdint>
#include <new>

class EyeTexture;

// An array of nCount nodes, each made by fnMake (which may give null; the slot stays null), or null
// when nCount is negative or memory runs out (then nothing half made is left behind). The caller owns
// the array and the nodes.
template <class TMake> CNode** MakeNodeArray(int32_t nCount, TMake&& fnMake)
{
    if (nCount < 0)
        return nullptr;
    CNode** apNodes = new (std::nothrow) CNode*[static_cast<size_t>(nCount)];
    if (apNodes == nullptr)
        return nullptr;
    for (int32_t i = 0; i < nCount; ++i)
    {
        // Nodes have their own operator new, without a nothrow form: running out of memory throws.
        try
        {
            apNodes[i] = fnMake();
        }
        catch (const std::bad_alloc&)
        {
            for (int32_t k = 0; k < i; ++k)
                delete apNodes[k];
            delete[] apNodes;
            return nullptr;
        }
    }
    return apNodes;
}

// An array of nCount new nodes of the kind, as MakeNodeArray.
template <class TNode> CNode** CreateNodeArray(int32_t nCount)
{
    return MakeNodeArray(nCount, [] { return new TNode(); });
}

// The icon image of the file (relative to the application folder, e.g. "/../app_data/x.tga"), bound to
// GL_TEXTURE_2D. Each file is read once for the program's life, also when it is missing, so that a
// missing image is not looked for on every draw; a missing image leaves the plain node icon bound
// (GetDefaultNodeIconTexture). Nodes of one pass may ask at the same time.
EyeTexture* BindKindIcon(const char* szRelativeFile);
// Gives every icon back and deletes their textures: called while the GL context they were made in is
// current (the main window's close), so that none is left to a context that no longer exists.
void ReleaseKindIcons();
// The number of icon files read so far and not released.
size_t GetKindIconCount();
