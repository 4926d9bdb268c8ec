#include "Orientation.h"

#include <QFile>
#include <QStringList>

#include <cmath>
#include <cstring>
#include <memory>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace {

struct CloseInput {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

} // namespace

QString Orientation::filtersForMatrix(const std::int32_t matrix[9])
{
    // Clockwise degrees, 0 to 360, as ffmpeg reads them.
    double theta = -std::round(av_display_rotation_get(matrix));
    if (!std::isfinite(theta))
        return {};
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    // A negative second column or first row turns the picture over, too.
    if (std::abs(theta - 90) < 1)
        return matrix[3] > 0 ? QStringLiteral("lavfi-transpose=dir=cclock_flip") : QStringLiteral("lavfi-transpose=dir=clock");
    if (std::abs(theta - 270) < 1)
        return matrix[3] < 0 ? QStringLiteral("lavfi-transpose=dir=clock_flip") : QStringLiteral("lavfi-transpose=dir=cclock");
    if (std::abs(theta - 180) < 1) {
        QStringList filters;
        if (matrix[0] < 0)
            filters << QStringLiteral("lavfi-hflip");
        if (matrix[4] < 0)
            filters << QStringLiteral("lavfi-vflip");
        return filters.join(QLatin1Char(','));
    }
    if (std::abs(theta) > 1)
        return QStringLiteral("lavfi-rotate=angle=%1*PI/180").arg(theta, 0, 'f', 3);
    return matrix[4] < 0 ? QStringLiteral("lavfi-vflip") : QString();
}

QString Orientation::filtersFor(const QString& path)
{
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return {};
    const std::unique_ptr<AVFormatContext, CloseInput> input(opened);
    const int stream = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0)
        return {};
    size_t size = 0;
    const uint8_t* data = av_stream_get_side_data(input->streams[stream], AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!data || size < 9 * sizeof(std::int32_t))
        return {};
    std::int32_t matrix[9];
    std::memcpy(matrix, data, sizeof matrix);
    return filtersForMatrix(matrix);
}
