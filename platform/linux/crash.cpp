/*
 * Records a crash in two files and turns the record into a readable stack. install() puts paths,
 * arguments and the UTC offset into g_state and sets up the alternate stack before it registers
 * crashHandler(), which relies on all of that being ready. The handler writes the pending record,
 * then the dump, starts the reporter and lets the process die of its signal. readPendingCrash()
 * parses that record, so both must agree on its keys and order, and symbolize() resolves its
 * frames through the saved memory map and addr2line.
 */
#include "platform/crash.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <unistd.h>

extern char **environ;

namespace plat::crash {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kAltStackSize = 128 * 1024;
constexpr int kMaxFrames = 256;
constexpr size_t kStackCopy = 64 * 1024;
constexpr size_t kPathMax = PATH_MAX;
constexpr int kMaxArgs = 8;

// Everything the handler needs, prepared at install time so that the handler
// itself allocates nothing and calls only async-signal-safe functions.
struct HandlerState {
    char pendingPath[kPathMax];
    char dumpPrefix[kPathMax]; // "<folder>/Tavelo_"
    char program[kPathMax];
    char argStorage[kMaxArgs][kPathMax];
    char *argv[kMaxArgs + 1];
    long utcOffset; // seconds east of UTC, taken at install time
    std::atomic<int> handlerTid; // the thread that handles a crash, 0 before
    std::atomic<int> handled;    // 1 once the report is written
};

HandlerState g_state;

// Refuses text that does not fit instead of cutting it, since a shortened path would name another
// file. The >= keeps a byte for the terminator: a 4096-byte target takes at most 4095.
bool copyText(char *target, size_t size, const QByteArray &text)
{
    if (size_t(text.size()) >= size)
        return false;
    std::memcpy(target, text.constData(), size_t(text.size()));
    target[text.size()] = '\0';
    return true;
}

// A fixed buffer that formats text without the C library's formatting
// functions (they are not async-signal-safe).
class Line {
public:
    Line &text(const char *s)
    {
        while (*s && m_len < sizeof m_buf)
            m_buf[m_len++] = *s++;
        return *this;
    }
    // Digits are collected lowest first, padded with zeros and written in reverse: 0x1F with
    // minDigits 8 gives 0000001F.
    Line &hex(quint64 value, int minDigits)
    {
        char digits[16];
        int n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[value & 0xf];
            value >>= 4;
        } while (value && n < 16);
        while (n < minDigits && n < 16)
            digits[n++] = '0';
        while (n > 0 && m_len < sizeof m_buf)
            m_buf[m_len++] = digits[--n];
        return *this;
    }
    Line &dec(qint64 value, int minDigits = 1)
    {
        char digits[24];
        int n = 0;
        const bool negative = value < 0;
        // Negating value + 1 first avoids the overflow that the smallest qint64 would cause: -5
        // becomes 4, then 5.
        quint64 v = negative ? quint64(-(value + 1)) + 1 : quint64(value);
        do {
            digits[n++] = char('0' + v % 10);
            v /= 10;
        } while (v && n < 24);
        while (n < minDigits && n < 24)
            digits[n++] = '0';
        if (negative && m_len < sizeof m_buf)
            m_buf[m_len++] = '-';
        while (n > 0 && m_len < sizeof m_buf)
            m_buf[m_len++] = digits[--n];
        return *this;
    }
    const char *data() const { return m_buf; }
    size_t size() const { return m_len; }
    const char *cString()
    {
        if (m_len >= sizeof m_buf)
            m_len = sizeof m_buf - 1;
        m_buf[m_len] = '\0';
        return m_buf;
    }

private:
    // Holds the longest line: a dump path has at most 4095 bytes of prefix, 19 of time stamp and 4
    // of suffix, 4118 together, and "dump=" and the newline make 4124 of the 4160. Every Line
    // therefore costs over 4 KiB of the handler's stack, which counts against kAltStackSize.
    char m_buf[kPathMax + 64];
    size_t m_len = 0;
};

// Goes on after partial writes and interrupted calls. Another failure ends it without a report, so
// a full disk shortens the file and the handler carries on.
void writeAll(int fd, const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= size_t(n);
    }
}

void writeLine(int fd, Line &line)
{
    line.text("\n");
    writeAll(fd, line.data(), line.size());
}

