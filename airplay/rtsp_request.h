#pragma once

// One request message of the RTSP-style server, built incrementally from
// the pieces of the byte stream as they arrive:
//
//   rtsp_request_t *request = rtsp_request_init();
//   int rest = rtsp_request_add_data(request, chunk, length);
//   if (rtsp_request_has_error(request)) ... close the connection
//   else if (rtsp_request_is_complete(request)) ... handle it; the last
//       `rest` bytes of the chunk start the next request
//
// Header names are looked up without regard to letter case; of two equal
// names the first one wins. Values lose their leading and trailing blanks.

struct rtsp_request_t;

rtsp_request_t *rtsp_request_init();
void rtsp_request_destroy(rtsp_request_t *request);

// Returns the number of bytes that follow the end of a message completed by
// this call, 0 when every byte was taken without completing one. After an
// error, or once complete, nothing more is taken (the whole count returns
// when complete, 0 after an error).
int rtsp_request_add_data(rtsp_request_t *request, const char *data, int datalen);

int rtsp_request_is_complete(const rtsp_request_t *request);
int rtsp_request_has_error(const rtsp_request_t *request);
const char *rtsp_request_get_error_name(const rtsp_request_t *request);
const char *rtsp_request_get_error_description(const rtsp_request_t *request);

// The method: null until the message is complete.
const char *rtsp_request_get_method(const rtsp_request_t *request);
// The request target as far as it was read.
const char *rtsp_request_get_url(const rtsp_request_t *request);
// Null when there is no such header.
const char *rtsp_request_get_header(const rtsp_request_t *request, const char *name);
int rtsp_request_get_header_count(const rtsp_request_t *request);
// Name and value of the index-th header in the order received.
void rtsp_request_get_header_at(const rtsp_request_t *request, int index, const char **name, const char **value);
// The body (null when empty) and its length.
const char *rtsp_request_get_data(const rtsp_request_t *request, int *datalen);
