/*
 * Answers the RTSP requests of the control connections. The httpd_t server calls connInit for a
 * new connection, connRequest for a request and connDestroy at the end. In between,
 * rtsp_handle_request checks the password, signs a challenge or passes the request to the handler
 * of its method, which drives the connection's sound receiver or calls back to the owner. A raop_t
 * is shared by all connections, so its key, hardware address, password and video port are used
 * under its mutex; a raop_conn_t belongs to one connection and has no lock.
 */
#include "airplay/raop.h"

#include "airplay/digest.h"
#include "airplay/httpd.h"
#include "airplay/netutils.h"
#include "airplay/raop_log.h"
#include "airplay/rsakey.h"
#include "airplay/rtp_sound_receiver.h"
#include "airplay/rtsp_request.h"
#include "airplay/rtsp_response.h"
#include "airplay/sdp.h"
#include "core/binaryplistcheck.h"

#include <plist/plist.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {
// Goes into the challenge and into the digest check; both must use the same text.
const char realm[] = "airplay";
constexpr int streamTypeVideo = 110;
constexpr int streamTypeAudio = 96;
constexpr int streamTypeStopped = 119;
constexpr int codecAacEld = 2;
} // namespace

struct raop_t {
    // Borrowed: raop_destroy does not free it.
    raop_logger_t *logger = nullptr;
    raop_callbacks_t callbacks = {};
    httpd_t *httpd = nullptr;
    // Owned, and null while there is no key. Although declared above the mutex it is guarded by it
    // too, since raop_set_key can replace it while requests are served.
    rsakey_t *rsakey = nullptr;
    std::mutex mutex; // over the values below, set by raop_start while the listener may run
    unsigned char hwaddr[6] = {};
    int hwaddrlen = 0;
    std::string password;
    unsigned short videoDataPort = 0;
};

struct raop_conn_t {
    raop_t *raop = nullptr;
    // Owned. Null until an ANNOUNCE or a sound SETUP makes one, so the handlers test it before
    // use.
    rtp_sound_receiver_t *rtp = nullptr;
    unsigned char local[16] = {};
    int locallen = 0;
    unsigned char remote[16] = {};
    int remotelen = 0;
    char peer[16] = {};
    int codec = 1;
    char nonce[33] = {};
};

namespace {

// Reads "type", "dataPort" and "controlPort" of streams[0] of a binary
// property list; missing values read as 0. False when the body is none.
struct StreamInfo {
    uint64_t type = 0;
    uint64_t dataPort = 0;
    uint64_t controlPort = 0;
};

// A value of another type, such as a text, reads as 0 as well, because the type is checked before
// the value is fetched. The node still belongs to the dictionary and is not freed here.
uint64_t uintItem(plist_t dict, const char *key)
{
    plist_t node = plist_dict_get_item(dict, key);
    uint64_t value = 0;
    if (node && plist_get_node_type(node) == PLIST_UINT)
        plist_get_uint_val(node, &value);
    return value;
}

bool readStream(const char *data, int length, StreamInfo &info)
{
    // libplist expands shared references into a tree: a few hundred bytes
    // from a peer must not describe a tree of millions of nodes.
    if (!binaryplist::isWithinBudget(QByteArray::fromRawData(data, length)))
        return false;
    // Stays null when the bytes cannot be parsed, which is how failure is noticed.
    plist_t root = nullptr;
    plist_from_bin(data, uint32_t(length), &root);
    if (!root)
        return false;
    // The body comes from the peer, so the type of each level is checked before it is used as a
    // dictionary or an array.
    plist_t streams = plist_get_node_type(root) == PLIST_DICT ? plist_dict_get_item(root, "streams") : nullptr;
    plist_t first = streams && plist_get_node_type(streams) == PLIST_ARRAY && plist_array_get_size(streams) > 0
        ? plist_array_get_item(streams, 0)
        : nullptr;
    const bool ok = first && plist_get_node_type(first) == PLIST_DICT;
    if (ok) {
        info.type = uintItem(first, "type");
        info.dataPort = uintItem(first, "dataPort");
        info.controlPort = uintItem(first, "controlPort");
    }
    // Frees the whole tree, including `streams` and `first`, which only point into it. The numbers
    // have been copied into info by then.
    plist_free(root);
    return ok;
}

// {"streams": [{"type": t, "dataPort": d[, "controlPort": c]}]} in binary form.
std::string streamReply(int type, unsigned short dataPort, int controlPort)
{
    // Each container takes over what is put into it, so the single plist_free(root) at the end
    // releases all nodes. The encoded bytes are a separate allocation with its own free function.
    plist_t stream = plist_new_dict();
    plist_dict_set_item(stream, "type", plist_new_uint(uint64_t(type)));
    plist_dict_set_item(stream, "dataPort", plist_new_uint(dataPort));
    // A negative port leaves the entry out: the video reply passes -1 and carries type and
    // dataPort only, while 0 would still be written.
    if (controlPort >= 0)
        plist_dict_set_item(stream, "controlPort", plist_new_uint(uint64_t(controlPort)));
    plist_t streams = plist_new_array();
    plist_array_append_item(streams, stream);
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "streams", streams);
    char *bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    // Copied with its length, as the binary form may contain zero bytes. A failed conversion gives
    // an empty body.
    std::string body = bin ? std::string(bin, length) : std::string();
    plist_to_bin_free(bin);
    plist_free(root);
    return body;
}