// Local civil time from seconds since the epoch (days-to-date after
// H. Hinnant's algorithm): "yyyy-MM-dd hh-mm-ss".
void appendLocalTime(Line &out, qint64 epoch, long utcOffset)
{
    qint64 t = epoch + utcOffset;
    qint64 days = t / 86400;
    qint64 secs = t % 86400;
    // Division rounds towards zero, so a time before 1970 needs the day moved back: -1 gives day 0
    // and second -1, corrected to day -1 and second 86399.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Counts days from 1 March of year 0, so a leap day is the last day of its year, in eras of
    // 400 years or 146097 days. With epoch 0 and offset 3600, days is 719468, era 4, doe 135080,
    // yoe 369, doy 306 and mp 10, which gives day 1, month 1 and year 369 + 1600 + 1 = 1970,
    // printed as 1970-01-01 01-00-00.
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 doe = days - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const qint64 day = doy - (153 * mp + 2) / 5 + 1;
    const qint64 month = mp < 10 ? mp + 3 : mp - 9;
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    out.dec(year, 4).text("-").dec(month, 2).text("-").dec(day, 2).text(" ");
    out.dec(secs / 3600, 2).text("-").dec(secs / 60 % 60, 2).text("-").dec(secs % 60, 2);
}

// raw points into the signal context, so it is valid only while the handler runs. On an
// architecture without a branch in registersOf() all fields stay zero, and the dump gets no
// register or stack section.
struct Registers {
    quint64 pc = 0;
    quint64 sp = 0;
    const void *raw = nullptr;
    size_t rawSize = 0;
};

Registers registersOf(void *context)
{
    Registers r;
    auto *uc = static_cast<ucontext_t *>(context);
    if (!uc)
        return r;
#if defined(__x86_64__)
    r.pc = quint64(uc->uc_mcontext.gregs[REG_RIP]);
    r.sp = quint64(uc->uc_mcontext.gregs[REG_RSP]);
    r.raw = uc->uc_mcontext.gregs;
    r.rawSize = sizeof uc->uc_mcontext.gregs;
#elif defined(__aarch64__)
    r.pc = quint64(uc->uc_mcontext.pc);
    r.sp = quint64(uc->uc_mcontext.sp);
    r.raw = &uc->uc_mcontext;
    r.rawSize = sizeof uc->uc_mcontext;
#elif defined(__i386__)
    r.pc = quint64(uc->uc_mcontext.gregs[REG_EIP]);
    r.sp = quint64(uc->uc_mcontext.gregs[REG_ESP]);
    r.raw = uc->uc_mcontext.gregs;
    r.rawSize = sizeof uc->uc_mcontext.gregs;
#endif
    return r;
}

quint32 windowsCode(int sig, const siginfo_t *info, const Registers &regs)
{
    switch (sig) {
    case SIGSEGV: {
        // A fault close to the stack pointer is the stack running into its
        // guard area: the stack overflowed.
        const quint64 fault = quint64(reinterpret_cast<quintptr>(info->si_addr));
        const quint64 window = 64 * 1024;
        // Adding the window on either side avoids an unsigned underflow. With sp at 0x7ffc00001000
        // a fault 8 bytes below it counts as stack overflow, and so does one up to 64 KiB above; a
        // null pointer access lies far away and gives C0000005.
        if (regs.sp != 0 && fault + window >= regs.sp && fault <= regs.sp + window)
            return 0xC00000FDu;
        return 0xC0000005u;
    }
    case SIGBUS:
        return 0xC0000006u; // in-page error: a mapped file that is gone or truncated
    case SIGILL:
        return 0xC000001Du;
    case SIGFPE:
        switch (info->si_code) {
        case FPE_INTDIV: return 0xC0000094u;
        case FPE_INTOVF: return 0xC0000095u;
        case FPE_FLTDIV: return 0xC000008Eu;
        case FPE_FLTOVF: return 0xC0000091u;
        case FPE_FLTUND: return 0xC0000093u;
        case FPE_FLTRES: return 0xC000008Fu;
        default: return 0xC0000090u;
        }
    case SIGABRT:
        return 0x40000015u;
    }
    return 0xC0000005u;
}

