// SPDX-License-Identifier: MIT
#include "Resources.h"

#include <QtGlobal>

// The initializer runs once, so later calls register the resource no more.
void initResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(prefixbook);
        return true;
    }();
    Q_UNUSED(registered);
}