// Puts `rtp` in place of the connection's receiver and destroys the old one; null just ends it.
void replaceSoundReceiver(raop_conn_t *conn, rtp_sound_receiver_t *rtp)
{
    if (conn->rtp)
        rtp_sound_receiver_destroy(conn->rtp);
    conn->rtp = rtp;
}

// For the log lines: a session description may lack any of these fields, and a null pointer must
// not reach a %s.
const char *orEmpty(const char *text)
{
    return text ? text : "";
}

// Reads codec, AES key and IV from the session description and makes a sound receiver from them.
// Without a body nothing changes, and an existing receiver stays.
void handleAnnounce(raop_conn_t *conn, rtsp_request_t *request, rtsp_response_t *response)
{
    raop_t *raop = conn->raop;
    int length = 0;
    const char *data = rtsp_request_get_data(request, &length);
    if (!data || length <= 0)
        return;
    sdp_t *sdp = sdp_init(data, length);
    const char *fmtp = sdp_get_fmtp(sdp);
    const char *rsaaeskey = sdp_get_rsaaeskey(sdp);
    const char *fpaeskey = sdp_get_fpaeskey(sdp);
    const char *aesivText = sdp_get_aesiv(sdp);
    raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "connection: %s", orEmpty(sdp_get_connection(sdp)));
    raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "rtpmap: %s", orEmpty(sdp_get_rtpmap(sdp)));
    raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "fmtp: %s", orEmpty(fmtp));
    raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "rsaaeskey: %s", orEmpty(rsaaeskey));
    raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "aesiv: %s", orEmpty(aesivText));
    raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "fpaeskey: %s", orEmpty(fpaeskey));
    // The longer name is tested first because "AAC-eld" also contains "AAC": in the other order it
    // would end up as codec 2.
    if (fmtp && strstr(fmtp, "AAC-eld"))
        conn->codec = 3;
    else if (fmtp && strstr(fmtp, "AAC"))
        conn->codec = 2;

    unsigned char aeskey[16];
    unsigned char aesiv[16];
    int aeskeylen = -1;
    int aesivlen;
    {
        // The key may be replaced by raop_set_key at any moment, so it is used only while the
        // mutex is held.
        std::lock_guard<std::mutex> lock(raop->mutex);
        // Decryption is left out when the sender offers fpaeskey alone or when there is no RSA
        // key; aeskeylen then stays -1.
        if ((rsaaeskey || !fpaeskey) && raop->rsakey)
            aeskeylen = rsakey_decrypt(raop->rsakey, aeskey, sizeof aeskey, rsaaeskey);
        aesivlen = rsakey_parseiv(raop->rsakey, aesiv, sizeof aesiv, aesivText);
    }
    raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "aeskeylen: %d", aeskeylen);
    raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "aesivlen: %d", aesivlen);
    sdp_destroy(sdp);

    // The old receiver is gone before the new one is made, so the two do not overlap on this path.
    replaceSoundReceiver(conn, nullptr);
    // Key and IV are passed on only when exactly 16 bytes came out. Otherwise the receiver gets a
    // null pointer together with the length as it was reported, for instance -1.
    conn->rtp = rtp_sound_receiver_init(raop->logger, &raop->callbacks, conn->codec, conn->remote, conn->remotelen,
                                        aeskeylen == 16 ? aeskey : nullptr, aeskeylen, aesivlen == 16 ? aesiv : nullptr,
                                        aesivlen);
    if (!conn->rtp) {
        raop_log_peer(raop->logger, conn->peer, RAOP_LOG_ERR, "Error initializing the audio decoder");
        rtsp_response_set_disconnect(response, 1);
    }
}