// For a payload whose size is not known yet: writes length 0 and keeps the file position of the
// length field for endSection(). In a section that starts at offset 100 the field is at 104 and
// the payload at 108.
void beginSection(int fd, quint32 type, off_t *lengthAt)
{
    const quint32 header[2] = {type, 0};
    *lengthAt = ::lseek(fd, 0, SEEK_CUR) + off_t(sizeof(quint32));
    writeAll(fd, header, sizeof header);
}

void endSection(int fd, off_t lengthAt)
{
    // With the field at 104 and the end at 158 the payload is 158 - 104 - 4 = 50 bytes. pwrite()
    // leaves the file position at the end, where the next section has to start.
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    const quint32 length = quint32(end - lengthAt - off_t(sizeof(quint32)));
    ::pwrite(fd, &length, sizeof length, lengthAt);
}

void section(int fd, quint32 type, const void *data, quint32 size)
{
    const quint32 header[2] = {type, size};
    writeAll(fd, header, sizeof header);
    writeAll(fd, data, size);
}

void copyMaps(int fd)
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0)
        return;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(maps, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        writeAll(fd, buf, size_t(n));
    }
    ::close(maps);
}

// Copies the stack from sp upwards. write() reports an unmapped source with
// EFAULT instead of faulting, so the copy stops at the end of the stack.
void copyStack(int fd, quint64 sp)
{
    const quint64 page = 4096;
    quint64 at = sp;
    const quint64 end = sp + kStackCopy;
    writeAll(fd, &sp, sizeof sp);
    while (at < end) {
        // Ends each write at a page border, so that none spans a mapped and an unmapped page. With
        // sp ending in 0x234 the first chunk is 4096 - 564 = 3532 bytes, and whole pages follow
        // until the rest is smaller.
        const quint64 chunk = qMin(end - at, page - (at % page));
        const ssize_t n = ::write(fd, reinterpret_cast<const void *>(quintptr(at)), size_t(chunk));
        if (n <= 0)
            break;
        at += quint64(n);
    }
}

// The handler's own code stays uninstrumented: it must not reach the
// sanitizer's allocator while the process is in an unknown state.
__attribute__((no_sanitize("address"))) void writeDump(const char *path, int sig, const siginfo_t *info, const Registers &regs, qint64 now)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    writeAll(fd, "TVLDUMP1", 8);
    // Packed, so that 4 + 4 + 8 + 4 = 20 bytes go to the file without padding at the end.
    struct {
        quint32 pid;
        quint32 tid;
        qint64 time;
        qint32 signal;
    } __attribute__((packed)) process{quint32(::getpid()), quint32(::syscall(SYS_gettid)), now, sig};
    section(fd, 1, &process, sizeof process);
    section(fd, 2, info, sizeof *info);
    if (regs.raw)
        section(fd, 3, regs.raw, quint32(regs.rawSize));
    off_t lengthAt = 0;
    beginSection(fd, 4, &lengthAt);
    copyMaps(fd);
    endSection(fd, lengthAt);
    if (regs.sp) {
        beginSection(fd, 5, &lengthAt);
        copyStack(fd, regs.sp);
        endSection(fd, lengthAt);
    }
    section(fd, 0, nullptr, 0);
    ::close(fd);
}

// The clone call passes only SIGCHLD and no new stack, so the child works on a copy of the process
// as after fork(). If it fails, no reporter runs and the handler still goes on to end the process.
void startReporter()
{
    if (g_state.program[0] == '\0')
        return;
    // A plain fork through the system call: the C library's fork() runs
    // at-fork handlers, which may take locks the crashed thread holds.
    const long child = ::syscall(SYS_clone, long(SIGCHLD), 0L, 0L, 0L, 0L);
    if (child == 0) {
        // The handler runs with the crash signal blocked; the mask would
        // survive exec and be inherited by the restarted program.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(g_state.program, g_state.argv, environ);
        ::_exit(127);
    }
}

