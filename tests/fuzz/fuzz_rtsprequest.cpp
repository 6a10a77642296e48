// libFuzzer target for the mirror receiver's request path: the incremental
// parser fed the way the listener feeds it, and every complete request
// handled by a connection record as the server handles it.
//
// Input: the low three bits of the first byte give how many chunk sizes
// follow (0 to 7); each of those bytes plus one is a chunk size. The rest is
// the byte stream of one connection, cut into chunks that cycle through
// those sizes (one chunk when there are none).

#include "airplay/raop.h"
#include "airplay/raop_log.h"
#include "airplay/rsakey.h"
#include "airplay/rtsp_request.h"
#include "airplay/rtsp_response.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

raop_t *server = nullptr;
raop_logger_t *logger = nullptr;

void *audioInit(void *, const raop_audio_format *) { return nullptr; }
void audioProcess(void *, void *, const uint8_t *, size_t) {}
void audioDestroy(void *, void *) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    logger = raop_logger_init();
    raop_logger_set_level(logger, 0);
    raop_callbacks_t callbacks = {};
    callbacks.audio_init = audioInit;
    callbacks.audio_process = audioProcess;
    callbacks.audio_destroy = audioDestroy;
    // A small key keeps the challenge answers fast; the code path is the same.
    const std::string pem = rsakey_generate_pem(1024);
    server = raop_init(4, &callbacks, pem.c_str(), logger, nullptr);
    return server ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t count = std::min<size_t>(data[0] & 7, size - 1);
    std::vector<size_t> sizes;
    for (size_t i = 1; i <= count; ++i)
        sizes.push_back(size_t(data[i]) + 1);
    const char *stream = reinterpret_cast<const char *>(data + 1 + count);
    const size_t length = size - 1 - count;

    const unsigned char local[4] = {127, 0, 0, 1};
    const unsigned char remote[4] = {10, 0, 0, 2};
    raop_conn_t *conn = raop_conn_init(server, local, 4, remote, 4);
    rtsp_request_t *request = nullptr;
    bool open = true;
    size_t next = 0;
    for (size_t pos = 0; pos < length && open; next = sizes.empty() ? 0 : (next + 1) % sizes.size()) {
        size_t chunk = sizes.empty() ? length : std::min(sizes[next], length - pos);
        const char *bytes = stream + pos;
        pos += chunk;
        while (chunk > 0) {
            if (!request)
                request = rtsp_request_init();
            const int rest = rtsp_request_add_data(request, bytes, int(chunk));
            if (rest < 0 || size_t(rest) > chunk)
                abort();
            if (rtsp_request_has_error(request)) {
                open = false;
                break;
            }
            if (!rtsp_request_is_complete(request)) {
                if (rest != 0)
                    abort();
                break;
            }
            int bodyLength = 0;
            rtsp_request_get_data(request, &bodyLength);
            if (bodyLength > 4 * 1024 * 1024)
                abort();
            rtsp_response_t *response = rtsp_handle_request(conn, request);
            rtsp_request_destroy(request);
            request = nullptr;
            if (response) {
                int replyLength = 0;
                if (!rtsp_response_get_data(response, &replyLength))
                    abort();
                if (rtsp_response_get_disconnect(response))
                    open = false;
                rtsp_response_destroy(response);
            }
            if (!open)
                break;
            bytes += chunk - size_t(rest);
            chunk = size_t(rest);
        }
    }
    rtsp_request_destroy(request);
    raop_conn_destroy(conn);
    return 0;
}