// Returns the body of the reply. A missing or unreadable body and a stream type other than video
// or sound give an empty one.
std::string handleSetup(raop_conn_t *conn, rtsp_request_t *request)
{
    raop_t *raop = conn->raop;
    int length = 0;
    const char *data = rtsp_request_get_data(request, &length);
    StreamInfo info;
    if (!data || length <= 0 || !readStream(data, length, info))
        return {};
    if (info.type == streamTypeVideo) {
        if (raop->callbacks.video_setup)
            raop->callbacks.video_setup(raop->callbacks.owner, conn->peer);
        unsigned short port;
        {
            // Held just long enough to copy the port, not while the reply is built.
            std::lock_guard<std::mutex> lock(raop->mutex);
            port = raop->videoDataPort;
        }
        return streamReply(streamTypeVideo, port, -1);
    }
    if (info.type == streamTypeAudio) {
        // These stay 0 when no receiver could be made, and the reply then carries zeros. The
        // timing port is filled in but not announced.
        unsigned short cport = 0, tport = 0, dport = 0;
        // The new receiver is made before the old one is destroyed, because the argument is
        // evaluated before the call.
        replaceSoundReceiver(conn, rtp_sound_receiver_init(raop->logger, &raop->callbacks, codecAacEld, conn->remote,
                                                           conn->remotelen, nullptr, 0, nullptr, 0));
        // No retransmission requests: the sender's control port stays unused.
        if (conn->rtp)
            rtp_sound_receiver_start(conn->rtp, 1, 0, 0, &cport, &tport, &dport);
        return streamReply(streamTypeAudio, dport, cport);
    }
    return {};
}

void handleSetParameter(raop_conn_t *conn, rtsp_request_t *request)
{
    raop_t *raop = conn->raop;
    const char *contentType = rtsp_request_get_header(request, "Content-Type");
    int length = 0;
    const char *data = rtsp_request_get_data(request, &length);
    // The copy adds the closing zero that strtof and sscanf need, and keeps the full length of
    // images and metadata that contain zero bytes.
    const std::string body = data ? std::string(data, size_t(length)) : std::string();
    if (!contentType)
        return; // what this program's own casting session sends (with an aspect ratio header)
    if (strcmp(contentType, "text/parameters") == 0) {
        if (!conn->rtp) {
            raop_log_peer(raop->logger, conn->peer, RAOP_LOG_WARNING, "RAOP not initialized at SET_PARAMETER");
            return;
        }
        // The prefix has 8 characters, so "volume: -20.5" hands "-20.5" to strtof, which stops at
        // the first character that is not part of the number. A shorter body simply compares
        // unequal.
        if (body.compare(0, 8, "volume: ") == 0) {
            rtp_sound_receiver_set_volume(conn->rtp, strtof(body.c_str() + 8, nullptr));
        } else if (body.compare(0, 10, "progress: ") == 0) {
            unsigned int start, curr, end;
            // All three numbers must be there: "progress: 100/200/300" gives start 100, current
            // 200 and end 300, while "progress: 100/200" changes nothing.
            if (sscanf(body.c_str() + 10, "%u/%u/%u", &start, &curr, &end) == 3)
                rtp_sound_receiver_set_progress(conn->rtp, start, curr, end);
        }
    } else if (strcmp(contentType, "image/jpeg") == 0 || strcmp(contentType, "image/png") == 0) {
        raop_log_peer(raop->logger, conn->peer, RAOP_LOG_INFO, "Got image data of %d bytes", length);
        if (conn->rtp)
            rtp_sound_receiver_set_coverart(conn->rtp, body.data(), int(body.size()));
        else
            raop_log_peer(raop->logger, conn->peer, RAOP_LOG_WARNING, "RAOP not initialized at SET_PARAMETER coverart");
    } else if (strcmp(contentType, "application/x-dmap-tagged") == 0) {
        raop_log_peer(raop->logger, conn->peer, RAOP_LOG_INFO, "Got metadata of %d bytes", length);
        if (conn->rtp)
            rtp_sound_receiver_set_metadata(conn->rtp, body.data(), int(body.size()));
        else
            raop_log_peer(raop->logger, conn->peer, RAOP_LOG_WARNING, "RAOP not initialized at SET_PARAMETER metadata");
    }
}

