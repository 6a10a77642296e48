#pragma once

// The status numbers of the main window's status machine
// (VexoraClientMain::updateLayoutStatus): everything that changes what the
// window shows or does arrives there as one of these. Most come from the
// window itself; the heartbeat asks for STATUS_RECEIVER_START and
// STATUS_RECEIVER_STOP, the local stop listener for STATUS_EXIT, which is
// why the numbers live here, below the window. Signals carry them as int.
// 12 names nothing and does nothing.
enum WindowStatus : int {
    STATUS_CONNECTING = 1,
    STATUS_CONNECT_TIMEOUT = 2,
    STATUS_CONNECTED = 3,
    STATUS_DISCONNECT = 4,
    STATUS_MIRROR_START = 5,
    STATUS_MIRROR_SUCCESS = 6,
    STATUS_MIRROR_ERROR = 7,
    STATUS_MIRROR_PAUSE = 8,
    STATUS_MIRROR_RESUME = 9,
    STATUS_MIRROR_STOP = 10,
    STATUS_TV_MIRROR = 11,
    STATUS_NETWORK_LOST = 13,
    STATUS_NETWORK_BACK = 14,
    STATUS_REQUEST_REFUSED = 15,
    STATUS_REQUEST_ACCEPTED = 16,
    STATUS_REQUEST_TIMEOUT = 17,
    STATUS_REQUEST_CANCEL = 18,
    STATUS_INVITE_CAST = 19,
    STATUS_INVITE_TIMEOUT = 20,
    STATUS_INVITE_WITHDRAWN = 21,
    STATUS_INVITE_ACCEPT = 22,
    STATUS_INVITE_DENY = 23,
    STATUS_CAST_MODE_CHANGED = 24,
    STATUS_MIRROR_MODE_CHANGED = 25,
    STATUS_MULTI_SCREEN_CHANGED = 26,
    STATUS_CAST_STATE_CHANGED = 27,
    STATUS_CLIENT_NAME_CHANGED = 28,
    STATUS_SERVER_NAME_CHANGED = 29,
    STATUS_REQUEST_FULLSCREEN = 30,
    STATUS_CANCEL_FULLSCREEN = 31,
    STATUS_MIRROR_RESTART = 32,
    STATUS_SHOW_CONNECTING = 33,
    STATUS_RECEIVER_START = 34,
    STATUS_RECEIVER_STOP = 35,
    STATUS_MIRROR_STOP_RESTORE = 36,
    STATUS_SUPPORT_MIRROR_CHANGED = 37,
    STATUS_EXIT = 38,
    STATUS_PLAY_FILE = 39,
};
