/*
 * Builds the mirror stream server and the RTSP-style server from one configuration and runs them
 * as a pair. Both get the same logger and the same peer filter, which live in or hang off
 * airtune_t and so must outlast them. A failed server is left null, and the functions here check
 * for that instead of failing as a whole. The stream server starts first, because its port is
 * passed on to the RTSP-style server.
 */
#include "airplay/airtune.h"

#include "airplay/mirror_tcpserver.h"
#include "airplay/peer_filter.h"
#include "airplay/raop.h"

#include <mutex>

namespace {
constexpr int maxConnections = 48;
} // namespace

struct airtune_t {
    std::mutex mutex; // keeps start and stop apart
    raop_logger_t *logger = nullptr;
    peer_filter_t filter;
    mirror_stream_parser_t *parser = nullptr;
    mirror_tcpserver_t *streamServer = nullptr;
    raop_t *raop = nullptr;
    unsigned short rtspPort = 0;
    unsigned char hwaddr[6] = {};
};

airtune_t *airtune_init(const airtune_config *config)
{
    airtune_t *airtune = new airtune_t;
    airtune->logger = raop_logger_init();
    raop_logger_set_level(airtune->logger, 8); // every message passes
    raop_logger_set_callback(airtune->logger, config->log, config->log_cls);
    // Without a parser the stream server stays null, and airtune_start then reports -1.
    airtune->parser = mirror_stream_parser_init(&config->stream);
    if (airtune->parser)
        airtune->streamServer =
            mirror_tcpserver_init(config->stream_port, airtune->parser, &airtune->filter, airtune->logger);
    airtune->raop = raop_init(maxConnections, &config->callbacks, config->pem_key, airtune->logger, &airtune->filter);
    // The gate is shut before the server can start, so no client gets in ahead of the key.
    if (airtune->raop && config->key_pending)
        raop_set_accepting(airtune->raop, 0);
    airtune->rtspPort = config->rtsp_port;
    for (int i = 0; i < 6; ++i)
        airtune->hwaddr[i] = config->hw_address[i];
    raop_log(airtune->logger, RAOP_LOG_INFO, "%s %d", airtune->raop ? "AirTune init success." : "AirTune init faliled.",
             config->stream_port);
    return airtune;
}

// A failure of one server does not stop the attempt on the other; it only turns the result into
// -1.
int airtune_start(airtune_t *airtune)
{
    std::lock_guard<std::mutex> lock(airtune->mutex);
    int result = 0;
    if (!airtune->streamServer || mirror_tcpserver_start(airtune->streamServer) < 0)
        result = -1;
    if (airtune->raop) {
        if (airtune->streamServer)
            raop_set_video_data_port(airtune->raop, mirror_tcpserver_get_port(airtune->streamServer));
        unsigned short port = airtune->rtspPort;
        // The port goes in as the wish and comes back as the one in use. It is kept, so a later
        // start asks for the same port again, even if the configuration said 0.
        const int started = raop_start(airtune->raop, &port, airtune->hwaddr, 6, nullptr);
        if (started >= 0)
            airtune->rtspPort = port;
        else
            result = -1;
        raop_log(airtune->logger, RAOP_LOG_INFO, "%s %d", started < 0 ? "AirTune start failed." : "AirTune start success.",
                 airtune->rtspPort);
    } else {
        result = -1;
    }
    return result;
}

void airtune_stop(airtune_t *airtune)
{
    std::lock_guard<std::mutex> lock(airtune->mutex);
    if (airtune->streamServer)
        mirror_tcpserver_stop(airtune->streamServer);
    if (airtune->raop)
        raop_stop(airtune->raop);
}

void airtune_free(airtune_t *airtune)
{
    if (!airtune)
        return;
    // Both servers stop before anything is freed. The parser and the logger go after the servers
    // that were given them, and the filter goes last, with the struct itself.
    airtune_stop(airtune);
    raop_destroy(airtune->raop);
    mirror_tcpserver_free(airtune->streamServer);
    mirror_stream_parser_destroy(airtune->parser);
    raop_logger_destroy(airtune->logger);
    delete airtune;
}

int airtune_has_server(airtune_t *airtune)
{
    return airtune->raop != nullptr;
}

unsigned short airtune_rtsp_port(airtune_t *airtune)
{
    std::lock_guard<std::mutex> lock(airtune->mutex);
    return airtune->rtspPort;
}

unsigned short airtune_stream_port(airtune_t *airtune)
{
    std::lock_guard<std::mutex> lock(airtune->mutex);
    return airtune->streamServer ? mirror_tcpserver_get_port(airtune->streamServer) : 0;
}

// Does not hold the mutex itself: airtune_rtsp_port below locks it, and a std::mutex locked twice
// by one thread would deadlock.
int airtune_set_key(airtune_t *airtune, const char *pem_key)
{
    if (!airtune->raop)
        return -1;
    const int result = raop_set_key(airtune->raop, pem_key);
    raop_log(airtune->logger, RAOP_LOG_INFO, "AirTune key %s; taking clients on %d",
             result < 0 ? "refused" : pem_key ? "ready" : "missing", airtune_rtsp_port(airtune));
    // Clients are let in whatever the result, so those waiting for a pending key are not left
    // hanging.
    raop_set_accepting(airtune->raop, 1);
    return result;
}

int airtune_set_allowed_peer(airtune_t *airtune, const char *ipv4)
{
    return peer_filter_set_allowed(&airtune->filter, ipv4);
}