// Finds the sequence number at which the stream goes on. It stays -1 when the RTP-Info header is
// missing or does not begin with "seq=".
void handleFlush(raop_conn_t *conn, rtsp_request_t *request)
{
    raop_t *raop = conn->raop;
    int nextSequence = -1;
    if (const char *rtpInfo = rtsp_request_get_header(request, "RTP-Info")) {
        raop_log_peer(raop->logger, conn->peer, RAOP_LOG_INFO, "Flush with RTP-Info: %s", rtpInfo);
        if (strncmp(rtpInfo, "seq=", 4) == 0) {
            // strtol sets errno on overflow but does not clear it on success, so a stale value
            // would spoil the test below. "seq=1234;rtptime=5" gives 1234, as parsing stops at the
            // semicolon; "seq=70000" is out of range and gives -1.
            errno = 0;
            const long value = strtol(rtpInfo + 4, nullptr, 10);
            // Sequence numbers are 16-bit; anything else means "all of it".
            nextSequence = errno == 0 && value >= 0 && value <= 65535 ? int(value) : -1;
        }
    }
    if (conn->rtp)
        rtp_sound_receiver_flush(conn->rtp, nextSequence);
    else
        raop_log_peer(raop->logger, conn->peer, RAOP_LOG_WARNING, "RAOP not initialized at FLUSH");
}

// Tells the owner which stream ended. A sound stream triggers no callback here: its receiver is
// destroyed with the connection, which the caller marks for closing after a TEARDOWN.
void handleTeardown(raop_conn_t *conn, rtsp_request_t *request)
{
    raop_t *raop = conn->raop;
    int length = 0;
    const char *data = rtsp_request_get_data(request, &length);
    StreamInfo info;
    if (!data || length <= 0 || !readStream(data, length, info))
        return;
    if (info.type == streamTypeVideo && raop->callbacks.video_close)
        raop->callbacks.video_close(raop->callbacks.owner, conn->peer);
    else if (info.type == streamTypeStopped && raop->callbacks.stopped_by_server)
        raop->callbacks.stopped_by_server(raop->callbacks.owner, conn->peer);
}

// Digest authentication of a request; a refusal replaces the response.
bool authenticate(raop_conn_t *conn, rtsp_request_t *request, rtsp_response_t **response)
{
    raop_t *raop = conn->raop;
    std::string password;
    {
        // The password is copied so that the digest is worked out without holding the mutex.
        std::lock_guard<std::mutex> lock(raop->mutex);
        password = raop->password;
    }
    // No password is set, so every request passes.
    if (password.empty())
        return true;
    const char *authorization = rtsp_request_get_header(request, "Authorization");
    if (authorization) {
        raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "Our nonce: %s", conn->nonce);
        raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "Authorization: %s", authorization);
    }
    if (digest_is_valid(realm, password.c_str(), conn->nonce, rtsp_request_get_method(request),
                        rtsp_request_get_url(request), authorization)) {
        raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "Authentication successful!");
        return true;
    }
    // The prepared 200 response is thrown away for a 401, which is why the caller's pointer is
    // passed by address. Headers added before this point would be lost with it.
    rtsp_response_destroy(*response);
    *response = rtsp_response_init("RTSP/1.0", 401, "Unauthorized");
    const std::string challenge = std::string("Digest realm=\"") + realm + "\", nonce=\"" + conn->nonce + "\"";
    rtsp_response_add_header(*response, "WWW-Authenticate", challenge.c_str());
    raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "Authentication unsuccessful, sending Unauthorized");
    return false;
}

} // namespace

