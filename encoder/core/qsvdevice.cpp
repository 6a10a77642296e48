/*
 * Opens Media SDK sessions and keeps the one VA display that hardware sessions share. initSession
 * opens the display on first need and later calls reuse it; releaseDevices closes it, after which
 * the next initSession looks for a node again. The lock guards g_va in the functions that outside
 * code calls.
 */
#include "encoder/core/qsvdevice.h"

#if defined(TAVELO_HAVE_MFX)

#include "encoder/core/qsvstatus.h"

#include <QMutex>

#if defined(TAVELO_HAVE_VA)
#include <fcntl.h>
#include <unistd.h>
#include <va/va.h>
#include <va/va_drm.h>
#endif

namespace {

const char SourceFile[] = "encoder\\core\\qsvdevice";

QMutex g_deviceLock;

#if defined(TAVELO_HAVE_VA)
struct VaDevice {
    int fd = -1;
    VADisplay display = nullptr;
};
VaDevice g_va;

// The first render node whose VA driver initialises. Render nodes need no
// display server and no master rights.
bool openVaDisplay()
{
    for (int node = 128; node < 192; ++node) {
        const QByteArray path = "/dev/dri/renderD" + QByteArray::number(node);
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        VADisplay display = vaGetDisplayDRM(fd);
        if (display) {
            int major = 0, minor = 0;
            if (vaInitialize(display, &major, &minor) == VA_STATUS_SUCCESS) {
                g_va.fd = fd;
                g_va.display = display;
                return true;
            }
            // The display still refers to fd, so it goes first; the descriptor is closed below
            // whether or not there was a display.
            vaTerminate(display);
        }
        ::close(fd);
    }
    return false;
}
#endif

} // namespace

mfxStatus initSession(mfxIMPL implementation, mfxVersion version, MFXVideoSession *session)
{
    mfxStatus status = session->Init(implementation, &version);
    if (status != MFX_ERR_NONE)
        return status;
    if (MFX_IMPL_BASETYPE(implementation) == MFX_IMPL_SOFTWARE)
        return MFX_ERR_NONE;
#if defined(TAVELO_HAVE_VA)
    QMutexLocker lock(&g_deviceLock);
    // Finding no display is not an error: the session is then returned without a handle.
    if (g_va.display || openVaDisplay()) {
        status = session->SetHandle(MFX_HANDLE_VA_DISPLAY, g_va.display);
        // Warnings are positive and pass; an error closes the session, so the caller gets none to
        // close.
        if (status < MFX_ERR_NONE) {
            printStatus(status, SourceFile, __LINE__);
            session->Close();
            return status;
        }
    }
#endif
    return MFX_ERR_NONE;
}

void releaseDevices()
{
#if defined(TAVELO_HAVE_VA)
    QMutexLocker lock(&g_deviceLock);
    if (g_va.display)
        vaTerminate(g_va.display);
    if (g_va.fd >= 0)
        ::close(g_va.fd);
    // Back to fd -1 and a null display, so a second call does nothing.
    g_va = VaDevice();
#endif
}

bool hasVaDisplay()
{
#if defined(TAVELO_HAVE_VA)
    QMutexLocker lock(&g_deviceLock);
    return g_va.display != nullptr;
#else
    return false;
#endif
}

#endif // TAVELO_HAVE_MFX
