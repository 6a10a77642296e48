#pragma once

// The session description of an ANNOUNCE (RFC 4566): the values of the
// lines v, o, s, c, t and m (a later line replaces an earlier one) and of
// the attributes rtpmap, fmtp, rsaaeskey, fpaeskey, aesiv and min-latency
// (the first one counts). Lines end with "\n" or "\r\n"; a last line
// without a line end is not read. A missing value reads as null.
struct sdp_t;

sdp_t *sdp_init(const char *sdpdata, int sdpdatalen);
void sdp_destroy(sdp_t *sdp);

const char *sdp_get_version(const sdp_t *sdp);
const char *sdp_get_origin(const sdp_t *sdp);
const char *sdp_get_session(const sdp_t *sdp);
const char *sdp_get_connection(const sdp_t *sdp);
const char *sdp_get_time(const sdp_t *sdp);
const char *sdp_get_media(const sdp_t *sdp);
const char *sdp_get_rtpmap(const sdp_t *sdp);
const char *sdp_get_fmtp(const sdp_t *sdp);
const char *sdp_get_rsaaeskey(const sdp_t *sdp);
const char *sdp_get_fpaeskey(const sdp_t *sdp);
const char *sdp_get_aesiv(const sdp_t *sdp);
const char *sdp_get_min_latency(const sdp_t *sdp);
