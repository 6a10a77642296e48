#pragma once

#include "airplay/mirror_stream_parser.h"
#include "airplay/raop_callbacks.h"
#include "airplay/raop_log.h"

// The receiver service wrapper: the stream server and the RTSP-style
// server, started and stopped together, with one peer filter and one logger.
//
//   airtune_t *service = airtune_init(&config);
//   airtune_start(service);
//   ...
//   airtune_stop(service);
//   airtune_free(service);
struct airtune_config {
    unsigned short rtsp_port = 51040;   // 0: any free port
    unsigned short stream_port = 51030; // 0: any free port
    const char *pem_key = nullptr;      // the RSA private key; null: challenges get an empty answer
    // The key is still being made: the RTSP-style server listens but takes
    // no client until airtune_set_key (clients wait in its backlog).
    bool key_pending = false;
    unsigned char hw_address[6] = {};   // enters every challenge answer
    raop_callbacks_t callbacks = {};    // audio_init, audio_process and audio_destroy are required
    mirror_stream_callbacks stream = {};
    raop_log_callback_t log = nullptr;  // null: standard error
    void *log_cls = nullptr;
};

struct airtune_t;

// Never null. Without a usable RTSP-style server (a key that does not parse,
// missing sound entries) the wrapper keeps the stream server alone and
// says so in the log ("AirTune init faliled.").
airtune_t *airtune_init(const airtune_config *config);
// Starts the stream server, then the RTSP-style server; 0 when both run,
// -1 when either could not listen (logged; the other one still runs).
int airtune_start(airtune_t *airtune);
void airtune_stop(airtune_t *airtune);
void airtune_free(airtune_t *airtune);

int airtune_has_server(airtune_t *airtune);
// The ports listened on (the bound ones once started).
unsigned short airtune_rtsp_port(airtune_t *airtune);
unsigned short airtune_stream_port(airtune_t *airtune);
// Installs the key that was pending (null: none could be made; challenges
// get an empty answer) and lets the RTSP-style server take clients. -1 when
// the text does not parse (the server then takes clients without a key).
int airtune_set_key(airtune_t *airtune, const char *pem_key);
// Which receiver box may connect besides 127.0.0.1 (null or empty: none);
// -1 when the text is no IPv4 address.
int airtune_set_allowed_peer(airtune_t *airtune, const char *ipv4);
