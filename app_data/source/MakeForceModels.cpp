// Writes the force objects' models and indicator models (text mesh files) into the application's data
// folder, so that they can be made again from these shapes at any time:
//   grovix_make_force_models <app_data folder>
// The models are authored in a box of +-18 units with the force direction along -Y; the viewport turns
// them by 90 degrees about X, which puts -Y on the force's own -Z axis.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr float c_fPi = 3.14159265358979f;

struct SVec
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

SVec operator+(SVec a, SVec b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
SVec operator-(SVec a, SVec b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
SVec operator*(SVec a, float f)
{
    return {a.x * f, a.y * f, a.z * f};
}
SVec Cross(SVec a, SVec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
SVec Unit(SVec a)
{
    const float l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return l > 0.0f ? a * (1.0f / l) : SVec{0.0f, 1.0f, 0.0f};
}

struct SCorner
{
    SVec p, n;
};

// A triangle list; every shape appends to it.
class CMesh
{
  public:
    void Triangle(const SCorner& a, const SCorner& b, const SCorner& c)
    {
        m_vCorners.push_back(a);
        m_vCorners.push_back(b);
        m_vCorners.push_back(c);
    }
    // A flat-shaded triangle.
    void Flat(SVec a, SVec b, SVec c)
    {
        const SVec n = Unit(Cross(b - a, c - a));
        Triangle({a, n}, {b, n}, {c, n});
    }
    // A tube along a path of centres with radii, closed by caps; the frame follows the path.
    void Tube(const std::vector<SVec>& vCentres, const std::vector<float>& vRadii, int nSides, bool bCaps)
    {
        const size_t n = vCentres.size();
        std::vector<std::vector<SCorner>> vRings(n);
        SVec vUp{0.0f, 0.0f, 1.0f};
        for (size_t i = 0; i < n; ++i)
        {
            const SVec t = Unit(i + 1 < n ? vCentres[i + 1] - vCentres[i] : vCentres[i] - vCentres[i - 1]);
            if (std::fabs(t.z) > 0.9f)
                vUp = {1.0f, 0.0f, 0.0f};
            const SVec u = Unit(Cross(t, vUp));
            const SVec v = Cross(u, t);
            vUp = v;
            for (int s = 0; s <= nSides; ++s)
            {
                const float a = 2.0f * c_fPi * float(s) / float(nSides);
                const SVec d = u * std::cos(a) + v * std::sin(a);
                vRings[i].push_back({vCentres[i] + d * vRadii[i], d});
            }
        }
        for (size_t i = 0; i + 1 < n; ++i)
        {
            for (int s = 0; s < nSides; ++s)
            {
                Triangle(vRings[i][s], vRings[i + 1][s], vRings[i + 1][s + 1]);
                Triangle(vRings[i][s], vRings[i + 1][s + 1], vRings[i][s + 1]);
            }
        }
        if (!bCaps)
            return;
        for (size_t e : {size_t(0), n - 1})
        {
            for (int s = 0; s < nSides; ++s)
            {
                if (e == 0)
                    Flat(vCentres[e], vRings[e][s + 1].p, vRings[e][s].p);
                else
                    Flat(vCentres[e], vRings[e][s].p, vRings[e][s + 1].p);
            }
        }
    }
    // A straight arrow from a to b: a shaft and a cone head of the given length.
    void Arrow(SVec a, SVec b, float fShaft, float fHead, float fHeadLength)
    {
        const SVec d = Unit(b - a);
        const float fLength =
            std::sqrt((b - a).x * (b - a).x + (b - a).y * (b - a).y + (b - a).z * (b - a).z);
        const SVec c = a + d * (fLength - fHeadLength);
        Tube({a, c}, {fShaft, fShaft}, 16, true);
        Tube({c, c + d * 0.001f, b}, {fHead, fHead, 0.0f}, 16, true);
    }
    // A sphere.
    void Sphere(SVec c, float r, int nRings, int nSides)
    {
        for (int i = 0; i < nRings; ++i)
        {
            for (int s = 0; s < nSides; ++s)
            {
                auto P = [&](int ii, int ss)
                {
                    const float t = c_fPi * float(ii) / float(nRings);
                    const float a = 2.0f * c_fPi * float(ss) / float(nSides);
                    const SVec n{std::sin(t) * std::cos(a), std::cos(t), std::sin(t) * std::sin(a)};
                    return SCorner{c + n * r, n};
                };
                Triangle(P(i, s), P(i + 1, s + 1), P(i + 1, s));
                Triangle(P(i, s), P(i, s + 1), P(i + 1, s + 1));
            }
        }
    }
    // An arc of a circle in the x-z plane at height y (angles in radians), as a tube; with bHead a cone
    // closes its end.
    void Arc(float y, float fRadius, float a0, float a1, float fTube, bool bHead)
    {
        std::vector<SVec> vCentres;
        std::vector<float> vRadii;
        const int n = 32;
        const float aEnd = bHead ? a1 - (a1 - a0) * 0.15f : a1;
        for (int i = 0; i <= n; ++i)
        {
            const float a = a0 + (aEnd - a0) * float(i) / float(n);
            vCentres.push_back({fRadius * std::cos(a), y, fRadius * std::sin(a)});
            vRadii.push_back(fTube);
        }
        Tube(vCentres, vRadii, 12, true);
        if (bHead)
        {
            const SVec b{fRadius * std::cos(a1), y, fRadius * std::sin(a1)};
            Tube({vCentres.back(), vCentres.back() * 1.0f + (b - vCentres.back()) * 0.001f, b},
                 {fTube * 2.2f, fTube * 2.2f, 0.0f}, 12, true);
        }
    }
    // A thin square plate in the x-z plane at height y.
    void Plate(float y, float fHalf, float fThickness)
    {
        const float h = fThickness * 0.5f;
        const SVec a{-fHalf, y + h, -fHalf}, b{fHalf, y + h, -fHalf}, c{fHalf, y + h, fHalf},
            d{-fHalf, y + h, fHalf};
        const SVec e{-fHalf, y - h, -fHalf}, f{fHalf, y - h, -fHalf}, g{fHalf, y - h, fHalf},
            k{-fHalf, y - h, fHalf};
        Flat(a, c, b);
        Flat(a, d, c);
        Flat(e, f, g);
        Flat(e, g, k);
        Flat(a, b, f);
        Flat(a, f, e);
        Flat(b, c, g);
        Flat(b, g, f);
        Flat(c, d, k);
        Flat(c, k, g);
        Flat(d, a, e);
        Flat(d, e, k);
    }

    bool Write(const std::string& strFile) const
    {
        FILE* pFile = std::fopen(strFile.c_str(), "w");
        if (pFile == nullptr)
            return false;
        std::fprintf(pFile, "%zu\n", m_vCorners.size() / 3);
        for (const SCorner& c : m_vCorners)
            std::fprintf(pFile, "%g %g %g %g %g %g 0 0 0 0 1 1 1\n", c.p.x, c.p.y, c.p.z, c.n.x, c.n.y,
                         c.n.z);
        return std::fclose(pFile) == 0;
    }

  private:
    std::vector<SCorner> m_vCorners;
};

// A ring in the x-z plane: the indicator shape, drawn in the force's colour.
CMesh Ring(float fRadius, float fTube)
{
    CMesh m;
    m.Arc(0.0f, fRadius, 0.0f, 2.0f * c_fPi, fTube, false);
    return m;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: grovix_make_force_models <app_data folder>\n");
        return 2;
    }
    const std::string strFolder = std::string(argv[1]) + "/Force Models/";
    std::vector<std::pair<std::string, CMesh>> vModels;

    // Direction: an arrow along the force direction.
    {
        CMesh m;
        m.Arrow({0, 16, 0}, {0, -18, 0}, 2.5f, 6.5f, 12.0f);
        vModels.emplace_back("DirectionForce.gxh", m);
        CMesh i;
        i.Arc(14.0f, 7.0f, 0.0f, 2.0f * c_fPi, 1.2f, false);
        i.Arc(2.0f, 7.0f, 0.0f, 2.0f * c_fPi, 1.2f, false);
        vModels.emplace_back("DirectionForceIndicator.gxh", i);
    }
    // Magnet: a ball that pulls toward itself.
    {
        CMesh m;
        m.Sphere({0, 0, 0}, 9.0f, 12, 20);
        vModels.emplace_back("MagnetForce.gxh", m);
        vModels.emplace_back("MagnetForceIndicator.gxh", Ring(15.0f, 1.4f));
    }
    // Gnarl: the axis with a helix around it.
    {
        CMesh m;
        m.Arrow({0, 16, 0}, {0, -18, 0}, 1.8f, 5.0f, 9.0f);
        std::vector<SVec> vHelix;
        std::vector<float> vRadii;
        for (int k = 0; k <= 96; ++k)
        {
            const float t = float(k) / 96.0f;
            const float a = t * 6.0f * c_fPi;
            vHelix.push_back({8.0f * std::cos(a), 14.0f - 26.0f * t, 8.0f * std::sin(a)});
            vRadii.push_back(1.2f);
        }
        m.Tube(vHelix, vRadii, 10, true);
        vModels.emplace_back("GnarlForce.gxh", m);
        vModels.emplace_back("GnarlForceIndicator.gxh", Ring(14.0f, 1.2f));
    }
    // Twist: the axis with a turning arrow around its middle.
    {
        CMesh m;
        m.Arrow({0, 16, 0}, {0, -18, 0}, 1.8f, 5.0f, 9.0f);
        m.Arc(0.0f, 10.0f, 0.0f, 1.6f * c_fPi, 1.5f, true);
        vModels.emplace_back("TwistForce.gxh", m);
        vModels.emplace_back("TwistForceIndicator.gxh", Ring(14.0f, 1.2f));
    }
    // Curl: an arrow along the side axis (-X) with a turning arrow about the force direction.
    {
        CMesh m;
        m.Arrow({14, 0, 0}, {-18, 0, 0}, 1.8f, 5.0f, 9.0f);
        m.Arc(-4.0f, 9.0f, 0.0f, 1.6f * c_fPi, 1.5f, true);
        m.Arc(4.0f, 9.0f, 0.0f, 1.6f * c_fPi, 1.5f, true);
        vModels.emplace_back("CurlForce.gxh", m);
        vModels.emplace_back("CurlForceIndicator.gxh", Ring(14.0f, 1.2f));
    }
    // Planar: a plate with its normal, the force direction.
    {
        CMesh m;
        m.Plate(0.0f, 15.0f, 1.5f);
        m.Arrow({0, 0, 0}, {0, -18, 0}, 1.5f, 4.0f, 7.0f);
        vModels.emplace_back("PlanarForce.gxh", m);
        CMesh i;
        i.Arc(0.0f, 16.0f, 0.0f, 2.0f * c_fPi, 0.8f, false);
        vModels.emplace_back("PlanarForceIndicator.gxh", i);
    }
    // Return: a U-turn arrow.
    {
        CMesh m;
        std::vector<SVec> vPath;
        std::vector<float> vRadii;
        for (int k = 0; k <= 40; ++k)
        {
            const float a = c_fPi * float(k) / 40.0f;
            vPath.push_back({8.0f * std::cos(a), 8.0f + 8.0f * std::sin(a), 0.0f});
            vRadii.push_back(2.0f);
        }
        m.Tube(vPath, vRadii, 12, true);
        m.Tube({{8, 8, 0}, {8, -6, 0}}, {2.0f, 2.0f}, 12, true);
        m.Arrow({-8, 8.5f, 0}, {-8, -18, 0}, 2.0f, 5.5f, 10.0f);
        vModels.emplace_back("ReturnForce.gxh", m);
    }
    // Season light: a sun with rays.
    {
        CMesh m;
        m.Sphere({0, 0, 0}, 7.0f, 10, 16);
        for (int k = 0; k < 8; ++k)
        {
            const float a = 2.0f * c_fPi * float(k) / 8.0f;
            const SVec d{std::cos(a), 0.0f, std::sin(a)};
            m.Tube({d * 9.5f, d * 17.0f}, {1.6f, 0.3f}, 8, true);
        }
        m.Tube({{0, 9.5f, 0}, {0, 17, 0}}, {1.6f, 0.3f}, 8, true);
        m.Tube({{0, -9.5f, 0}, {0, -17, 0}}, {1.6f, 0.3f}, 8, true);
        vModels.emplace_back("SeasonLightForce.gxh", m);
    }
    // Knockout: the cone of directions the force removes, opening along the force direction.
    {
        CMesh m;
        std::vector<SVec> vCentres;
        std::vector<float> vRadii;
        for (int k = 0; k <= 8; ++k)
        {
            const float t = float(k) / 8.0f;
            vCentres.push_back({0.0f, 12.0f - 30.0f * t, 0.0f});
            vRadii.push_back(0.001f + 13.0f * t);
        }
        m.Tube(vCentres, vRadii, 24, true);
        m.Sphere({0, 12, 0}, 3.0f, 8, 12);
        vModels.emplace_back("knockout_force.gxh", m);
    }

    int nFailures = 0;
    for (const auto& [strName, cMesh] : vModels)
    {
        if (cMesh.Write(strFolder + strName))
            std::printf("%s%s\n", strFolder.c_str(), strName.c_str());
        else
        {
            std::fprintf(stderr, "cannot write %s%s\n", strFolder.c_str(), strName.c_str());
            ++nFailures;
        }
    }
    return nFailures == 0 ? 0 : 1;
}
