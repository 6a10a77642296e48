#pragma once

// The command codes of the JSON control channel, carried as short by
// Messenger::signalCmd: what the receiver said, or what became of the
// channel. The comment names the overload that carries each one.
enum ChannelCommand : short {
    CMD_CONNECTED = 0,          // (code): the first "replyClientInfo"
    CMD_DISCONNECT_CLIENT = 1,  // (code): "disconnectClient", the receiver drops this client
    CMD_CAST_MODE = 2,          // (code, number): "castMode" changed
    CMD_MIRROR_MODE = 3,        // (code, number): "mirrorMode" changed
    CMD_MULTI_SCREEN = 4,       // (code, number): "multiScreen" changed
    CMD_CAST_STATE = 5,         // (code, number): "castState" changed
    CMD_REQUEST_ANSWER = 6,     // (code, number): "replyCastRequest", see RequestAnswer
    CMD_INVITE_CAST = 7,        // (code, text): "inviteCast" with the inviting receiver's name
    CMD_INVITE_WITHDRAWN = 8,   // (code): "cancelCastInvite"
    CMD_DEVICE_NAME = 9,        // (code, text): "deviceName" changed
    CMD_HEARTBEAT_MISSING = 10, // (code): too many heartbeats unanswered
    CMD_ROTATION = 11,          // (code, number): "rotation", 0 to 360
    CMD_SUPPORT_MIRROR = 12,    // (code, number): "supportMirror", 0 or 1
    CMD_CONNECT_FAILED = 13,    // (code): no answer to the announce in time
    CMD_FULLSCREEN_LEFT = 14,   // (code): "replyExitFullscreen"
};

// The receiver's answer to a request (CMD_REQUEST_ANSWER).
enum RequestAnswer : short {
    ANSWER_REFUSED = 0,
    ANSWER_ACCEPTED = 1,
    ANSWER_TIMEOUT = 2, // not answered in time on the receiver's side
};