__attribute__((no_sanitize("address"))) void crashHandler(int sig, siginfo_t *info, void *context)
{
    const int tid = int(::syscall(SYS_gettid));
    int idle = 0;
    // The first thread to swap 0 for its thread id writes the report. If the stored id is already
    // this thread's, the handler itself has faulted, and waiting would be pointless because nobody
    // else is going to set handled.
    if (!g_state.handlerTid.compare_exchange_strong(idle, tid)) {
        // Another thread crashed at the same time: let it finish its report
        // (up to 10 s), then end. A fault inside the handler itself ends at once.
        if (g_state.handlerTid.load() != tid) {
            const timespec pause{0, 10 * 1000 * 1000};
            for (int i = 0; i < 1000 && !g_state.handled.load(); ++i)
                ::nanosleep(&pause, nullptr);
        }
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    const int savedErrno = errno;
    const Registers regs = registersOf(context);
    const qint64 now = qint64(::time(nullptr));

    void *frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    // The first frames are this handler and the kernel's signal trampoline;
    // the crash itself starts at the faulting instruction.
    int first = 0;
    // With the handler in frames[0], the trampoline in frames[1] and the faulting instruction in
    // frames[2], first becomes 2. If no frame equals pc, first stays 0 and the record keeps the
    // handler's own frames.
    for (int i = 0; i < count; ++i) {
        if (quint64(quintptr(frames[i])) == regs.pc) {
            first = i;
            break;
        }
    }

    Line dumpPath;
    dumpPath.text(g_state.dumpPrefix);
    appendLocalTime(dumpPath, now, g_state.utcOffset);
    dumpPath.text(".dmp");

    const int fd = ::open(g_state.pendingPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        Line l;
        writeLine(fd, l.text("TAVELO-CRASH 1"));
        writeLine(fd, Line().text("pid=").dec(::getpid()));
        writeLine(fd, Line().text("time=").dec(now));
        writeLine(fd, Line().text("signal=").dec(sig));
        writeLine(fd, Line().text("sigcode=").dec(info ? info->si_code : 0));
        writeLine(fd, Line().text("errorcode=").hex(windowsCode(sig, info, regs), 8));
        writeLine(fd, Line().text("address=").hex(regs.pc, 8));
        writeLine(fd, Line().text("faultaddress=").hex(info ? quint64(quintptr(info->si_addr)) : 0, 8));
        writeLine(fd, Line().text("dump=").text(dumpPath.cString()));
        // The same slice goes to the frame lines and to backtrace_symbols_fd(), so the n-th symbol
        // line belongs to the n-th frame; symbolize() relies on that.
        for (int i = first; i < count; ++i)
            writeLine(fd, Line().text("frame=").hex(quint64(quintptr(frames[i])), 8));
        writeLine(fd, Line().text("symbols:"));
        if (count > first)
            ::backtrace_symbols_fd(frames + first, count - first, fd);
        // The maps must come last: readPendingCrash() takes everything after this marker as map
        // text.
        writeLine(fd, Line().text("maps:"));
        copyMaps(fd);
        ::close(fd);
    }

    writeDump(dumpPath.cString(), sig, info, regs, now);
    startReporter();

    // Die of the same signal: for a fault the instruction runs again and
    // meets the default action; a raised signal is delivered on return.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    // Set only after the report is written and the reporter started: a thread waiting above raises
    // its own signal as soon as it sees this, which ends the process.
    g_state.handled.store(1);
    ::raise(sig);
    errno = savedErrno;
}

} // namespace

