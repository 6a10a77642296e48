#pragma once

#include <cstddef>
#include <cstdint>

// An incremental parser of request messages in the syntax of HTTP/1.1 that
// also knows the RTSP methods and accepts "RTSP/" as the protocol name. It
// never copies the input: URL, header names, header values and body are
// handed to the callbacks as pieces of the caller's buffer, and a piece may
// be split over several calls. Parsing stops at the end of one message.
//
// Request target: "*", a path starting with "/", or an absolute URI with a
// scheme, whose path may be missing ("rtsp://127.0.0.1" is what this
// program's own casting session sends).
//
// Bounds: at most RTSP_PARSER_MAX_HEADER_BYTES from the first byte of the
// request line to the end of the header section, and a body of at most
// RTSP_PARSER_MAX_BODY bytes (Content-Length or the sum of the chunks).

#define RTSP_PARSER_MAX_HEADER_BYTES 81920
#define RTSP_PARSER_MAX_BODY (4 * 1024 * 1024)

enum rtsp_errno {
    HPE_OK,
    HPE_CB_message_begin,
    HPE_CB_url,
    HPE_CB_header_field,
    HPE_CB_header_value,
    HPE_CB_headers_complete,
    HPE_CB_body,
    HPE_CB_message_complete,
    HPE_INVALID_EOF_STATE,
    HPE_HEADER_OVERFLOW,
    HPE_CLOSED_CONNECTION,
    HPE_INVALID_VERSION,
    HPE_INVALID_STATUS,
    HPE_INVALID_METHOD,
    HPE_INVALID_URL,
    HPE_INVALID_HOST,
    HPE_INVALID_PORT,
    HPE_INVALID_PATH,
    HPE_INVALID_QUERY_STRING,
    HPE_INVALID_FRAGMENT,
    HPE_LF_EXPECTED,
    HPE_INVALID_HEADER_TOKEN,
    HPE_INVALID_CONTENT_LENGTH,
    HPE_INVALID_CHUNK_SIZE,
    HPE_INVALID_CONSTANT,
    HPE_INVALID_INTERNAL_STATE,
    HPE_STRICT,
    HPE_PAUSED,
    HPE_UNKNOWN,
};

struct rtsp_parser;
typedef int (*rtsp_data_cb)(rtsp_parser *parser, const char *at, size_t length);
typedef int (*rtsp_cb)(rtsp_parser *parser);

// A callback that returns non-zero stops the parser with the matching
// HPE_CB_* error.
struct rtsp_parser_settings {
    rtsp_data_cb on_url;
    rtsp_data_cb on_header_field;
    rtsp_data_cb on_header_value;
    rtsp_data_cb on_body;
    rtsp_cb on_message_complete;
};

enum {
    F_CHUNKED = 1,
    F_CONNECTION_KEEP_ALIVE = 2,
    F_CONNECTION_CLOSE = 4,
    F_UPGRADE = 8,
    F_CONTENT_LENGTH = 16,
};

struct rtsp_parser {
    int state;
    int url_state;
    int header_kind;     // which recognised header is being read
    int flags;
    int http_errno;
    uint32_t nread;      // header bytes read so far
    uint64_t content_length;
    uint64_t body_total; // bytes of a chunked body so far
    unsigned short http_major;
    unsigned short http_minor;
    int method;          // index into the method table, -1 before the method is known
    unsigned char token_length;
    char token[32];      // method name, or a header name being recognised
    unsigned char value_length;
    char value[64];      // value of a recognised header
    void *data;          // for the caller
};

void rtsp_parser_init(rtsp_parser *parser);

// Parses up to `length` bytes; returns how many were consumed. Fewer than
// `length` means the message completed (the rest belongs to the next one) or
// an error stopped the parser (parser->http_errno). A stopped parser
// consumes nothing more.
size_t rtsp_parser_execute(rtsp_parser *parser, const rtsp_parser_settings *settings, const char *data,
                           size_t length);

bool rtsp_parser_is_done(const rtsp_parser *parser);

// "GET", "SETUP", ... for a method number, "<unknown>" above the table.
const char *rtsp_method_str(int method);
const char *rtsp_errno_name(int error);
const char *rtsp_errno_description(int error);
