#pragma once

#include <mutex>

// The receiver's own logger. A message is formatted into 4096 bytes (4095
// characters kept); messages above the level are dropped. With a callback
// the message goes to it with its level, otherwise to standard error behind
// the local time.
//
// What peers cause is bounded: every line passes a rate limit per format
// and per peer (LogRateLimiter), so a peer that repeats a request, a
// connection or a datagram thousands of times a second leaves a few lines
// and a count instead of flooding the log.
enum {
    RAOP_LOG_ERR = 3,
    RAOP_LOG_WARNING = 4,
    RAOP_LOG_INFO = 6,
    RAOP_LOG_DEBUG = 7,
};

typedef void (*raop_log_callback_t)(void *cls, int level, const char *msg);

struct raop_logger_t;

raop_logger_t *raop_logger_init();
void raop_logger_destroy(raop_logger_t *logger);
void raop_logger_set_level(raop_logger_t *logger, int level);
void raop_logger_set_callback(raop_logger_t *logger, raop_log_callback_t callback, void *cls);
// `fmt` must be a literal: it names the kind of line for the rate limit.
void raop_log(raop_logger_t *logger, int level, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
// A line caused by `peer` (its address as text; null: no peer).
void raop_log_peer(raop_logger_t *logger, const char *peer, int level, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));
