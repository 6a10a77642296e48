#pragma once

// An H.264 stream made by ffmpeg (libx264), cut the way a mirroring sender
// puts it on the wire: codec configurations (SPS and PPS) and one packet
// per encoded picture, each framed with the stream server's 128-byte
// header (little-endian length at byte 0, type at byte 4).

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

namespace h264fixture {

enum : quint16 { TypeConfig = 0x100, TypeFrame = 0x101 };

struct Packet {
    quint16 type;
    QByteArray payload;
};

// Encodes `frames` pictures of ffmpeg's test source at `size` into an
// Annex-B file; extra arguments go before the output (e.g. "-g", "10").
inline bool encode(const QString &path, QSize size, int frames, const QStringList &extra = {},
                   const QString &source = QStringLiteral("testsrc"))
{
    QProcess ffmpeg;
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i",
                     QStringLiteral("%1=size=%2x%3:rate=30").arg(source).arg(size.width()).arg(size.height()),
                     "-frames:v", QString::number(frames), "-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "0"};
    args << extra << QStringList{"-f", "h264", path};
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// Cuts an Annex-B stream: SPS and PPS become one configuration packet,
// every picture (with the SEI or delimiter before it) one frame packet.
inline QList<Packet> cut(const QByteArray &stream)
{
    QList<int> starts; // positions of the start codes
    for (int i = 0; i + 3 <= stream.size(); ++i) {
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            starts << (i > 0 && stream[i - 1] == 0 ? i - 1 : i);
            i += 2;
        }
    }
    QList<Packet> out;
    QByteArray config, unit;
    bool unitHasPicture = false;
    auto flush = [&] {
        if (unitHasPicture)
            out << Packet{TypeFrame, unit};
        unit.clear();
        unitHasPicture = false;
    };
    for (int n = 0; n < starts.size(); ++n) {
        const int begin = starts[n];
        const int end = n + 1 < starts.size() ? starts[n + 1] : stream.size();
        const QByteArray nal = stream.mid(begin, end - begin);
        const int headerAt = nal.startsWith(QByteArray("\0\0\0\1", 4)) ? 4 : 3;
        const int kind = nal.size() > headerAt ? nal[headerAt] & 0x1f : 0;
        if (kind == 7 || kind == 8) {
            flush();
            config += nal;
            continue;
        }
        if (!config.isEmpty()) {
            out << Packet{TypeConfig, config};
            config.clear();
        }
        if (kind == 1 || kind == 5) {
            const bool firstSlice = nal.size() > headerAt + 1 && (quint8(nal[headerAt + 1]) & 0x80);
            if (unitHasPicture && firstSlice)
                flush();
            unit += nal;
            unitHasPicture = true;
        } else {
            if (unitHasPicture)
                flush();
            unit += nal;
        }
    }
    flush();
    return out;
}

inline QByteArray framed(const Packet &p)
{
    QByteArray header(128, '\0');
    const quint32 n = quint32(p.payload.size());
    for (int i = 0; i < 4; ++i)
        header[i] = char(n >> (8 * i));
    header[4] = char(p.type & 0xff);
    header[5] = char(p.type >> 8);
    return header + p.payload;
}

inline int frameCount(const QList<Packet> &packets)
{
    int n = 0;
    for (const Packet &p : packets)
        n += p.type == TypeFrame;
    return n;
}

} // namespace h264fixture
