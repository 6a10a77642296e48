/*
 * Parses RTSP or HTTP requests byte by byte, so the input may be cut anywhere between calls.
 * rtsp_parser_execute drives a state machine whose position is kept in the rtsp_parser; it hands
 * pieces of the URL, headers and body to the callbacks straight from the input and keeps small
 * copies only of what it must interpret itself. A call ends at the end of its input, after one
 * complete message or at the first error, and the last two refuse more input until
 * rtsp_parser_init. Callers must look at http_errno, since the returned count alone does not
 * reveal every failure.
 */
#include "airplay/rtsp_parser.h"

#include <cstring>
#include <utility>
#include <strings.h>

namespace {

// The position in this table is the method number that the parser stores and rtsp_method_str
// takes, so entries must not be reordered.
const char *const methodNames[] = {
    "DELETE", "GET", "HEAD", "POST", "PUT", "CONNECT", "OPTIONS", "TRACE", "COPY", "LOCK",
    "MKCOL", "MOVE", "PROPFIND", "PROPPATCH", "SEARCH", "UNLOCK", "REPORT", "MKACTIVITY", "CHECKOUT", "MERGE",
    "M-SEARCH", "NOTIFY", "SUBSCRIBE", "UNSUBSCRIBE", "PATCH", "PURGE", "DESCRIBE", "ANNOUNCE", "SETUP", "PLAY",
    "PAUSE", "TEARDOWN", "GET_PARAMETER", "SET_PARAMETER", "REDIRECT", "RECORD", "FLUSH",
};
constexpr int methodCount = int(sizeof methodNames / sizeof methodNames[0]);

struct ErrorText {
    const char *name;
    const char *description;
};
// Indexed by error number, so the order has to follow the HPE_ values.
const ErrorText errorTexts[] = {
    {"HPE_OK", "success"},
    {"HPE_CB_message_begin", "the on_message_begin callback failed"},
    {"HPE_CB_url", "the on_url callback failed"},
    {"HPE_CB_header_field", "the on_header_field callback failed"},
    {"HPE_CB_header_value", "the on_header_value callback failed"},
    {"HPE_CB_headers_complete", "the on_headers_complete callback failed"},
    {"HPE_CB_body", "the on_body callback failed"},
    {"HPE_CB_message_complete", "the on_message_complete callback failed"},
    {"HPE_INVALID_EOF_STATE", "stream ended at an unexpected time"},
    {"HPE_HEADER_OVERFLOW", "too many header bytes seen; overflow detected"},
    {"HPE_CLOSED_CONNECTION", "data received after completed connection: close message"},
    {"HPE_INVALID_VERSION", "invalid HTTP version"},
    {"HPE_INVALID_STATUS", "invalid HTTP status code"},
    {"HPE_INVALID_METHOD", "invalid HTTP method"},
    {"HPE_INVALID_URL", "invalid URL"},
    {"HPE_INVALID_HOST", "invalid host"},
    {"HPE_INVALID_PORT", "invalid port"},
    {"HPE_INVALID_PATH", "invalid path"},
    {"HPE_INVALID_QUERY_STRING", "invalid query string"},
    {"HPE_INVALID_FRAGMENT", "invalid fragment"},
    {"HPE_LF_EXPECTED", "LF character expected"},
    {"HPE_INVALID_HEADER_TOKEN", "invalid character in header"},
    {"HPE_INVALID_CONTENT_LENGTH", "invalid character in content-length header"},
    {"HPE_INVALID_CHUNK_SIZE", "invalid character in chunk size header"},
    {"HPE_INVALID_CONSTANT", "invalid constant string"},
    {"HPE_INVALID_INTERNAL_STATE", "encountered unexpected internal state"},
    {"HPE_STRICT", "strict mode assertion failed"},
    {"HPE_PAUSED", "parser is paused"},
    {"HPE_UNKNOWN", "an unknown error occurred"},
};
constexpr int errorCount = int(sizeof errorTexts / sizeof errorTexts[0]);

// The order matters: rtsp_parser_execute counts header bytes in the states up to s_headers_lf and
// from s_trailer_start on, by comparing numbers. A new state must go on the right side of these
// two borders.
enum State {
    s_dead,
    s_start,
    s_method,
    s_url,
    s_proto_start,
    s_proto,
    s_major_start,
    s_major,
    s_minor_start,
    s_minor,
    s_req_line_lf,
    s_header_start,
    s_field,
    s_value_ws,
    s_value,
    s_header_lf,
    s_headers_lf,
    s_body,
    s_chunk_size_start,
    s_chunk_size,
    s_chunk_params,
    s_chunk_size_lf,
    s_chunk_data,
    s_chunk_data_cr,
    s_chunk_data_lf,
    s_trailer_start,
    s_trailer_line,
    s_trailer_lf,
    s_trailer_done_lf,
    s_done,
};

// Sub-states of the request target.
enum UrlState {
    u_first,
    u_star,
    u_scheme,
    u_slash1,
    u_slash2,
    u_host_start,
    u_host,
    u_host_v6,
    u_host_v6_end,
    u_port_start,
    u_port,
    u_path,
    u_query,
    u_fragment,
};

// The headers that finishHeader interprets; a general one only goes to the callbacks.
enum HeaderKind {
    h_general,
    h_content_length,
    h_transfer_encoding,
    h_connection,
    h_upgrade,
};

constexpr char CR = '\r';
constexpr char LF = '\n';

bool isAlpha(unsigned char c)
{
    // Setting bit 0x20 folds upper case onto lower case: 'A' (0x41) becomes 'a' (0x61), while '@'
    // becomes 0x60 and stays outside the range.
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(unsigned char c)
{
    if (isDigit(c))
        return c - '0';
    // Folds the case, so 'F' and 'f' both give 15.
    c |= 0x20;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// RFC 7230 token characters (header names).
bool isTokenChar(unsigned char c)
{
    if (isAlpha(c) || isDigit(c))
        return true;
    // Zero is excluded first because strchr also finds the string's terminator.
    return c && strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Visible ASCII: what a request target may hold.
bool isUrlChar(unsigned char c)
{
    return c > 0x20 && c < 0x7f;
}

// The characters ':', '@', '/', '?', '#' and the brackets are left out, since urlStep needs them
// to see where the host ends.
bool isHostChar(unsigned char c)
{
    return isAlpha(c) || isDigit(c) || (c && strchr("-._~%!$&'()*+,;=", c) != nullptr);
}

// Header values: visible characters, blanks, tabs and bytes of UTF-8; no
// other control characters (a zero byte would cut the value short).
bool isValueChar(unsigned char c)
{
    return c == '\t' || (c >= 0x20 && c != 0x7f);
}

// Makes the error permanent: s_dead refuses all input until the parser is initialised again.
int fail(rtsp_parser *p, int error)
{
    p->http_errno = error;
    p->state = s_dead;
    return error;
}

// Feeds one byte of the request target; returns an error number or HPE_OK.
int urlStep(rtsp_parser *p, unsigned char c)
{
    switch (p->url_state) {
    case u_first:
        if (c == '/')
            p->url_state = u_path;
        else if (c == '*')
            p->url_state = u_star;
        else if (isAlpha(c))
            p->url_state = u_scheme;
        else
            return HPE_INVALID_URL;
        return HPE_OK;
    // The asterisk has to stand alone, as in "OPTIONS *"; any further byte is an error.
    case u_star:
        return HPE_INVALID_URL;
    case u_scheme:
        if (c == ':')
            p->url_state = u_slash1;
        else if (!(isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.'))
            return HPE_INVALID_URL;
        return HPE_OK;
    case u_slash1:
        if (c != '/')
            return HPE_INVALID_URL;
        p->url_state = u_slash2;
        return HPE_OK;
    case u_slash2:
        if (c != '/')
            return HPE_INVALID_URL;
        p->url_state = u_host_start;
        return HPE_OK;
    case u_host_start:
        if (c == '[')
            p->url_state = u_host_v6;
        else if (isHostChar(c))
            p->url_state = u_host;
        else
            return HPE_INVALID_HOST;
        return HPE_OK;
    case u_host:
        if (isHostChar(c))
            return HPE_OK;
        if (c == '@')
            p->url_state = u_host_start; // what came before was user information
        else if (c == ':')
            p->url_state = u_port_start;
        else if (c == '/')
            p->url_state = u_path;
        else if (c == '?')
            p->url_state = u_query;
        else if (c == '#')
            p->url_state = u_fragment;
        else
            return HPE_INVALID_HOST;
        return HPE_OK;
    // Between the brackets only the characters are checked, not whether they form a valid IPv6
    // address.
    case u_host_v6:
        if (hexValue(c) >= 0 || c == ':' || c == '.')
            return HPE_OK;
        if (c != ']')
            return HPE_INVALID_HOST;
        p->url_state = u_host_v6_end;
        return HPE_OK;
    case u_host_v6_end:
        if (c == ':')
            p->url_state = u_port_start;
        else if (c == '/')
            p->url_state = u_path;
        else
            return HPE_INVALID_HOST;
        return HPE_OK;
    // The two states differ only in what may follow: at least one digit is needed before a path or
    // query, so "host:/" is refused. The size of the number is not checked.
    case u_port_start:
    case u_port:
        if (isDigit(c)) {
            p->url_state = u_port;
            return HPE_OK;
        }
        if (p->url_state == u_port && c == '/')
            p->url_state = u_path;
        else if (p->url_state == u_port && c == '?')
            p->url_state = u_query;
        else
            return HPE_INVALID_PORT;
        return HPE_OK;
    // A target starting with a slash enters here directly, without scheme or host.
    case u_path:
        if (!isUrlChar(c))
            return HPE_INVALID_PATH;
        if (c == '?')
            p->url_state = u_query;
        else if (c == '#')
            p->url_state = u_fragment;
        return HPE_OK;
    case u_query:
        if (!isUrlChar(c))
            return HPE_INVALID_QUERY_STRING;
        if (c == '#')
            p->url_state = u_fragment;
        return HPE_OK;
    case u_fragment:
        return isUrlChar(c) ? HPE_OK : HPE_INVALID_FRAGMENT;
    }
    return HPE_INVALID_INTERNAL_STATE;
}

// Whether the target may end in this sub-state.
int urlEnd(const rtsp_parser *p)
{
    switch (p->url_state) {
    case u_star:
    case u_host:
    case u_host_v6_end:
    case u_port:
    case u_path:
    case u_query:
    case u_fragment:
        return HPE_OK;
    case u_host_start:
    case u_host_v6:
        return HPE_INVALID_HOST;
    case u_port_start:
        return HPE_INVALID_PORT;
    // Still in the scheme or its slashes, or no byte of the target seen at all.
    default:
        return HPE_INVALID_URL;
    }
}

int headerKindOf(const char *name, size_t length)
{
    struct Known {
        const char *name;
        int kind;
    };
    static const Known known[] = {
        {"content-length", h_content_length}, {"transfer-encoding", h_transfer_encoding},
        {"connection", h_connection}, {"proxy-connection", h_connection}, {"upgrade", h_upgrade},
    };
    for (const Known &k : known) {
        // The name carries no terminating zero, so the lengths are compared first. This also keeps
        // "connection" from matching a longer name that starts with it.
        if (strlen(k.name) == length && strncasecmp(k.name, name, length) == 0)
            return k.kind;
    }
    return h_general;
}

// Acts on a recognised header once its whole value is known.
int finishHeader(rtsp_parser *p)
{
    if (p->header_kind == h_general)
        return HPE_OK;
    // The copy stops growing at the size of the array, so a full array means the value may have
    // been cut and cannot be interpreted. Below that size there is room for the terminating zero.
    if (p->value_length >= sizeof p->value) {
        // Longer than any value that means something here.
        return p->header_kind == h_content_length ? HPE_INVALID_CONTENT_LENGTH : HPE_OK;
    }
    // Trailing blanks are removed only from this copy; the callbacks have already received them.
    size_t end = p->value_length;
    while (end > 0 && (p->value[end - 1] == ' ' || p->value[end - 1] == '\t'))
        --end;
    p->value[end] = '\0';
    const char *v = p->value;
    switch (p->header_kind) {
    case h_content_length: {
        if (end == 0)
            return HPE_INVALID_CONTENT_LENGTH;
        uint64_t length = 0;
        // Signs, inner blanks and lists are refused because only digits pass. Checking the limit
        // after every digit also stops a long number before it could overflow.
        for (size_t i = 0; i < end; ++i) {
            if (!isDigit(v[i]))
                return HPE_INVALID_CONTENT_LENGTH;
            length = length * 10 + uint64_t(v[i] - '0');
            if (length > RTSP_PARSER_MAX_BODY)
                return HPE_INVALID_CONTENT_LENGTH;
        }
        // Two different lengths leave the end of the message unknown.
        if ((p->flags & F_CONTENT_LENGTH) && p->content_length != length)
            return HPE_INVALID_CONTENT_LENGTH;
        p->content_length = length;
        p->flags |= F_CONTENT_LENGTH;
        break;
    }
    case h_transfer_encoding:
        // Only the whole value counts, in upper or lower case.
        if (strcasecmp(v, "chunked") == 0)
            p->flags |= F_CHUNKED;
        break;
    case h_connection:
        if (strcasecmp(v, "keep-alive") == 0)
            p->flags |= F_CONNECTION_KEEP_ALIVE;
        else if (strcasecmp(v, "close") == 0)
            p->flags |= F_CONNECTION_CLOSE;
        break;
    case h_upgrade:
        p->flags |= F_UPGRADE;
        break;
    }
    return HPE_OK;
}

} // namespace

void rtsp_parser_init(rtsp_parser *parser)
{
    // The caller's pointer is the one field that survives, so a parser can be reset between
    // messages without setting it again.
    void *data = parser->data;
    memset(parser, 0, sizeof *parser);
    parser->data = data;
    parser->state = s_start;
    // No method known yet; 0 would already mean "DELETE".
    parser->method = -1;
}

bool rtsp_parser_is_done(const rtsp_parser *parser)
{
    return parser->state == s_done;
}

const char *rtsp_method_str(int method)
{
    return method >= 0 && method < methodCount ? methodNames[method] : "<unknown>";
}

const char *rtsp_errno_name(int error)
{
    return error >= 0 && error < errorCount ? errorTexts[error].name : "HPE_UNKNOWN";
}

const char *rtsp_errno_description(int error)
{
    return error >= 0 && error < errorCount ? errorTexts[error].description : "an unknown error occurred";
}

size_t rtsp_parser_execute(rtsp_parser *p, const rtsp_parser_settings *settings, const char *data, size_t length)
{
    // A finished parser takes nothing more, so bytes of a following message stay with the caller
    // until rtsp_parser_init has been called.
    if (p->state == s_dead || p->state == s_done)
        return 0;

    // A piece that was cut by the end of the previous input goes on at the first byte of this one.
    // At most one of the three marks is set at a time.
    const char *urlMark = p->state == s_url ? data : nullptr;
    const char *fieldMark = p->state == s_field ? data : nullptr;
    const char *valueMark = p->state == s_value ? data : nullptr;
    const char *const end = data + length;
    const char *pos = data;

    // Hands the piece from mark to here to a callback; a refusal stops the parser.
#define EMIT(mark, cb, error)                                                                          \
    do {                                                                                               \
        if (mark) {                                                                                    \
            if (settings->cb && settings->cb(p, mark, size_t(pos - mark)) != 0)                       \
                return size_t(pos - data) + (fail(p, error), 0);                                      \
            mark = nullptr;                                                                            \
        }                                                                                              \
    } while (0)
    // On a syntax error the pieces read so far still reach the callbacks,
    // so the request shows the same URL and headers however the input was cut.
    const auto flushPieces = [&] {
        // The answers of the callbacks are ignored here, since the parser is about to fail anyway.
        // The offending byte is not part of the piece.
        for (auto piece : {std::make_pair(&urlMark, settings->on_url), std::make_pair(&fieldMark, settings->on_header_field),
                           std::make_pair(&valueMark, settings->on_header_value)}) {
            if (*piece.first && piece.second)
                piece.second(p, *piece.first, size_t(pos - *piece.first));
            *piece.first = nullptr;
        }
    };
// Returns the offset of the byte that failed; the comma expression runs the clean-up and adds 0.
#define FAIL(error) return size_t(pos - data) + (flushPieces(), fail(p, error), 0)

    for (; pos < end; ++pos) {
        const unsigned char c = static_cast<unsigned char>(*pos);

        // Limits the request line, headers and trailers together with their line ends, and blank
        // lines before a message count too. Body bytes are left out, and the chunk states keep
        // their own count.
        if (p->state <= s_headers_lf || p->state >= s_trailer_start) {
            if (++p->nread > RTSP_PARSER_MAX_HEADER_BYTES)
                FAIL(HPE_HEADER_OVERFLOW);
        }

        switch (p->state) {
        case s_start:
            if (c == CR || c == LF)
                break; // blank lines between messages
            // The byte is already the first of the method, so it falls through instead of being
            // consumed.
            p->state = s_method;
            p->token_length = 0;
            [[fallthrough]];
        case s_method:
            // Names are compared exactly, so lower case never matches. A space as the very first
            // byte leaves an empty token and fails as an unknown method.
            if (c == ' ') {
                p->token[p->token_length] = '\0';
                p->method = -1;
                for (int i = 0; i < methodCount; ++i) {
                    if (strcmp(methodNames[i], p->token) == 0)
                        p->method = i;
                }
                if (p->method < 0)
                    FAIL(HPE_INVALID_METHOD);
                p->state = s_url;
                p->url_state = u_first;
                // The URL starts behind the space. If the input ends right here, the callback gets
                // a piece of length 0 and the rest in the next call.
                urlMark = pos + 1;
                break;
            }
            // The longest known name has 13 characters, so the cap of 20 refuses no valid method
            // and bounds the writes to token.
            if (!((c >= 'A' && c <= 'Z') || c == '_' || c == '-') || p->token_length >= 20)
                FAIL(HPE_INVALID_METHOD);
            p->token[p->token_length++] = char(c);
            break;
        case s_url:
            if (c == ' ') {
                // Checked before the last piece goes out, so that a target cut short, such as
                // "rtsp:", is reported as an error.
                if (const int error = urlEnd(p))
                    FAIL(error);
                EMIT(urlMark, on_url, HPE_CB_url);
                p->state = s_proto_start;
                break;
            }
            if (const int error = urlStep(p, c))
                FAIL(error);
            break;
        case s_proto_start:
            if (c == ' ')
                break;
            if (c != 'H' && c != 'R')
                FAIL(HPE_INVALID_CONSTANT);
            p->state = s_proto;
            // From here token_length only counts: after the 'R' of "RTSP/1.0" the four bytes
            // "TSP/" bring it to 4, and the version starts.
            p->token_length = 0;
            break;
        case s_proto:
            // "TTP/" or "TSP/": taken as they come.
            if (++p->token_length == 4)
                p->state = s_major_start;
            break;
        case s_major_start:
            // The major number cannot start with 0, unlike the minor one.
            if (c < '1' || c > '9')
                FAIL(HPE_INVALID_VERSION);
            p->http_major = c - '0';
            p->state = s_major;
            break;
        case s_major:
            if (c == '.') {
                p->state = s_minor_start;
                break;
            }
            if (!isDigit(c))
                FAIL(HPE_INVALID_VERSION);
            // The check after every digit keeps the number from overflowing: "1000" fails at its
            // fourth digit.
            p->http_major = p->http_major * 10 + (c - '0');
            if (p->http_major > 999)
                FAIL(HPE_INVALID_VERSION);
            break;
        case s_minor_start:
            if (!isDigit(c))
                FAIL(HPE_INVALID_VERSION);
            p->http_minor = c - '0';
            p->state = s_minor;
            break;
        case s_minor:
            if (c == CR) {
                p->state = s_req_line_lf;
                break;
            }
            // A bare LF is accepted wherever CR LF ends a line.
            if (c == LF) {
                p->state = s_header_start;
                break;
            }
            if (!isDigit(c))
                FAIL(HPE_INVALID_VERSION);
            p->http_minor = p->http_minor * 10 + (c - '0');
            if (p->http_minor > 999)
                FAIL(HPE_INVALID_VERSION);
            break;
        case s_req_line_lf:
            if (c != LF)
                FAIL(HPE_LF_EXPECTED);
            p->state = s_header_start;
            break;
        case s_header_start:
            if (c == CR) {
                p->state = s_headers_lf;
                break;
            }
            // An empty line ends the headers.
            if (c == LF)
                goto headers_done;
            if (!isTokenChar(c))
                FAIL(HPE_INVALID_HEADER_TOKEN);
            p->state = s_field;
            p->token_length = 0;
            // Marks the name before falling through, so its first byte is checked and copied like
            // the others.
            fieldMark = pos;
            [[fallthrough]];
        case s_field:
            if (c == ':') {
                EMIT(fieldMark, on_header_field, HPE_CB_header_field);
                // A name that fills the whole token may have been cut, so it is taken as general
                // rather than compared. This must happen before the value arrives, because the
                // kind decides whether the value is copied.
                p->header_kind = p->token_length < sizeof p->token ? headerKindOf(p->token, p->token_length)
                                                                   : int(h_general);
                p->value_length = 0;
                p->state = s_value_ws;
                break;
            }
            if (!isTokenChar(c))
                FAIL(HPE_INVALID_HEADER_TOKEN);
            // Only the copy is limited; the callback gets the full name however long it is.
            if (p->token_length < sizeof p->token)
                p->token[p->token_length++] = char(c);
            break;
        case s_value_ws:
            // Blanks before the value are skipped and reach neither the callback nor the copy.
            if (c == ' ' || c == '\t')
                break;
            if (c == CR || c == LF) {
                // An empty value still makes a header.
                if (settings->on_header_value && settings->on_header_value(p, pos, 0) != 0)
                    FAIL(HPE_CB_header_value);
                if (const int error = finishHeader(p))
                    FAIL(error);
                // After a bare LF the line is already over, so the state for the missing LF is
                // passed by.
                p->state = c == CR ? s_header_lf : s_header_start;
                break;
            }
            p->state = s_value;
            valueMark = pos;
            [[fallthrough]];
        case s_value:
            if (c == CR || c == LF) {
                // The last piece goes out before the value is interpreted, so the caller has seen
                // a header even when finishHeader then rejects it.
                EMIT(valueMark, on_header_value, HPE_CB_header_value);
                if (const int error = finishHeader(p))
                    FAIL(error);
                p->state = c == CR ? s_header_lf : s_header_start;
                break;
            }
            if (!isValueChar(c))
                FAIL(HPE_INVALID_HEADER_TOKEN);
            // Only recognised headers need a copy, and it has to outlive the call because the
            // value may arrive in several inputs. Bytes beyond the array are not stored; the full
            // length tells finishHeader about it.
            if (p->header_kind != h_general && p->value_length < sizeof p->value)
                p->value[p->value_length++] = char(c);
            break;
        case s_header_lf:
            if (c != LF)
                FAIL(HPE_LF_EXPECTED);
            p->state = s_header_start;
            break;
        case s_headers_lf:
            if (c != LF)
                FAIL(HPE_LF_EXPECTED);
        headers_done:
            // Chunked framing is asked for first and wins over a Content-Length, whose number is
            // then replaced by the chunk sizes. With neither, the message ends at this very byte.
            if (p->flags & F_CHUNKED) {
                p->state = s_chunk_size_start;
            } else if (p->content_length > 0) {
                p->state = s_body;
            } else {
                goto message_done;
            }
            break;
        case s_body: {
            // Takes as much as both the input and the message allow. With 10 bytes missing and 4
            // in the input, 4 go to on_body and 6 remain for the next call. The result is at least
            // 1, because this state is entered only with bytes outstanding.
            const size_t take = size_t(end - pos) < p->content_length ? size_t(end - pos) : size_t(p->content_length);
            if (settings->on_body && settings->on_body(p, pos, take) != 0)
                FAIL(HPE_CB_body);
            p->content_length -= take;
            // One less than was taken, because the loop or the end of the message steps over the
            // last byte.
            pos += take - 1;
            if (p->content_length == 0)
                goto message_done;
            break;
        }
        case s_chunk_size_start:
            // The count starts again with each chunk, so a long body in many chunks does not run
            // into the header limit.
            p->nread = 0;
            if (hexValue(c) < 0)
                FAIL(HPE_INVALID_CHUNK_SIZE);
            // From here content_length holds what is left of the current chunk, not of the
            // message.
            p->content_length = uint64_t(hexValue(c));
            p->state = s_chunk_size;
            break;
        case s_chunk_size:
            if (++p->nread > RTSP_PARSER_MAX_HEADER_BYTES)
                FAIL(HPE_HEADER_OVERFLOW);
            if (hexValue(c) >= 0) {
                // "1a" gives 1, then 1 * 16 + 10 = 26. The limit is checked at every digit, before
                // the multiplication could overflow.
                p->content_length = p->content_length * 16 + uint64_t(hexValue(c));
                if (p->content_length > RTSP_PARSER_MAX_BODY)
                    FAIL(HPE_INVALID_CHUNK_SIZE);
                break;
            }
            // Whatever follows the size on its line is checked for control characters and
            // otherwise ignored.
            if (c == ';' || c == ' ' || c == '\t') {
                p->state = s_chunk_params;
                break;
            }
            if (c == CR) {
                p->state = s_chunk_size_lf;
                break;
            }
            if (c != LF)
                FAIL(HPE_INVALID_CHUNK_SIZE);
            goto chunk_size_done;
        case s_chunk_params:
            if (++p->nread > RTSP_PARSER_MAX_HEADER_BYTES)
                FAIL(HPE_HEADER_OVERFLOW);
            if (c == CR) {
                p->state = s_chunk_size_lf;
                break;
            }
            if (c == LF)
                goto chunk_size_done;
            if (!isValueChar(c))
                FAIL(HPE_INVALID_CHUNK_SIZE);
            break;
        case s_chunk_size_lf:
            if (c != LF)
                FAIL(HPE_LF_EXPECTED);
        chunk_size_done:
            // Adds up the announced sizes, so that many small chunks cannot exceed the body limit
            // together. A chunk over the limit is refused before any of its bytes reach on_body.
            p->body_total += p->content_length;
            if (p->body_total > RTSP_PARSER_MAX_BODY)
                FAIL(HPE_INVALID_CHUNK_SIZE);
            if (p->content_length == 0) {
                // The trailers get a header budget of their own.
                p->nread = 0;
                p->state = s_trailer_start;
            } else {
                p->state = s_chunk_data;
            }
            break;
        case s_chunk_data: {
            const size_t take = size_t(end - pos) < p->content_length ? size_t(end - pos) : size_t(p->content_length);
            if (settings->on_body && settings->on_body(p, pos, take) != 0)
                FAIL(HPE_CB_body);
            p->content_length -= take;
            pos += take - 1;
            // The line end behind the data is not part of the chunk and has to be consumed before
            // the next size.
            if (p->content_length == 0)
                p->state = s_chunk_data_cr;
            break;
        }
        case s_chunk_data_cr:
            if (c == CR)
                p->state = s_chunk_data_lf;
            else if (c == LF)
                p->state = s_chunk_size_start;
            else
                FAIL(HPE_INVALID_CHUNK_SIZE);
            break;
        case s_chunk_data_lf:
            if (c != LF)
                FAIL(HPE_LF_EXPECTED);
            p->state = s_chunk_size_start;
            break;
        case s_trailer_start:
            // Trailer lines after the last chunk are read and dropped.
            if (c == CR) {
                p->state = s_trailer_done_lf;
                break;
            }
            if (c == LF)
                goto message_done;
            // Only the first character is held to the rules for names; the rest of the line needs
            // no colon.
            if (!isTokenChar(c))
                FAIL(HPE_INVALID_HEADER_TOKEN);
            p->state = s_trailer_line;
            break;
        case s_trailer_line:
            if (c == CR)
                p->state = s_trailer_lf;
            else if (c == LF)
                p->state = s_trailer_start;
            else if (!isValueChar(c))
                FAIL(HPE_INVALID_HEADER_TOKEN);
            break;
        case s_trailer_lf:
            if (c != LF)
                FAIL(HPE_LF_EXPECTED);
            p->state = s_trailer_start;
            break;
        case s_trailer_done_lf:
            if (c != LF)
                FAIL(HPE_LF_EXPECTED);
        message_done:
            // Set before the callback, so rtsp_parser_is_done already holds inside it.
            p->state = s_done;
            // Counts the last byte as consumed, so the returned number is where a following
            // message begins in the input.
            ++pos;
            // A refusal here still returns the full count, so only http_errno shows it.
            if (settings->on_message_complete && settings->on_message_complete(p) != 0)
                return size_t(pos - data) + (fail(p, HPE_CB_message_complete), 0);
            return size_t(pos - data);
        default:
            FAIL(HPE_INVALID_INTERNAL_STATE);
        }
    }

    // The chunk ends inside a piece: hand over what there is of it.
    EMIT(urlMark, on_url, HPE_CB_url);
    // The callbacks therefore have to append: one name or value may come in several pieces, and
    // some may be empty.
    EMIT(fieldMark, on_header_field, HPE_CB_header_field);
    EMIT(valueMark, on_header_value, HPE_CB_header_value);
    // Everything was consumed and the message goes on. A callback that refuses a piece just above
    // returns the same number, with http_errno set.
    return length;
#undef EMIT
#undef FAIL
}
