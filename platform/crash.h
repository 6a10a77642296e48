#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

// Crash capture. install() puts handlers for SIGSEGV, SIGBUS, SIGILL, SIGFPE
// and SIGABRT on an alternate stack of 128 KiB (so a stack overflow is still
// caught). A handler does only async-signal-safe work:
//
//  1. It writes the pending record (pendingPath), a text file of "key=value"
//     lines: "pid", "time" (seconds since the epoch), "signal", "sigcode",
//     "errorcode" (the crash as a Windows exception code in eight hex digits:
//     C0000005 access violation, C00000FD stack overflow, C0000006 bus error,
//     C000001D illegal instruction, C0000094 and others for arithmetic
//     faults, 40000015 abort), "address" (the faulting instruction),
//     "faultaddress", "dump" (the dump file's path) and one "frame" line per
//     return address from the faulting instruction outwards; then a line
//     "symbols:" followed by backtrace_symbols_fd's line for each frame, and
//     a line "maps:" followed by a copy of /proc/self/maps.
//  2. It writes the dump file "<dumpFolder>/Tavelo_<yyyy-MM-dd hh-mm-ss>.dmp"
//     (local time). Format, all numbers in host byte order:
//       8 bytes "TVLDUMP1", then sections of a 32-bit type, a 32-bit payload
//       length and the payload, closed by a section of type 0 and length 0:
//       1 process: 32-bit pid, 32-bit tid, 64-bit time, 32-bit signal
//       2 siginfo: the raw siginfo_t
//       3 registers: the raw general registers of the faulting thread
//       4 memory maps: the text of /proc/self/maps
//       5 stack: 64-bit start address, then up to 64 KiB of the stack from
//         the stack pointer upwards
//  3. It starts the reporter program as a new process (a fresh exec, so no
//     state of the crashed process is used after the crash) and lets the
//     crashed process die of its signal.
namespace plat::crash {

struct Config {
    QString dumpFolder;               // where "Tavelo_<time>.dmp" goes; must exist
    QString pendingPath;              // the pending record
    QString reporterProgram;          // executed after a crash; empty: this program itself
    QStringList reporterArguments;    // its arguments after argv[0]
};

// Installs the handlers for the calling thread's process. The alternate
// stack belongs to the calling thread (the GUI thread); other threads'
// crashes are handled on their own stacks. Call once.
bool install(const Config &config);

struct PendingCrash {
    qint64 pid = 0;
    qint64 time = 0;
    int signal = 0;
    int signalCode = 0;
    quint32 errorCode = 0;
    quint64 address = 0;
    quint64 faultAddress = 0;
    QString dumpPath;
    QVector<quint64> frames;    // [0] is the faulting instruction, the rest return addresses
    QStringList frameSymbols;   // backtrace_symbols_fd text per frame ("module(symbol+0x1f) [0x...]")
    QString maps;
};

// Reads a pending record; false when the file is missing or not a record.
bool readPendingCrash(const QString &path, PendingCrash *crash);

// One frame of a crash with its names looked up; "N/A" where unknown.
struct StackFrame {
    QString module;
    QString function;
    QString file;
    QString line;
};

// Looks up module, function, source file and line of every frame through the
// crashed process's memory map, the modules' symbol tables and debug
// information ("addr2line" from binutils) and the dynamic symbols that
// backtrace_symbols_fd found. Function names are demangled and written
// without their parameter list.
QVector<StackFrame> symbolize(const PendingCrash &crash);

// The name of a C++ or C symbol as a crash report shows it: demangled,
// without parameter list and qualifiers ("_ZN3Foo3barEi" gives "Foo::bar").
QString readableFunctionName(const QString &symbol);

} // namespace plat::crash
