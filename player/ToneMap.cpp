#include "ToneMap.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

namespace ToneMap {

namespace {

// Linear light with 1.0 at 100 cd/m², as zscale's npl=100 gives it.
double pqToLinear(double e)
{
    constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128, c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32,
                     c3 = 2392.0 / 4096 * 32;
    const double p = std::pow(std::max(e, 0.0), 1 / m2);
    return std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1) * 100;
}

// Display light back to BT.709's code values, as zscale does it for a
// display: BT.1886's gamma of 2.4. Colours outside BT.709 stay negative in
// the table, so that its interpolation meets zero where the colour does;
// the filter clips what it gives.
double rec709(double x) { return std::copysign(std::pow(std::min(std::abs(x), 1.0), 1 / 2.4), x); }

// ffmpeg's mobius with its default knee.
double mobius(double in, double peak)
{
    constexpr double j = 0.3;
    if (in <= j)
        return in;
    const double a = -j * j * (peak - 1) / (j * j - 2 * j + peak);
    const double b = (j * j - 2 * j * peak + peak) / std::max(peak - 1, 1e-6);
    return (b * b + 2 * b * j + j * j) / (b - a) * (in + a) / (in + b);
}

double peakOf(const QString& transfer, double peakNits)
{
    // ffmpeg's own guess for a film that does not say.
    return peakNits > 0 ? peakNits / 100 : transfer == u"pq" ? 100 : 10;
}

constexpr int tableSize = 65;

} // namespace

std::array<double, 3> mapPq(double peakNits, std::array<double, 3> rgb)
{
    const double lin[3] = {pqToLinear(rgb[0]), pqToLinear(rgb[1]), pqToLinear(rgb[2])};
    // BT.2020 primaries to BT.709, in linear light.
    double c[3] = {1.660491 * lin[0] - 0.587641 * lin[1] - 0.072850 * lin[2],
                   -0.124550 * lin[0] + 1.132900 * lin[1] - 0.008349 * lin[2],
                   -0.018151 * lin[0] - 0.100579 * lin[1] + 1.118730 * lin[2]};
    // The brightest component sets the scale, so colours keep their hue.
    const double signal = std::max({c[0], c[1], c[2], 1e-6});
    const double scale = mobius(signal, peakOf(QStringLiteral("pq"), peakNits)) / signal;
    return {rec709(c[0] * scale), rec709(c[1] * scale), rec709(c[2] * scale)};
}

QByteArray referenceChain()
{
    return "zscale=t=linear:npl=100,format=gbrpf32le,zscale=p=bt709,tonemap=tonemap=mobius:desat=0,"
           "zscale=t=bt709:m=bt709:r=tv,format=yuv420p";
}

QByteArray filterFor(const QString& transfer, double peakNits)
{
    // Written once per kind of film, for the run; removed at the end.
    static std::mutex writing;
    const std::lock_guard lock(writing);
    static std::unique_ptr<QTemporaryDir> tables;
    if (!tables)
        tables = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pustifilm-XXXXXX"));
    const QString path = tables->filePath(QStringLiteral("%1-%2.cube").arg(transfer).arg(qRound(peakOf(transfer, peakNits) * 100)));
    // Only a path the filter graph cannot take for anything else.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._-]+$"));
    // HLG takes the chain itself: its display light, as zscale makes it,
    // is not yet matched here.
    bool ready = transfer == u"pq" && tables->isValid() && plain.match(path).hasMatch() && QFile::exists(path);
    if (!ready && transfer == u"pq" && tables->isValid() && plain.match(path).hasMatch()) {
        QByteArray text = "LUT_3D_SIZE " + QByteArray::number(tableSize) + '\n';
        text.reserve(tableSize * tableSize * tableSize * 27);
        // Red fastest, as .cube files have it.
        for (int b = 0; b < tableSize; ++b)
            for (int g = 0; g < tableSize; ++g)
                for (int r = 0; r < tableSize; ++r) {
                    const auto out = mapPq(peakNits, {double(r) / (tableSize - 1), double(g) / (tableSize - 1), double(b) / (tableSize - 1)});
                    // Points, not commas: the player runs with LC_NUMERIC=C.
                    char line[64];
                    const int n = std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", out[0], out[1], out[2]);
                    text.append(line, n);
                }
        QSaveFile file(path);
        ready = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
    }
    if (!ready)
        return "lavfi=[" + referenceChain() + ']';
    // The film's RGB as coded, through the table, said to be BT.709 after.
    return "lavfi=[zscale,format=gbrp16le,lut3d=file=" + path.toUtf8() +
           ":interp=tetrahedral,setparams=color_trc=bt709:color_primaries=bt709:colorspace=gbr:range=pc]";
}

} // namespace ToneMap
