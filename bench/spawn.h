#pragma once

// Starts a program of the benchmarks' own (ffmpeg beside ours) as a child
// process, found on PATH and given this process's environment.

#include <QByteArray>

#include <vector>

#include <spawn.h>
#include <sys/types.h>
#include <unistd.h> // environ (g++ defines _GNU_SOURCE)

namespace bench {

// args[0] is the program's name. Returns the child's id, or 0 when it
// could not be started.
inline pid_t spawnProgram(std::vector<QByteArray> args)
{
    if (args.empty())
        return 0;
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    return pid;
}

} // namespace bench
