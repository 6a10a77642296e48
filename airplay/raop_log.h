#pragma once

#include <mutex>

// The receiver's own logger. A message is formatted into 4096 bytes (4095
// characters kept); messages above the level are dropped. With a callback
// the message goes to it with its level, otherwise to standard error behind
// the local time.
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
void raop_log(raop_logger_t *logger, int level, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
