/*
 * Returns the version name and number that the build passes in as macros.
 */
#include "core/version.h"

#ifndef TAVELO_VERSION_NAME
#error "the build defines TAVELO_VERSION_NAME and TAVELO_VERSION_CODE for this file"
#endif

namespace version {

QString name()
{
    return QStringLiteral(TAVELO_VERSION_NAME);
}

int number()
{
    return TAVELO_VERSION_CODE;
}

} // namespace version