// Turns one request into one finished response, or null when the method or CSeq is missing. The
// order matters: authentication comes first, then a challenge, and only then the handler of the
// method.
rtsp_response_t *rtsp_handle_request(raop_conn_t *conn, rtsp_request_t *request)
{
    raop_t *raop = conn->raop;
    const char *method = rtsp_request_get_method(request);
    const char *url = rtsp_request_get_url(request);
    const char *cseq = rtsp_request_get_header(request, "CSeq");
    // The first request of a session carries CSeq 0: only its presence counts.
    if (!method || !cseq)
        return nullptr;
    raop_log_peer(raop->logger, conn->peer, RAOP_LOG_INFO, "(%s)Heartbeat %s-%s", cseq, url, conn->peer);

    rtsp_response_t *response = rtsp_response_init("RTSP/1.0", 200, "OK");
    bool allowed = true;
    // OPTIONS serves as the sender's heartbeat and is answered without a password check.
    if (strcmp(method, "OPTIONS") == 0) {
        if (raop->callbacks.heartbeat)
            raop->callbacks.heartbeat(raop->callbacks.owner, conn->peer);
    } else {
        allowed = authenticate(conn, request, &response);
    }
    // Added after authenticate, which may have put a new response in place of the first, so that a
    // 401 carries the CSeq as well.
    rtsp_response_add_header(response, "CSeq", cseq);
    rtsp_response_add_header(response, "Apple-Jack-Status", "connected; type=analog");
    // A refused request gets the challenge only; its handler does not run.
    if (!allowed) {
        rtsp_response_finish(response, nullptr, 0);
        return response;
    }

    // A request with a challenge is finished in this block and its method is not looked at: an
    // OPTIONS that carries one gets the signature but no "Public" list.
    if (const char *challenge = rtsp_request_get_header(request, "Apple-Challenge")) {
        // Zero-filled, so without an RSA key the header is sent with an empty value.
        char signature[512] = {};
        {
            // Covers both the key, which may be replaced, and the hardware address, which
            // raop_start may rewrite.
            std::lock_guard<std::mutex> lock(raop->mutex);
            if (raop->rsakey)
                rsakey_sign(raop->rsakey, signature, sizeof signature, challenge, conn->local, conn->locallen,
                            raop->hwaddr, raop->hwaddrlen);
        }
        rtsp_response_add_header(response, "Apple-Response", signature);
        raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "Got challenge: %s", challenge);
        raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "Got response: %s", signature);
        rtsp_response_finish(response, nullptr, 0);
        return response;
    }

    std::string body;
    // The reply to this URL is the sender's own body, sent back unchanged.
    if (strcmp(method, "POST") == 0 && strcmp(url, "/auth-setup") == 0) {
        int length = 0;
        const char *data = rtsp_request_get_data(request, &length);
        if (data)
            body.assign(data, size_t(length));
    } else if (strcmp(method, "OPTIONS") == 0) {
        rtsp_response_add_header(response, "Public",
                                 "ANNOUNCE, SETUP, RECORD, PAUSE, FLUSH, TEARDOWN, OPTIONS, GET_PARAMETER, SET_PARAMETER");
    } else if (strcmp(method, "ANNOUNCE") == 0) {
        handleAnnounce(conn, request, response);
    } else if (strcmp(method, "SETUP") == 0) {
        body = handleSetup(conn, request);
        rtsp_response_add_header(response, "Session", "DEADBEEF");
    } else if (strcmp(method, "SET_PARAMETER") == 0) {
        handleSetParameter(conn, request);
    } else if (strcmp(method, "FLUSH") == 0) {
        handleFlush(conn, request);
    } else if (strcmp(method, "TEARDOWN") == 0) {
        handleTeardown(conn, request);
        // The header tells the peer about the close, the flag tells the server.
        rtsp_response_add_header(response, "Connection", "close");
        rtsp_response_set_disconnect(response, 1);
    } else if (strcmp(method, "RECORD") == 0) {
        rtsp_response_add_header(response, "Audio-Latency", "3750");
    } else if (strcmp(method, "GET_PARAMETER") == 0) {
        rtsp_response_add_header(response, "Content-Type", "text/parameters");
        body = "Volume 1.000000";
    }
    // A method that matched no branch ends here too and is answered with 200 and an empty body.
    rtsp_response_finish(response, body.data(), int(body.size()));
    raop_log_peer(raop->logger, conn->peer, RAOP_LOG_DEBUG, "Handled request %s with URL %s", method, url);
    return response;
}

raop_conn_t *raop_conn_init(raop_t *raop, const unsigned char *local, int locallen, const unsigned char *remote,
                            int remotelen)
{
    if (locallen != 4 || remotelen != 4)
        return nullptr; // IPv4 only
    raop_conn_t *conn = new raop_conn_t;
    conn->raop = raop;
    // The length check above guarantees four bytes on both sides. Each length is stored beside its
    // 16-byte array because the signing and sound functions take address and length separately.
    memcpy(conn->local, local, 4);
    conn->locallen = 4;
    memcpy(conn->remote, remote, 4);
    conn->remotelen = 4;
    netutils_format_ipv4(remote, conn->peer);
    // Made once per connection: the challenge in a 401 and the check of the requests that follow
    // use the same nonce.
    digest_generate_nonce(conn->nonce, sizeof conn->nonce);
    return conn;
}

void raop_conn_destroy(raop_conn_t *conn)
{
    if (!conn)
        return;
    // The receiver goes first, while the raop_t whose callbacks it was given still exists.
    replaceSoundReceiver(conn, nullptr);
    delete conn;
}

