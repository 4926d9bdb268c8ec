#include "ToneMap.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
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

// HLG's display light as zscale makes it for npl=100: the inverse OETF,
// then the OOTF's gamma of 1.2 on each component (not on the luminance),
// with 1.0 at 100 cd/m² on a display of 1000.
double hlgToLinear(double e)
{
    constexpr double a = 0.17883277, b = 0.28466892, c = 0.55991073;
    e = std::max(e, 0.0);
    const double scene = e <= 0.5 ? e * e / 3 : (std::exp((e - c) / a) + b) / 12;
    return std::pow(scene, 1.2) * 10;
}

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

double peakOf(double peakNits)
{
    // ffmpeg's own guess for a film that does not say, PQ or HLG alike
    // (measured: its tonemap sees only linear light).
    return peakNits > 0 ? peakNits / 100 : 10;
}

// A mapping of one colour as a .cube table over the film's coded RGB from 0
// to 1.25: the film's own brighter than white (up to 1.25, where zscale
// takes it further) rather than clipped at 1 before the mapping. Its steps
// are those of 65 points from 0 to 1.
QByteArray cube(const std::function<std::array<double, 3>(std::array<double, 3>)>& map)
{
    constexpr int size = 81;
    constexpr double top = 1.25;
    QByteArray text = "LUT_3D_SIZE " + QByteArray::number(size) + "\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1.25 1.25 1.25\n";
    text.reserve(size * size * size * 40);
    // Red fastest, as .cube files have it.
    for (int b = 0; b < size; ++b)
        for (int g = 0; g < size; ++g)
            for (int r = 0; r < size; ++r) {
                const auto out = map({top * r / (size - 1), top * g / (size - 1), top * b / (size - 1)});
                // Points, not commas: the player runs with LC_NUMERIC=C. Seven
                // digits, as linear light near black needs them.
                char line[64];
                const int n = std::snprintf(line, sizeof line, "%.7g %.7g %.7g\n", out[0], out[1], out[2]);
                text.append(line, n);
            }
    return text;
}

} // namespace

std::array<double, 3> map(const QString& transfer, double peakNits, std::array<double, 3> rgb)
{
    const auto toLinear = transfer == u"pq" ? pqToLinear : hlgToLinear;
    const double lin[3] = {toLinear(rgb[0]), toLinear(rgb[1]), toLinear(rgb[2])};
    // BT.2020 primaries to BT.709, in linear light.
    double c[3] = {1.660491 * lin[0] - 0.587641 * lin[1] - 0.072850 * lin[2],
                   -0.124550 * lin[0] + 1.132900 * lin[1] - 0.008349 * lin[2],
                   -0.018151 * lin[0] - 0.100579 * lin[1] + 1.118730 * lin[2]};
    // The brightest component sets the scale, so colours keep their hue.
    const double signal = std::max({c[0], c[1], c[2], 1e-6});
    const double scale = mobius(signal, peakOf(peakNits)) / signal;
    return {c[0] * scale, c[1] * scale, c[2] * scale};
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
    const QString path = tables->filePath(QStringLiteral("%1-%2.cube").arg(transfer).arg(qRound(peakOf(peakNits) * 100)));
    // Only a path the filter graph cannot take for anything else.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._-]+$"));
    bool ready = tables->isValid() && plain.match(path).hasMatch() && QFile::exists(path);
    if (!ready && tables->isValid() && plain.match(path).hasMatch()) {
        const QByteArray text = cube([&](std::array<double, 3> rgb) { return map(transfer, peakNits, rgb); });
        QSaveFile file(path);
        ready = file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit();
    }
    if (!ready)
        return "lavfi=[" + referenceChain() + ']';
    // The film's RGB as coded, in floats (above white as well), through the
    // table to linear light, then BT.1886's curve and its clipping by zscale,
    // as the chain's last step has them: a channel that meets zero inside a
    // step of the table is interpolated in linear light, not on the curve,
    // which is steepest there. In 8 bits, as the chain's picture is: half
    // the memory of 16 for the scaling after it, at 4K too.
    return "lavfi=[zscale,format=gbrpf32le,lut3d=file=" + path.toUtf8() +
           ":interp=tetrahedral,zscale=tin=linear:pin=bt709:t=bt709:p=bt709,format=gbrp,"
           "setparams=color_trc=bt709:color_primaries=bt709:colorspace=gbr:range=pc]";
}

} // namespace ToneMap