bool install(const Config &config)
{
    g_state.handlerTid.store(0);
    g_state.handled.store(0);
    const QByteArray program = config.reporterProgram.isEmpty() ? QByteArray("/proc/self/exe")
                                                                : QFile::encodeName(config.reporterProgram);
    // At most kMaxArgs - 1 arguments fit because argv[0] takes one slot; the extra element of argv
    // holds the null pointer that execve() needs at the end.
    if (!copyText(g_state.pendingPath, sizeof g_state.pendingPath, QFile::encodeName(config.pendingPath))
        || !copyText(g_state.dumpPrefix, sizeof g_state.dumpPrefix,
                     QFile::encodeName(config.dumpFolder) + "/Tavelo_")
        || !copyText(g_state.program, sizeof g_state.program, program)
        || config.reporterArguments.size() > kMaxArgs - 1) {
        qWarning("plat::crash::install: paths too long");
        return false;
    }
    // argv[0] is the program's real path (the exec goes through /proc/self/exe,
    // which still works when the file was replaced or removed meanwhile).
    QString argv0 = config.reporterProgram;
    if (argv0.isEmpty())
        argv0 = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    int argc = 0;
    if (!copyText(g_state.argStorage[argc], kPathMax, QFile::encodeName(argv0)))
        return false;
    g_state.argv[argc] = g_state.argStorage[argc];
    ++argc;
    for (const QString &arg : config.reporterArguments) {
        if (!copyText(g_state.argStorage[argc], kPathMax, arg.toLocal8Bit()))
            return false;
        g_state.argv[argc] = g_state.argStorage[argc];
        ++argc;
    }
    g_state.argv[argc] = nullptr;

    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    // localtime_r() may take locks, so the handler only adds this number, e.g. 7200 for UTC+2. A
    // later switch to or from summer time is not followed.
    g_state.utcOffset = local.tm_gmtoff;

    // backtrace() loads the unwinder on its first call; do that now, not in
    // the handler.
    void *warmUp[4];
    ::backtrace(warmUp, 4);

    // The spare stack the handlers run on, so a stack overflow is reported too.
    void *stack = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack == MAP_FAILED) {
        qWarning("plat::crash::install: no memory for the signal stack");
        return false;
    }
    stack_t ss{};
    ss.ss_sp = stack;
    ss.ss_size = kAltStackSize;
    if (::sigaltstack(&ss, nullptr) != 0) {
        qWarning("plat::crash::install: sigaltstack failed: %s", std::strerror(errno));
        ::munmap(stack, kAltStackSize);
        return false;
    }

    struct sigaction action {};
    action.sa_sigaction = crashHandler;
    // SA_NODEFER is not set, so sig stays blocked while its handler runs: that is why the
    // handler's final raise() takes effect on return and why startReporter() clears the mask.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // The other crash signals are not blocked meanwhile, so a different fault inside the handler
    // enters crashHandler() again and meets its thread id check.
    sigemptyset(&action.sa_mask);
    sigset_t crashSignals;
    sigemptyset(&crashSignals);
    for (int sig : kSignals) {
        if (::sigaction(sig, &action, nullptr) != 0) {
            qWarning("plat::crash::install: sigaction(%d) failed: %s", sig, std::strerror(errno));
            return false;
        }
        sigaddset(&crashSignals, sig);
    }
    // A blocked fault signal would kill the process without the handler.
    ::pthread_sigmask(SIG_UNBLOCK, &crashSignals, nullptr);
    return true;
}

// Leaves *crash untouched when the file cannot be opened or lacks the signature. Otherwise it is
// reset first, even if the result is then false for want of a positive pid.
bool readPendingCrash(const QString &path, PendingCrash *crash)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = file.readAll();
    if (!all.startsWith("TAVELO-CRASH 1\n"))
        return false;
    *crash = PendingCrash();
    enum { Keys, Symbols } part = Keys;
    int at = 0;
    while (at < all.size()) {
        int end = all.indexOf('\n', at);
        if (end < 0)
            end = all.size();
        const QByteArray line = all.mid(at, end - at);
        at = end + 1;
        if (line == "maps:") {
            crash->maps = QString::fromLocal8Bit(all.mid(at));
            break;
        }
        if (line == "symbols:") {
            part = Symbols;
            continue;
        }
        if (part == Symbols) {
            crash->frameSymbols << QString::fromLocal8Bit(line);
            continue;
        }
        // Skips lines without an equals sign, the signature line among them. The first one splits
        // the line, so a dump path may contain more of them.
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "pid")
            crash->pid = value.toLongLong();
        else if (key == "time")
            crash->time = value.toLongLong();
        else if (key == "signal")
            crash->signal = value.toInt();
        else if (key == "sigcode")
            crash->signalCode = value.toInt();
        else if (key == "errorcode")
            crash->errorCode = value.toUInt(nullptr, 16);
        else if (key == "address")
            crash->address = value.toULongLong(nullptr, 16);
        else if (key == "faultaddress")
            crash->faultAddress = value.toULongLong(nullptr, 16);
        else if (key == "dump")
            crash->dumpPath = QFile::decodeName(value);
        else if (key == "frame")
            crash->frames << value.toULongLong(nullptr, 16);
    }
    return crash->pid > 0;
}

