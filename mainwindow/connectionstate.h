#pragma once

#include "mainwindow/serverinfo.h"

// What the main window knows of the receiver in use, from the connect
// result until the connection ends: its record and what its control channel
// reported. The permission and mode words are -1 until the receiver sends
// them; a gate that finds -1 does nothing.
struct ConnectionState {
    ServerInfo server;
    int castMode = -1;    // 0 casting disabled, 1 allowed, 2 on request (also play-file and full screen)
    int mirrorMode = -1;  // the receiver's screen: 0 disabled, 1 with input, 2 view only, 3 on request
    int multiScreen = -1; // above 1: the receiver shows several senders
    int castState = -1;   // 2: this client is shown full screen
    int rotation = 0;
    bool supportMirror = true;       // the receiver can show its screen here
    bool isKelvadonPro = false;      // the receiver has the JSON control channel
    bool isPreviewV2Version = false; // the receiver offers the mirrored preview

    // Back to no receiver; the record's third field is left alone.
    void reset()
    {
        server.name.clear();
        server.ip.clear();
        server.password.clear();
        castMode = mirrorMode = multiScreen = castState = -1;
        isKelvadonPro = false;
        isPreviewV2Version = false;
        rotation = 0;
        supportMirror = true;
    }
};
