/*
 * Fills a crash report's network identity from a HardInfoManager that lives for this call.
 */
#include "core/crashidentity.h"

#include "core/hardinfomanager.h"

CrashIdentity currentCrashIdentity()
{
    HardInfoManager info;
    CrashIdentity identity;
    identity.hostName = info.hostName();
    identity.macAddress = info.macAddress();
    identity.ipAddress = info.localIPAddress();
    return identity;
}