QString readableFunctionName(const QString &symbol)
{
    QByteArray name = symbol.trimmed().toLatin1();
    if (name.isEmpty())
        return {};
    int status = -1;
    // A plain C name such as main is not a mangled one: status is then not 0 and the name stays as
    // it is. The demangled text is copied into name before free(), which accepts null too.
    char *demangled = abi::__cxa_demangle(name.constData(), nullptr, nullptr, &status);
    if (status == 0 && demangled)
        name = demangled;
    std::free(demangled);

    // Compiler-made copies ("f(int) [clone .isra.0]", "[clone .cold]") are
    // reported under the function's own name.
    for (int clone = name.indexOf(" [clone "); clone >= 0; clone = name.indexOf(" [clone ")) {
        const int end = name.indexOf(']', clone);
        name.remove(clone, end < 0 ? name.size() - clone : end - clone + 1);
    }
    // Drop trailing qualifiers, then the parameter list: the parenthesis
    // group that closes the name.
    for (bool again = true; again;) {
        again = false;
        // Removing one qualifier may uncover the next: in "Foo::bar() const &" the first pass
        // removes " &", the second " const", and the third finds nothing and ends the loop.
        for (const char *q : {" const", " volatile", " &&", " &", " noexcept"}) {
            if (name.endsWith(q)) {
                name.chop(int(std::strlen(q)));
                again = true;
            }
        }
    }
    if (name.endsWith(')')) {
        int depth = 0;
        // Counts from the closing parenthesis backwards, so nested groups are skipped: "run(void
        // (*)(int))" gives "run" and "Foo::operator()(int)" gives "Foo::operator()".
        for (int i = name.size() - 1; i >= 0; --i) {
            if (name.at(i) == ')') {
                ++depth;
            } else if (name.at(i) == '(' && --depth == 0) {
                // A group that opens at the very start is the whole name, like "(anonymous
                // namespace)", and is kept.
                if (i > 0)
                    name.truncate(i);
                break;
            }
        }
    }
    return QString::fromLatin1(name);
}

namespace {

struct Mapping {
    quint64 start = 0;
    quint64 end = 0;
    quint64 offset = 0;
    QString path;
};

QVector<Mapping> parseMaps(const QString &maps)
{
    // start-end perms offset dev inode [path]
    static const QRegularExpression lineRe(
        QStringLiteral("^([0-9a-f]+)-([0-9a-f]+)\\s+\\S+\\s+([0-9a-f]+)\\s+\\S+\\s+\\d+\\s*(.*)$"));
    QVector<Mapping> result;
    const QStringList lines = maps.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = lineRe.match(line);
        if (!m.hasMatch())
            continue;
        Mapping mapping;
        mapping.start = m.captured(1).toULongLong(nullptr, 16);
        mapping.end = m.captured(2).toULongLong(nullptr, 16);
        mapping.offset = m.captured(3).toULongLong(nullptr, 16);
        mapping.path = m.captured(4);
        if (mapping.path.endsWith(QLatin1String(" (deleted)")))
            mapping.path.chop(10);
        result << mapping;
    }
    return result;
}

// An executable linked at a fixed address (ET_EXEC) is looked up by absolute
// address; a position-independent one or a shared library relative to the
// address it was loaded at.
bool isFixedAddressElf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // 16 bytes of identification are followed by the two-byte type, so 18 bytes suffice. A file
    // that cannot be read counts as not fixed and is looked up relative to its base.
    const QByteArray head = f.read(18);
    if (head.size() < 18 || !head.startsWith(ELFMAG))
        return false;
    quint16 type = 0;
    std::memcpy(&type, head.constData() + 16, sizeof type);
    return type == ET_EXEC;
}

// "module(symbol+0x1f) [0x...]" gives "symbol".
QString symbolFromBacktraceLine(const QString &line)
{
    const int open = line.indexOf(QLatin1Char('('));
    const int close = line.indexOf(QLatin1Char(')'), open + 1);
    if (open < 0 || close < 0)
        return {};
    // "app(main+0x1f) [0x...]" leaves "main"; "app(+0x1234) [0x...]", where no symbol is known,
    // leaves an empty text, which symbolize() ignores.
    QString inner = line.mid(open + 1, close - open - 1);
    const int plus = inner.lastIndexOf(QLatin1Char('+'));
    if (plus >= 0)
        inner.truncate(plus);
    return inner;
}

} // namespace

