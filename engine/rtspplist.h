#pragma once

#include <QByteArray>

// The binary property lists of the casting control session: the SETUP and
// TEARDOWN bodies the client sends, and the SETUP replies it reads. A
// request body is a dictionary whose only key "streams" holds an array of
// one stream dictionary. Replies come from the network: a list whose
// expanded tree would be larger than a few thousand nodes is refused before
// it is parsed, every node is type-checked before its value is used, and
// anything unexpected leaves the defaults in place.
namespace rtspplist {

struct VideoStream {
    bool window8upVersion = true; // always on this system, see desktop_rtsp::isWin8Version
    bool extendScreen = false;
    QByteArray machineName; // UTF-8
    QByteArray machineIp;   // Latin-1
    QByteArray machineMac;  // Latin-1
};

// Keys in this order: type 110, windowStream, [window8upVersion],
// [extend_screen], machine_name, machine_ip, machine_mac_address (data),
// showKeyboardMenu, allkeyboard.
QByteArray videoBody(const VideoStream &stream);
// type 96, audioFormat 0x1000000.
QByteArray audioBody();

struct ReceiverVideo {
    int width = 1920;
    int height = 1080;
    int frameRate = 20;
    int feature = 0;
};
// A video SETUP reply: when its dictionary holds all four of
// "casting_win_width", "casting_win_height", "Framerate" and "feature", each
// is taken as a decimal string (anything else gives 0); otherwise all four
// keep their values. True when they were taken.
bool readVideoReply(const QByteArray &body, ReceiverVideo *video);

struct ReceiverPorts {
    int dataPort = 0;
    int controlPort = 0;
    int mousePort = 0;
    bool hasMousePort = false;
};
// An audio SETUP reply: "streams", item 0, unsigned integers "dataPort",
// "controlPort", "mousePort"; a missing key, another type or a value that
// is no port (0 or above 65535) gives 0.
ReceiverPorts readAudioReply(const QByteArray &body);

} // namespace rtspplist
