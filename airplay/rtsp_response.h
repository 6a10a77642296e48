#pragma once

// A reply of the RTSP-style server: the status line, the headers in the
// order added and, when there is one, "Content-Length" and the body.
// Replies without a body carry no Content-Length and end with the empty
// line.
struct rtsp_response_t;

rtsp_response_t *rtsp_response_init(const char *protocol, int code, const char *message);
void rtsp_response_add_header(rtsp_response_t *response, const char *name, const char *value);
void rtsp_response_finish(rtsp_response_t *response, const char *data, int datalen);
void rtsp_response_set_disconnect(rtsp_response_t *response, int disconnect);
int rtsp_response_get_disconnect(const rtsp_response_t *response);
// The bytes to send; null until finished.
const char *rtsp_response_get_data(const rtsp_response_t *response, int *datalen);
void rtsp_response_destroy(rtsp_response_t *response);