// Each frame starts as N/A, takes the dynamic symbol's name if there is one, and is then
// overwritten by what addr2line knows. It blocks the caller while addr2line runs, for up to about
// 5 + 15 + 1 = 21 s per module.
QVector<StackFrame> symbolize(const PendingCrash &crash)
{
    const QString na = QStringLiteral("N/A");
    const QVector<Mapping> maps = parseMaps(crash.maps);
    QVector<StackFrame> frames(crash.frames.size(), StackFrame{na, na, na, na});

    // Module look-ups grouped per module file so addr2line runs once per module.
    QMap<QString, QVector<QPair<int, quint64>>> perModule;
    for (int i = 0; i < crash.frames.size(); ++i) {
        // A return address points behind the call; look up the call itself.
        const quint64 address = i == 0 ? crash.frames.at(i) : crash.frames.at(i) - 1;
        for (const Mapping &m : maps) {
            if (address < m.start || address >= m.end)
                continue;
            if (m.path.isEmpty())
                break;
            frames[i].module = QFileInfo(m.path).fileName();
            // A name such as [vdso] is no file on disk: it is shown as the module but not handed
            // to addr2line.
            if (m.path.startsWith(QLatin1Char('[')))
                break;
            // The module's mapping at offset 0 is preferred, since a segment may be loaded at a
            // distance from the base that differs from its file offset. With code mapped at
            // 0x7f0000028000 from offset 0x27000, start - offset gives 0x7f0000001000, but the
            // mapping at offset 0 starts at 0x7f0000000000, so 0x7f0000029140 becomes 0x29140.
            quint64 base = m.start - m.offset;
            for (const Mapping &other : maps) {
                if (other.path == m.path && other.offset == 0) {
                    base = other.start;
                    break;
                }
            }
            // Keeps the frame's index beside the address, since the answers come back grouped by
            // module and not in stack order.
            perModule[m.path] << qMakePair(i, isFixedAddressElf(m.path) ? address : address - base);
            break;
        }
        const QString symbol = symbolFromBacktraceLine(crash.frameSymbols.value(i));
        if (!symbol.isEmpty())
            frames[i].function = readableFunctionName(symbol);
    }

    for (auto it = perModule.cbegin(); it != perModule.cend(); ++it) {
        // With -f and without -i addr2line prints two lines per address, the function and then
        // file:line, which the loop below pairs up by position. Without -C the names come mangled,
        // and readableFunctionName() handles them.
        QStringList args{QStringLiteral("-f"), QStringLiteral("-e"), it.key()};
        for (const auto &entry : it.value())
            args << QStringLiteral("0x") + QString::number(entry.second, 16);
        QProcess addr2line;
        addr2line.start(QStringLiteral("addr2line"), args, QIODevice::ReadOnly);
        // If addr2line is missing or too slow, the frames of this module keep what they have so
        // far and the next module is tried.
        if (!addr2line.waitForStarted(5000) || !addr2line.waitForFinished(15000)) {
            addr2line.kill();
            addr2line.waitForFinished(1000);
            continue;
        }
        const QStringList out = QString::fromLocal8Bit(addr2line.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (int k = 0; k < it.value().size() && 2 * k + 1 < out.size(); ++k) {
            StackFrame &frame = frames[it.value().at(k).first];
            const QString function = out.at(2 * k).trimmed();
            if (!function.isEmpty() && function != QLatin1String("??"))
                frame.function = readableFunctionName(function);
            QString place = out.at(2 * k + 1).trimmed();
            const int discriminator = place.indexOf(QLatin1String(" (discriminator"));
            if (discriminator >= 0)
                place.truncate(discriminator);
            const int colon = place.lastIndexOf(QLatin1Char(':'));
            if (colon > 0) {
                const QString file = place.left(colon);
                const QString line = place.mid(colon + 1);
                if (file != QLatin1String("??"))
                    frame.file = file;
                if (!line.isEmpty() && line != QLatin1String("?") && line != QLatin1String("0"))
                    frame.line = line;
            }
        }
    }
    return frames;
}

} // namespace plat::crash
