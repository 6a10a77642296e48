#pragma once

#include "airplay/raop_callbacks.h"

struct raop_logger_t;

// The sound receiver of one RTSP connection: three UDP sockets (control,
// timing, data) on ports the system chooses, and a thread that reads them
// and hands every sound datagram to the callback record's audio_process.
// Changes that arrive on the RTSP connection (volume, flush, metadata, cover
// art, progress) are kept under the receiver's mutex and passed on by the
// thread between datagrams.
struct rtp_sound_receiver_t;

// A receiver for a codec (2: AAC-ELD), for the peer of the RTSP connection
// that set it up (its IPv4 address bytes; 4 of them), and, when it came
// from an ANNOUNCE, its AES key and IV (null otherwise). Nothing is opened
// yet. Datagrams from any other address than the peer's are dropped: the
// announced ports are open to the whole network, the session is not.
rtp_sound_receiver_t *rtp_sound_receiver_init(raop_logger_t *logger, const raop_callbacks_t *callbacks, int codec,
                                              const unsigned char *remote, int remotelen, const unsigned char *aeskey,
                                              int aeskeylen, const unsigned char *aesiv, int aesivlen);
// Opens the sockets and starts the thread (UDP mode only; the sender's
// control and timing ports are where retransmission requests would go, and
// 0 means never ask). Writes the three bound ports; leaves them untouched
// when the sockets cannot be opened ("Initializing sockets failed").
void rtp_sound_receiver_start(rtp_sound_receiver_t *receiver, int use_udp, unsigned short control_rport,
                              unsigned short timing_rport, unsigned short *control_lport,
                              unsigned short *timing_lport, unsigned short *data_lport);
int rtp_sound_receiver_is_running(rtp_sound_receiver_t *receiver);
void rtp_sound_receiver_set_volume(rtp_sound_receiver_t *receiver, float volume_db); // clamped to -144..0
void rtp_sound_receiver_set_metadata(rtp_sound_receiver_t *receiver, const char *data, int datalen);
void rtp_sound_receiver_set_coverart(rtp_sound_receiver_t *receiver, const char *data, int datalen);
void rtp_sound_receiver_set_progress(rtp_sound_receiver_t *receiver, unsigned int start, unsigned int curr,
                                     unsigned int end);
void rtp_sound_receiver_flush(rtp_sound_receiver_t *receiver, int next_seq);
// Ends the thread (after audio_destroy) and closes the sockets.
void rtp_sound_receiver_stop(rtp_sound_receiver_t *receiver);
void rtp_sound_receiver_destroy(rtp_sound_receiver_t *receiver);
