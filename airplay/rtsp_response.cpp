/*
 * Builds a reply as one growing string: the status line at creation, then the headers, then the
 * body with its length. Headers have to be added before rtsp_response_finish, which closes the
 * text and makes it readable; later additions are ignored.
 */
#include "airplay/rtsp_response.h"

#include <string>

struct rtsp_response_t {
    std::string data;
    bool finished = false;
    bool disconnect = false;
};

rtsp_response_t *rtsp_response_init(const char *protocol, int code, const char *message)
{
    rtsp_response_t *response = new rtsp_response_t;
    response->data.reserve(4096);
    response->data.append(protocol).append(" ").append(std::to_string(code)).append(" ").append(message);
    response->data.append("\r\n");
    return response;
}

void rtsp_response_add_header(rtsp_response_t *response, const char *name, const char *value)
{
    if (response->finished)
        return;
    response->data.append(name).append(": ").append(value).append("\r\n");
}

void rtsp_response_finish(rtsp_response_t *response, const char *data, int datalen)
{
    if (response->finished)
        return;
    if (data && datalen > 0) {
        response->data.append("Content-Length: ").append(std::to_string(datalen)).append("\r\n\r\n");
        response->data.append(data, size_t(datalen));
    } else {
        // The preceding line already ended with "\r\n", so this one adds the empty line that ends
        // the headers.
        response->data.append("\r\n");
    }
    response->finished = true;
}

void rtsp_response_set_disconnect(rtsp_response_t *response, int disconnect)
{
    // Kept beside the reply and not written into its bytes, so it can be set before or after
    // finishing.
    response->disconnect = disconnect != 0;
}

int rtsp_response_get_disconnect(const rtsp_response_t *response)
{
    return response->disconnect;
}

const char *rtsp_response_get_data(const rtsp_response_t *response, int *datalen)
{
    // `datalen` is not written on this path, so callers test the pointer first.
    if (!response->finished)
        return nullptr;
    *datalen = int(response->data.size());
    return response->data.data();
}

void rtsp_response_destroy(rtsp_response_t *response)
{
    delete response;
}