namespace {

// This function and the two after it adapt the types: the server knows a connection only as a void
// pointer, which is the raop_conn_t made here. Null means the connection was refused for its
// address length.
void *connInit(void *opaque, const unsigned char *local, int locallen, const unsigned char *remote, int remotelen)
{
    return raop_conn_init(static_cast<raop_t *>(opaque), local, locallen, remote, remotelen);
}

rtsp_response_t *connRequest(void *ptr, rtsp_request_t *request)
{
    return rtsp_handle_request(static_cast<raop_conn_t *>(ptr), request);
}

void connDestroy(void *ptr)
{
    raop_conn_destroy(static_cast<raop_conn_t *>(ptr));
}

} // namespace

raop_t *raop_init(int max_clients, const raop_callbacks_t *callbacks, const char *pemkey, raop_logger_t *logger,
                  peer_filter_t *filter)
{
    // These three are required. The heartbeat, video and stop callbacks may be null, as they are
    // tested before use.
    if (!callbacks || !callbacks->audio_init || !callbacks->audio_process || !callbacks->audio_destroy)
        return nullptr;
    rsakey_t *rsakey = nullptr;
    if (pemkey) {
        // Parsed before anything else is allocated, so a text that is no key has nothing to undo.
        // A null pemkey is accepted: the key can follow through raop_set_key.
        rsakey = rsakey_init_pem(pemkey);
        if (!rsakey)
            return nullptr;
    }
    raop_t *raop = new raop_t;
    raop->logger = logger;
    // Copied, so the caller's structure may go after this call. Sound receivers get the address of
    // this copy.
    raop->callbacks = *callbacks;
    raop->rsakey = rsakey;
    const httpd_callbacks_t httpdCallbacks = {raop, connInit, connRequest, connDestroy};
    raop->httpd = httpd_init(logger, &httpdCallbacks, max_clients, filter);
    if (!raop->httpd) {
        // A raop_t does not free its key by itself, so the failure path has to.
        rsakey_destroy(rsakey);
        delete raop;
        return nullptr;
    }
    return raop;
}

int raop_start(raop_t *raop, unsigned short *port, const unsigned char *hwaddr, int hwaddrlen, const char *password)
{
    // Checked before anything is stored, so a refused call leaves the previous values alone. The
    // address must fit the 6-byte field, and a password may have up to 64 characters.
    if (hwaddrlen < 0 || hwaddrlen > 6 || (password && strlen(password) > 64))
        return -1;
    {
        std::lock_guard<std::mutex> lock(raop->mutex);
        // With length 0 the pointer is not touched and may be null.
        if (hwaddrlen > 0)
            memcpy(raop->hwaddr, hwaddr, size_t(hwaddrlen));
        raop->hwaddrlen = hwaddrlen;
        raop->password = password ? password : "";
    }
    // Last, so that the first request already meets the new address and password.
    return httpd_start(raop->httpd, port);
}

int raop_is_running(raop_t *raop)
{
    return httpd_is_running(raop->httpd);
}

void raop_stop(raop_t *raop)
{
    httpd_stop(raop->httpd);
}

void raop_destroy(raop_t *raop)
{
    if (!raop)
        return;
    // The server goes first, because requests use the key and sound receivers point at the
    // callbacks inside raop until their connections are gone.
    httpd_destroy(raop->httpd);
    rsakey_destroy(raop->rsakey);
    delete raop;
}

// Replaces the key while the server may be running; null removes it.
int raop_set_key(raop_t *raop, const char *pemkey)
{
    rsakey_t *rsakey = nullptr;
    // Parsed before the mutex is taken, so requests do not wait for it, and an unusable text
    // leaves the old key in force.
    if (pemkey && !(rsakey = rsakey_init_pem(pemkey)))
        return -1;
    std::lock_guard<std::mutex> lock(raop->mutex);
    // After the swap the local variable holds the old key. No request can still be using it when
    // it is destroyed, since signing and decrypting hold this same mutex.
    std::swap(raop->rsakey, rsakey);
    rsakey_destroy(rsakey);
    return 0;
}

void raop_set_accepting(raop_t *raop, int accepting)
{
    httpd_set_accepting(raop->httpd, accepting);
}

void raop_set_video_data_port(raop_t *raop, unsigned short port)
{
    // handleSetup reads the port under the same mutex, so the next video SETUP announces the new
    // value; replies already sent keep the old one.
    std::lock_guard<std::mutex> lock(raop->mutex);
    raop->videoDataPort = port;
}
