/*
 * Collects one request by giving the parser callbacks that append the reported pieces to strings
 * owned by the request. rtsp_request_init ties parser and request together, rtsp_request_add_data
 * drives the parser, and the completion callback trims the values and sets the method. The text
 * getters return pointers into the request's strings, so fetch them again after adding data and do
 * not use them once the request is destroyed.
 */
#include "airplay/rtsp_request.h"

#include "airplay/rtsp_parser.h"

#include <strings.h>

#include <string>
#include <vector>

struct rtsp_request_t {
    rtsp_parser parser;
    rtsp_parser_settings settings;
    std::string url;
    // Names at even and values at odd positions.
    std::vector<std::string> headers;
    std::string body;
    const char *method = nullptr;
    bool complete = false;
};

namespace {

rtsp_request_t *requestOf(rtsp_parser *parser)
{
    return static_cast<rtsp_request_t *>(parser->data);
}

int onUrl(rtsp_parser *parser, const char *at, size_t length)
{
    requestOf(parser)->url.append(at, length);
    return 0;
}

int onHeaderField(rtsp_parser *parser, const char *at, size_t length)
{
    std::vector<std::string> &headers = requestOf(parser)->headers;
    // An even count means the last name already has its value, so a new name starts; an odd count
    // means this piece continues a name. Two names without a value call between them would be
    // joined.
    if (headers.size() % 2 == 0)
        headers.emplace_back();
    headers.back().append(at, length);
    return 0;
}

int onHeaderValue(rtsp_parser *parser, const char *at, size_t length)
{
    std::vector<std::string> &headers = requestOf(parser)->headers;
    if (headers.size() % 2 == 1)
        headers.emplace_back();
    headers.back().append(at, length);
    return 0;
}

int onBody(rtsp_parser *parser, const char *at, size_t length)
{
    requestOf(parser)->body.append(at, length);
    return 0;
}

int onMessageComplete(rtsp_parser *parser)
{
    rtsp_request_t *request = requestOf(parser);
    for (size_t i = 1; i < request->headers.size(); i += 2) {
        std::string &value = request->headers[i];
        // Trimming waits until here because a blank at the end of one piece may lie inside the
        // value. For "abc " `last` is 2 and erase(3) drops the blank; a value of blanks alone
        // gives npos and becomes empty.
        const size_t last = value.find_last_not_of(" \t");
        value.erase(last == std::string::npos ? 0 : last + 1);
    }
    request->method = rtsp_method_str(parser->method);
    request->complete = true;
    return 0;
}

} // namespace

rtsp_request_t *rtsp_request_init()
{
    rtsp_request_t *request = new rtsp_request_t;
    request->parser.data = request;
    rtsp_parser_init(&request->parser);
    // Filled by position: the first four callbacks share one type, so a swapped pair would still
    // compile.
    request->settings = {onUrl, onHeaderField, onHeaderValue, onBody, onMessageComplete};
    return request;
}

void rtsp_request_destroy(rtsp_request_t *request)
{
    delete request;
}

int rtsp_request_add_data(rtsp_request_t *request, const char *data, int datalen)
{
    if (!request || !data || datalen <= 0)
        return 0;
    if (request->complete)
        return datalen;
    const size_t used = rtsp_parser_execute(&request->parser, &request->settings, data, size_t(datalen));
    // onMessageComplete sets `complete` during the call above. If 100 bytes arrive and the message
    // ends after 60, 40 is returned. A result of 0 can also mean an exact end or an error, so
    // callers have to check the state.
    if (request->complete)
        return datalen - int(used);
    return 0;
}

int rtsp_request_is_complete(const rtsp_request_t *request)
{
    return request->complete;
}

int rtsp_request_has_error(const rtsp_request_t *request)
{
    return request->parser.http_errno != HPE_OK;
}

const char *rtsp_request_get_error_name(const rtsp_request_t *request)
{
    return rtsp_errno_name(request->parser.http_errno);
}

const char *rtsp_request_get_error_description(const rtsp_request_t *request)
{
    return rtsp_errno_description(request->parser.http_errno);
}

const char *rtsp_request_get_method(const rtsp_request_t *request)
{
    return request->method;
}

const char *rtsp_request_get_url(const rtsp_request_t *request)
{
    return request->url.c_str();
}

const char *rtsp_request_get_header(const rtsp_request_t *request, const char *name)
{
    // The bound leaves out a last name whose value has not arrived yet.
    for (size_t i = 0; i + 1 < request->headers.size(); i += 2) {
        if (strcasecmp(request->headers[i].c_str(), name) == 0)
            return request->headers[i + 1].c_str();
    }
    return nullptr;
}

int rtsp_request_get_header_count(const rtsp_request_t *request)
{
    return int(request->headers.size() / 2);
}

// `index` must be at least 0 and below rtsp_request_get_header_count.
void rtsp_request_get_header_at(const rtsp_request_t *request, int index, const char **name, const char **value)
{
    *name = request->headers[size_t(index) * 2].c_str();
    *value = request->headers[size_t(index) * 2 + 1].c_str();
}

const char *rtsp_request_get_data(const rtsp_request_t *request, int *datalen)
{
    if (datalen)
        *datalen = int(request->body.size());
    return request->body.empty() ? nullptr : request->body.data();
}
