// Writes the generation editor's painted kind icons (the leaf kinds, the cap, the frond, the fin and
// the zone's two, the stitch's kind and status icons, the decal's, the mesh converter's and the cage's)
// into the application's data folder, so that they can be made again from the painting code at any time:
//   grovix_make_icons <app_data folder>

#include "generators/cage/CageIcon.h"
#include "generators/common/LeafKindIcons.h"
#include "generators/conversion/ConversionIcon.h"
#include "generators/conversion/TopoHelperIcons.h"
#include "generators/decal/DecalIcon.h"
#include "generators/stitch/StitchIcons.h"

#include <cstdio>
#include <string>
#include <utility>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: grovix_make_icons <app_data folder>\n");
        return 2;
    }
    const std::string strFolder = argv[1];
    int nFailures = 0;
    for (const SLeafKindIcon& rIcon : GetLeafKindIcons())
    {
        const std::string strFile = strFolder + "/" + rIcon.m_szFile;
        if (WriteTargaImage(PaintLeafKindIcon(rIcon.m_nGlyph), strFile))
            std::printf("%s\n", strFile.c_str());
        else
        {
            std::fprintf(stderr, "cannot write %s\n", strFile.c_str());
            ++nFailures;
        }
    }
    // The mesh converter's region point helpers draw these in the viewport.
    for (const STopoHelperIcon& rIcon : GetTopoHelperIcons())
    {
        const std::string strFile = strFolder + "/" + rIcon.m_szFile;
        if (PaintTopoHelperIcon(rIcon.m_nMark).save(QString::fromStdString(strFile), "PNG"))
            std::printf("%s\n", strFile.c_str());
        else
        {
            std::fprintf(stderr, "cannot write %s\n", strFile.c_str());
            ++nFailures;
        }
    }
    for (const SStitchIcon& rIcon : GetStitchIcons())
    {
        const std::string strFile = strFolder + "/" + rIcon.m_szFile;
        if (WriteTargaImage(PaintStitchIcon(rIcon.m_nPicture), strFile))
            std::printf("%s\n", strFile.c_str());
        else
        {
            std::fprintf(stderr, "cannot write %s\n", strFile.c_str());
            ++nFailures;
        }
    }
    for (const auto& [szFile, cImage] : {std::pair{c_szDecalIconFile, PaintDecalIcon()},
                                         std::pair{c_szConversionIconFile, PaintConversionIcon()},
                                         std::pair{c_szCageIconFile, PaintCageIcon()}})
    {
        const std::string strFile = strFolder + "/" + szFile;
        if (WriteTargaImage(cImage, strFile))
            std::printf("%s\n", strFile.c_str());
        else
        {
            std::fprintf(stderr, "cannot write %s\n", strFile.c_str());
            ++nFailures;
        }
    }
    return nFailures == 0 ? 0 : 1;
}
